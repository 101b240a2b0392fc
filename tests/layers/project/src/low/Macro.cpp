// Fixture: a header of the toolkit named through a macro.
#define H <QString>
#include H
