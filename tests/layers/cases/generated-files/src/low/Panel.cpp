// Fixture: a file that includes a form's header the build generates.
#include "ui_Panel.h"
