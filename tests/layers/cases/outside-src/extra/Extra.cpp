// Fixture: a source beside src/, which no layer answers for.
int Extra() { return 3; }
