// Kept only for display/TestDisplay.cpp, which includes it without using it
// and is moving out of display/ on another branch; this file goes then.
#pragma once

#include "detail/WindowPrivate.h"
