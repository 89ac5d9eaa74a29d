/*
 * Moves coordinates onto whole device pixels so that edges of fills and clips fall between pixels.
 * A value is taken to device space, rounded and taken back, so the result depends on the matrix cr
 * has at the time of the call. One axis is converted with the other at zero, which suits scaling
 * and translation but not rotation.
 */
#include "detail/DevicePixels.h"

#include <cmath>

namespace platform::detail {

namespace {

// Half a pixel rounds up; the tolerance keeps a value that is a pixel
// boundary up to float error on it.
double Round(double device)
{
	return std::floor(device + 0.5 + 1e-4);
}

}  // namespace

// A scale that is zero or negative is reported as 1.
double DeviceScale(cairo_t* cr)
{
	double dx = 1, dy = 0;
	cairo_user_to_device_distance(cr, &dx, &dy);
	return dx > 0 ? dx : 1;
}

double SnapX(cairo_t* cr, double x)
{
	double y = 0;
	cairo_user_to_device(cr, &x, &y);
	x = Round(x);
	cairo_device_to_user(cr, &x, &y);
	return x;
}

double SnapY(cairo_t* cr, double y)
{
	double x = 0;
	cairo_user_to_device(cr, &x, &y);
	y = Round(y);
	cairo_device_to_user(cr, &x, &y);
	return y;
}

BRect SnappedRect(cairo_t* cr, BRect rect)
{
	const double left = SnapX(cr, rect.left);
	const double top = SnapY(cr, rect.top);
	// The inclusive right edge is snapped as the outer edge. At scale 1.5 a rect starting at 1
	// lies at pixel 1.5, rounds to 2 and comes back as 1.33.
	const double right = SnapX(cr, rect.right + 1.0);
	const double bottom = SnapY(cr, rect.bottom + 1.0);
	return BRect(static_cast<float>(left), static_cast<float>(top),
		static_cast<float>(right - 1), static_cast<float>(bottom - 1));
}

void SnappedRectPath(cairo_t* cr, BRect rect)
{
	const double left = SnapX(cr, rect.left);
	const double top = SnapY(cr, rect.top);
	cairo_rectangle(cr, left, top, SnapX(cr, rect.right + 1.0) - left,
		SnapY(cr, rect.bottom + 1.0) - top);
}

}  // namespace platform::detail
