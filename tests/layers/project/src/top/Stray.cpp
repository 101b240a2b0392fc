// Fixture: a file of the top library's folder built into the lowest library,
// which includes nothing.
int StrayCount() { return 1; }
