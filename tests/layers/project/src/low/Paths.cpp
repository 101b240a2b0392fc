// Fixture: headers above reached through angle brackets and relative paths,
// and the toolkit's and the system's headers, which only the platform layer
// includes; the standard library's headers and a relative path that stays in
// the library are fine.
#include <mid/Mid.h>
#include <cstdio>
#include <stdio.h>
#include <vector>

#include <QWidget>
#include <sys/wait.h>
#include <unistd.h>
#include <wait.h>
#include <syscall.h>
#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>
#include <ext/stdio_filebuf.h>

#include "../top/Top.h"
#include "../low/Low.h"
#include "low/../mid/Mid.h"
/*
#include "top/Top.h"
*/
