// Fixture: a call into the top library through a declaration written here.
int TopCount();

int LowCount() { return TopCount() + 1; }
