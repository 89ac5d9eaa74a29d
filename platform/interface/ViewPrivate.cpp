/*
 * Finds where a view's pixels go and draws through that. ResolveTarget combines the root of the
 * view tree with Placement to yield a surface, scale, origin and visible area; CairoFor turns
 * these into a context cached in the view's state, and DrawPixels uses them to put bitmap rows on
 * screen or into another bitmap. The cached context keeps the geometry it was made with, so it has
 * to be released before a changed position, scroll or surface can take effect. The UI scale and
 * clipboard functions at the end just pass through to the display server.
 */
#include "detail/ViewPrivate.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "../display/DisplayServer.h"
#include "Bitmap.h"
#include "BitmapViewHostPrivate.h"
#include "Window.h"
#include "ColourRows.h"
#include "detail/DevicePixels.h"
#include "detail/ViewDrawing.h"
#include "detail/WindowPrivate.h"

namespace platform::detail {

ViewDrawState::~ViewDrawState()
{
	ReleaseOwnContext();
}

void ViewDrawState::ReleaseOwnContext()
{
	if (ownContext == nullptr)
		return;
	// Drawing may still be pending in cairo; flushing first gets it into the surface's own pixels.
	cairo_surface_flush(cairo_get_target(ownContext));
	cairo_destroy(ownContext);
	ownContext = nullptr;
}

// Changes only the window pointers of the subtree; no attach or detach hook runs.
void ViewDrawState::SetWindowQuietly(BView* view, BWindow* window)
{
	view->fWindow = window;
	for (BView* child : view->fChildren)
		SetWindowQuietly(child, window);
}

BView* ViewDrawState::Root(const BView* view)
{
	while (view->fParent != nullptr)
		view = view->fParent;
	return const_cast<BView*>(view);
}

// Gives the offset from view coordinates to the space holding the root's frame, and the part of
// the view no ancestor cuts off. With frame left 20 and scroll x 5, shift is 15, so the view's x 5
// lands on the parent's 20. Returns false, leaving both outputs untouched, if the view or an
// ancestor is hidden or nothing remains visible.
bool ViewDrawState::Placement(const BView* view, BPoint* origin, BRect* visible)
{
	// Walk up from the view, carrying its bounds into each parent's space.
	BRect rect = view->Bounds();
	BPoint offset(0, 0);
	for (const BView* v = view; v != nullptr; v = v->fParent) {
		BPoint shift(v->fFrame.left - v->fScroll.x, v->fFrame.top - v->fScroll.y);
		offset += shift;
		rect.OffsetBy(shift);
		BRect frame = v->fFrame;
		rect = rect & frame;
		if (v->fHidden || !rect.IsValid())
			return false;
	}
	*origin = offset;
	*visible = rect;
	return true;
}

// Placement includes the root's own frame, so for a popup at left 300 that 300 is taken off again.
// Origin and visible are in unscaled units and are written only on success; surface and scale may
// already be set when this returns false.
bool ViewDrawState::ResolveTarget(const BView* view, DrawTarget* target)
{
	BView* root = Root(view);
	BPoint origin;
	BRect visible;
	if (!Placement(view, &origin, &visible))
		return false;
	BWindow* window = root->fWindow;
	if (window != nullptr) {
		WindowPrivate* p = window->Private();
		if (root == window->RootView())
			target->surface = p->Surface();
		else if (p->Popup().IsRoot(root)) {
			target->surface = p->Popup().Surface(root);
			// The popup's surface starts at the menu's own left-top.
			origin -= root->fFrame.LeftTop();
			visible.OffsetBy(-root->fFrame.left, -root->fFrame.top);
		}
		target->scale = p->Scale();
	} else if (BitmapViewHost* host = Of(root).host) {
		target->surface = host->Surface();
		target->bitmap = host->Bitmap();
		target->scale = 1.0;
	}
	if (target->surface == nullptr)
		return false;
	target->origin = origin;
	target->visible = visible;
	return true;
}

// The next CairoFor on each view of the subtree resolves its target afresh.
void ViewDrawState::ReleaseContexts(BView* view)
{
	view->fState->ReleaseOwnContext();
	for (BView* child : view->fChildren)
		ReleaseContexts(child);
}

// ---- drawing helpers ---------------------------------------------------------

cairo_t* CairoFor(BView* view)
{
	if (view == nullptr)
		return nullptr;
	ViewDrawState& state = ViewDrawState::Of(view);
	// The context of a running update wins over the cached one. Either is borrowed: callers must
	// not destroy it, and should save and restore around their changes.
	if (state.drawContext != nullptr)
		return state.drawContext;
	if (state.ownContext != nullptr)
		return state.ownContext;
	DrawTarget target;
	if (!ViewDrawState::ResolveTarget(view, &target))
		return nullptr;
	cairo_t* cr = cairo_create(target.surface);
	cairo_scale(cr, target.scale, target.scale);
	// The visible area is in surface units, so the clip has to be set before the translation to
	// view coordinates.
	SnappedRectPath(cr, target.visible);
	cairo_clip(cr);
	cairo_translate(cr, target.origin.x, target.origin.y);
	state.ownContext = cr;
	return cr;
}

namespace {

// Copies pixels one for one into a bitmap: no blending, no scaling, as the
// platform's copy mode does.
bool CopyIntoBitmap(const DrawTarget& target, const void* bits, int32 bytesPerRow,
	color_space space, BRect src, BRect dst)
{
	BBitmap* bitmap = target.bitmap;
	color_space targetSpace = bitmap->ColorSpace();
	if (targetSpace != B_RGB32 && targetSpace != B_RGBA32)
		return false;
	BRect placed = dst.OffsetByCopy(target.origin);
	BRect area = placed & target.visible;
	BRect bounds = bitmap->Bounds();
	// Keeps the memcpy below inside the bitmap's memory. An empty result counts as done, whereas
	// false sends the caller to cairo.
	area = area & BRect(0, 0, bounds.Width(), bounds.Height());
	if (!area.IsValid())
		return true;
	int32 x0 = static_cast<int32>(area.left);
	int32 x1 = static_cast<int32>(area.right);
	int32 y0 = static_cast<int32>(area.top);
	int32 y1 = static_cast<int32>(area.bottom);
	// Skips what was cut off at the left: placed at -3 and cut to 0, the copy starts 3 source
	// pixels further in.
	int32 sx = static_cast<int32>(src.left + (area.left - placed.left));
	int32 sy = static_cast<int32>(src.top + (area.top - placed.top));
	bool forceOpaque = space == B_RGB32;
	auto* out = static_cast<uint8*>(bitmap->Bits());
	const auto* in = static_cast<const uint8*>(bits);
	size_t count = size_t(x1 - x0 + 1) * 4;
	for (int32 y = y0; y <= y1; y++) {
		uint8* row = out + size_t(y) * bitmap->BytesPerRow() + size_t(x0) * 4;
		const uint8* from = in + size_t(sy + (y - y0)) * bytesPerRow + size_t(sx) * 4;
		memcpy(row, from, count);
		if (forceOpaque) {
			for (size_t i = 3; i < count; i += 4)
				row[i] = 255;
		}
	}
	return true;
}

bool IsWhole(float value)
{
	return std::floor(value) == value;
}

}  // namespace

// The caller must supply height rows of bytesPerRow bytes. Rects include their last pixel, so 0 to
// 9 is ten pixels wide, hence the + 1 in the sizes.
void DrawPixels(BView* view, const void* bits, int32 bytesPerRow, color_space space,
	int32 width, int32 height, BRect src, BRect dst)
{
	if (bits == nullptr || width <= 0 || height <= 0)
		return;
	if (space != B_RGB32 && space != B_RGBA32) {
		// Drawn from the same pixels in the space drawing works in.
		if (!ReadsColourSpace(space) || bytesPerRow < BBitmap::BytesPerRowFor(space, width))
			return;
		std::vector<uint8> converted(size_t(width) * size_t(height) * 4);
		RowsToRGBA32(static_cast<const uint8*>(bits), bytesPerRow, space, width, height,
			converted.data(), width * 4);
		// Recurses once at most, since B_RGBA32 skips this branch.
		DrawPixels(view, converted.data(), width * 4, B_RGBA32, width, height, src, dst);
		return;
	}
	if (bytesPerRow < width * 4)
		return;
	BRect whole(0, 0, width - 1, height - 1);
	BRect clipped = src & whole;
	if (!clipped.IsValid() || !dst.IsValid())
		return;
	// A source cut at the bitmap's edges shrinks the destination alike.
	float scaleX = (dst.Width() + 1) / (src.Width() + 1);
	float scaleY = (dst.Height() + 1) / (src.Height() + 1);
	// For example, src -2 to 7 onto dst 0 to 19 has scale 2; cutting src to start at 0 moves
	// dst.left to 4.
	dst = BRect(dst.left + (clipped.left - src.left) * scaleX,
		dst.top + (clipped.top - src.top) * scaleY,
		dst.right - (src.right - clipped.right) * scaleX,
		dst.bottom - (src.bottom - clipped.bottom) * scaleY);
	src = clipped;

	DrawTarget target;
	if (!ViewDrawState::ResolveTarget(view, &target))
		return;
	ViewDrawState& state = ViewDrawState::Of(view);
	bool unscaled = dst.Width() == src.Width() && dst.Height() == src.Height();
	// The direct copy ignores the state's clip and truncates coordinates to integers, so it is
	// taken only without a clip and at whole positions.
	if (target.bitmap != nullptr && state.state.mode == B_OP_COPY && !state.state.clipped
		&& unscaled && IsWhole(dst.left) && IsWhole(dst.top) && IsWhole(src.left)
		&& IsWhole(src.top) && IsWhole(target.origin.x) && IsWhole(target.origin.y)
		&& CopyIntoBitmap(target, bits, bytesPerRow, space, src, dst))
		return;

	int32 w = src.IntegerWidth() + 1;
	int32 h = src.IntegerHeight() + 1;
	cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
	if (cairo_surface_status(image) != CAIRO_STATUS_SUCCESS) {
		// Cairo returns an error surface rather than null, and that too must be destroyed.
		cairo_surface_destroy(image);
		return;
	}
	cairo_surface_flush(image);
	auto* out = cairo_image_surface_get_data(image);
	int32 stride = cairo_image_surface_get_stride(image);
	const auto* in = static_cast<const uint8*>(bits);
	int32 sx = static_cast<int32>(src.left);
	int32 sy = static_cast<int32>(src.top);
	for (int32 y = 0; y < h; y++) {
		const uint8* from = in + size_t(sy + y) * bytesPerRow + size_t(sx) * 4;
		auto* to = reinterpret_cast<uint32*>(out + size_t(y) * stride);
		for (int32 x = 0; x < w; x++, from += 4) {
			// B_RGB32's fourth byte is not read as alpha. Adding 127 below rounds to nearest: 100
			// at alpha 129 gives 13027 / 255 = 51, not 50.
			uint32 a = space == B_RGB32 ? 255 : from[3];
			// Cairo wants premultiplied alpha.
			uint32 r = (from[2] * a + 127) / 255;
			uint32 g = (from[1] * a + 127) / 255;
			uint32 b = (from[0] * a + 127) / 255;
			to[x] = (a << 24) | (r << 16) | (g << 8) | b;
		}
	}
	// Cairo must be told that the pixels were written behind its back.
	cairo_surface_mark_dirty(image);

	cairo_t* cr = CairoFor(view);
	if (cr != nullptr) {
		cairo_save(cr);
		if (state.state.clipped) {
			SnappedRectPath(cr, state.state.clip);
			cairo_clip(cr);
		}
		// An image whose edges fall between pixels would blur at them.
		if (DeviceScale(cr) != 1.0) {
			dst = SnappedRect(cr, dst);
			unscaled = false;
		}
		cairo_translate(cr, dst.left, dst.top);
		cairo_scale(cr, (dst.Width() + 1) / w, (dst.Height() + 1) / h);
		cairo_set_source_surface(cr, image, 0, 0);
		cairo_pattern_set_filter(cairo_get_source(cr),
			unscaled ? CAIRO_FILTER_NEAREST : CAIRO_FILTER_BILINEAR);
		// Smoothing at the image's border then repeats the edge pixels instead of mixing in
		// transparency.
		cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
		// B_RGB32 pixels replace what lies beneath in every drawing mode.
		if (space == B_RGB32 || state.state.mode == B_OP_COPY)
			cairo_set_operator(cr, space == B_RGB32 ? CAIRO_OPERATOR_SOURCE : CAIRO_OPERATOR_OVER);
		cairo_rectangle(cr, 0, 0, w, h);
		cairo_fill(cr);
		cairo_restore(cr);
		// Without an update's context the window has to be told that its surface changed.
		if (state.drawContext == nullptr && view->Window() != nullptr)
			view->Window()->Private()->DrewOutsideUpdate();
	}
	cairo_surface_destroy(image);
}

double UiScale()
{
	// With no current server the scale is 1.
	if (DisplayServer* server = DisplayServer::Current())
		return server->Scale();
	return 1.0;
}

void SetClipboardText(const std::string& text)
{
	DisplayServer::Get().SetClipboardText(text);
}

std::string ClipboardText()
{
	return DisplayServer::Get().ClipboardText();
}

}  // namespace platform::detail
