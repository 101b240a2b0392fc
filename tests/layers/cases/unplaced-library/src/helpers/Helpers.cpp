// Fixture: a library outside the list.
int HelperCount() { return 1; }
