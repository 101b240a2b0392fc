// Fixture: a file of the top library's folder that includes nothing.
int Count() { return 2; }
