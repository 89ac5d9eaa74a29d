/*
 * Paints a tree of views into a Cairo image surface and hands a copy of the pixels to the display
 * server. PaintTree goes depth first: background, Draw, the children, then DrawAfterChildren, with
 * each view clipped to its ancestors. fScale turns view units into pixels both for the drawing
 * matrix and for the surface's size. Fits and NewSurface use the same size rule, so a surface just
 * made for some bounds also fits them.
 */
#include "detail/FramePainter.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "../display/DisplayServer.h"
#include "InterfaceDefs.h"
#include "View.h"
#include "Window.h"
#include "detail/DevicePixels.h"
#include "detail/ViewPrivate.h"

namespace platform::detail {

namespace {

// Lengths are one less than the units covered: 99 at scale 1.5 gives 150 pixels. Parts of a pixel
// round up, and the result is at least 1.
int32 PixelsFor(float length, double scale)
{
	return std::max(1, static_cast<int32>(std::ceil((length + 1) * scale)));
}

}  // namespace

bool FramePainter::Fits(cairo_surface_t* surface, BRect bounds) const
{
	return surface != nullptr
		&& cairo_image_surface_get_width(surface) == PixelsFor(bounds.Width(), fScale)
		&& cairo_image_surface_get_height(surface) == PixelsFor(bounds.Height(), fScale);
}

cairo_surface_t* FramePainter::NewSurface(BRect bounds) const
{
	return cairo_image_surface_create(CAIRO_FORMAT_ARGB32, PixelsFor(bounds.Width(), fScale),
		PixelsFor(bounds.Height(), fScale));
}

// clip and parentOrigin are in the surface's unscaled units; parentOrigin is where the parent's
// point (0, 0) falls, its scrolling included.
void FramePainter::PaintTree(BView* view, cairo_t* cr, BRect clip, BPoint parentOrigin) const
{
	if (ViewDrawState::HiddenFlag(view))
		return;
	BRect frame = ViewDrawState::FrameOf(view).OffsetByCopy(parentOrigin);
	BRect visible = frame & clip;
	if (!visible.IsValid())
		return;
	// A view at (10, 20) scrolled down by 50 has its origin at (10, -30), so its point at y 50
	// appears at 20.
	BPoint origin = frame.LeftTop() - ViewDrawState::ScrollOf(view);
	cairo_save(cr);
	// The parent's translation is dropped, but its clip stays in force and is narrowed below. The
	// translation comes after the clip because visible is not in the view's own coordinates.
	cairo_identity_matrix(cr);
	cairo_scale(cr, fScale, fScale);
	SnappedRectPath(cr, visible);
	cairo_clip(cr);
	cairo_translate(cr, origin.x, origin.y);

	rgb_color color = view->ViewColor();
	if (color != B_TRANSPARENT_COLOR) {
		cairo_set_source_rgb(cr, color.red / 255.0, color.green / 255.0, color.blue / 255.0);
		cairo_paint(cr);
	}
	ViewDrawState& state = ViewDrawState::Of(view);
	BRect update = visible.OffsetByCopy(-origin.x, -origin.y);
	// The context is set only while a hook runs, and the save and restore around the hook undo any
	// state it leaves behind.
	state.drawContext = cr;
	cairo_save(cr);
	view->Draw(update);
	cairo_restore(cr);
	state.drawContext = nullptr;

	const std::vector<BView*>& children = ViewDrawState::ChildrenOf(view);
	// An index, unlike an iterator, stays usable if drawing makes the list of children grow.
	for (size_t i = 0; i < children.size(); i++)
		PaintTree(children[i], cr, visible, origin);

	state.drawContext = cr;
	cairo_save(cr);
	view->DrawAfterChildren(update);
	cairo_restore(cr);
	state.drawContext = nullptr;
	cairo_restore(cr);
}

void FramePainter::Present(cairo_surface_t* surface, int32 id, const BWindow* window) const
{
	DisplayServer* server = DisplayServer::Current();
	if (surface == nullptr || id == -1 || server == nullptr)
		return;
	// Pending drawing has to reach memory before the pixels are read.
	cairo_surface_flush(surface);
	Frame frame;
	frame.width = cairo_image_surface_get_width(surface);
	frame.height = cairo_image_surface_get_height(surface);
	int32 stride = cairo_image_surface_get_stride(surface);
	const unsigned char* data = cairo_image_surface_get_data(surface);
	frame.pixels.resize(size_t(frame.width) * frame.height);
	// Copied row by row because Cairo's rows may be padded, while the frame's rows are tightly
	// packed.
	for (int32 y = 0; y < frame.height; y++)
		memcpy(&frame.pixels[size_t(y) * frame.width], data + size_t(y) * stride,
			size_t(frame.width) * 4);
	const rgb_color grow = GrowColor(window);
	// Packed as opaque ARGB: a grey of 216 becomes 0xffd8d8d8.
	frame.background = 0xff000000u | (uint32(grow.red) << 16) | (uint32(grow.green) << 8)
		| grow.blue;
	server->Present(id, std::move(frame));
}

rgb_color FramePainter::GrowColor(const BWindow* window)
{
	// Space the window gains on the desktop's resize is filled, until the
	// window draws it, in the colour of the view in its bottom-right
	// corner: the view that grows into it.
	const BRect bounds = window->Bounds();
	// Transparent views have no colour to give, so the search climbs to the nearest ancestor that
	// has one.
	for (BView* view = window->FindView(BPoint(bounds.right, bounds.bottom)); view != nullptr;
		 view = view->Parent()) {
		if (view->ViewColor() != B_TRANSPARENT_COLOR)
			return view->ViewColor();
	}
	// What the window paints under every view.
	return rgb_color{255, 255, 255, 255};
}

}  // namespace platform::detail
