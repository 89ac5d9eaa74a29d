// Views draw in points; the frame under them has scale pixels to the point.
// At a fractional scale an edge at a whole point can fall inside a pixel
// and smear over two, so edges are moved to the nearest pixel boundary, all
// with the one rounding, so that shapes that meet in points still meet.
// The contexts here only ever scale and translate.
#pragma once

#include <cairo.h>

#include "../../support/Rect.h"

namespace platform::detail {

// Pixels per point of the context.
double DeviceScale(cairo_t* cr);
// A position in the context's units moved to the nearest pixel boundary.
double SnapX(cairo_t* cr, double x);
double SnapY(cairo_t* cr, double y);
// The pixels a rect covers (right and bottom are inside it, as a BRect's
// are), grown or shrunk to whole pixels; right and bottom of the result are
// its outer edges less one point, so that Width() + 1 is its width.
BRect SnappedRect(cairo_t* cr, BRect rect);
// Adds the snapped rect's outline to the path.
void SnappedRectPath(cairo_t* cr, BRect rect);

}  // namespace platform::detail
