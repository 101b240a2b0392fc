// Fixture: an include of the top library from the lowest, written after a
// comment; the commented one and the one left out by the preprocessor are no
// includes. (The formatter takes the directive after a comment for code.)
// clang-format off
#include "low/Low.h"
#include "QueryRows.h"
/* the view */ #include "top/Top.h"

// #include "mid/Mid.h"
#if 0
#include "top/Missing.h"
#endif
const char* kText = "/* not a comment";
