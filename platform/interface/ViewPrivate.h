// Kept only for BitmapViews.cpp and Picture.cpp, which are being reworked
// on another branch; they include detail/ViewPrivate.h once that lands, and
// this file goes.
#pragma once

#include "detail/ViewPrivate.h"
