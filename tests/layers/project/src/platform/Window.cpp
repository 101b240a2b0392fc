// Fixture: the platform layer includes the toolkit's and the system's headers.
#include <QWidget>
#include <unistd.h>
