// Fixture: headers above reached through angle brackets and relative paths,
// and the toolkit's and the system's headers, which only the platform layer
// includes; the standard library's headers and a relative path that stays in
// the library are fine.
#include <mid/Mid.h>
#include <vector>

#include <QWidget>
#include <sys/wait.h>
#include <unistd.h>

#include "../top/Top.h"
#include "../low/Low.h"
#include "low/../mid/Mid.h"
/*
#include "top/Top.h"
*/
