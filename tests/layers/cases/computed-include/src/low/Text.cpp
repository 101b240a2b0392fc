// Fixture: the toolkit's headers named through macros.
#include "low/Names.h"
#define TEXT_HEADER <QString>
#include TEXT_HEADER
#include VIEW_HEADER
