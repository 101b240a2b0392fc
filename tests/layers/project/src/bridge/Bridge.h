// Fixture: a folder of headers only, in no layer.
#pragma once

#include "top/Top.h"
