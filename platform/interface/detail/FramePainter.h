// Paints a view tree (a window's, or an open menu's) into a Cairo surface
// at the screen's scale, and hands the finished frame to the display
// server. It knows nothing of when to paint; its owner decides that.
#pragma once

#include <cairo.h>

#include "../../support/GraphicsDefs.h"
#include "../../support/Rect.h"
#include "../../support/SupportDefs.h"

class BView;
class BWindow;

namespace platform::detail {

class FramePainter {
public:
	double Scale() const { return fScale; }
	void SetScale(double scale) { fScale = scale; }

	// Whether surface holds bounds at the scale, pixel for pixel.
	bool Fits(cairo_surface_t* surface, BRect bounds) const;
	cairo_surface_t* NewSurface(BRect bounds) const;

	// Paints view, then its children, then its after-children drawing,
	// clipped to clip; clip and parentOrigin are in the parent's coordinates.
	void PaintTree(BView* view, cairo_t* cr, BRect clip, BPoint parentOrigin) const;

	// Copies the surface into a frame for the screen window id. The space a
	// desktop resize adds is filled in the colour of window's growing view.
	void Present(cairo_surface_t* surface, int32 id, const BWindow* window) const;

private:
	static rgb_color GrowColor(const BWindow* window);

	double fScale = 1.0;
};

}  // namespace platform::detail
