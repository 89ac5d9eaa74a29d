#include "detail/ViewPainter.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <pango/pangocairo.h>

#include "Window.h"
#include "detail/DevicePixels.h"
#include "detail/ViewDrawing.h"
#include "detail/WindowPrivate.h"

namespace platform::detail {

namespace {

// The platform's own lines (frames, bevels, separators) are drawn with the
// one-unit pen, and stay one pixel wide at any scale; a wider pen scales.
bool IsHairline(const DrawingState& state)
{
	return state.penSize == 1.0f;
}

// What a stroke is inset by from the outer edge of what it outlines.
double StrokeInset(cairo_t* cr, const DrawingState& state)
{
	return IsHairline(state) ? 0.5 / DeviceScale(cr) : std::max(state.penSize, 1.0f) / 2;
}

// One drawing call: the view's context with the state's clip, colour and
// mode applied, restored when the call ends.
class PaintScope {
public:
	PaintScope(BView* view, const DrawingState& state, bool useLow = false)
		: fView(view)
	{
		if (ViewDrawState::Of(view).picture != nullptr)
			return;   // recording: what is not recorded is not shown either
		fContext = CairoFor(view);
		if (fContext == nullptr)
			return;
		cairo_save(fContext);
		if (state.clipped) {
			SnappedRectPath(fContext, state.clip);
			cairo_clip(fContext);
		}
		rgb_color color = useLow || state.mode == B_OP_ERASE ? state.low : state.high;
		double alpha = state.mode == B_OP_COPY ? 1.0 : color.alpha / 255.0;
		if (state.mode == B_OP_INVERT) {
			cairo_set_operator(fContext, CAIRO_OPERATOR_DIFFERENCE);
			cairo_set_source_rgb(fContext, 1, 1, 1);
		} else {
			cairo_set_source_rgba(fContext, color.red / 255.0, color.green / 255.0,
				color.blue / 255.0, alpha);
		}
		cairo_set_line_width(fContext, IsHairline(state) ? 1 / DeviceScale(fContext)
			: std::max(state.penSize, 0.5f));
	}
	~PaintScope()
	{
		if (fContext == nullptr)
			return;
		cairo_restore(fContext);
		if (ViewDrawState::Of(fView).drawContext == nullptr && fView->Window() != nullptr)
			fView->Window()->Private()->DrewOutsideUpdate();
	}
	PaintScope(const PaintScope&) = delete;
	PaintScope& operator=(const PaintScope&) = delete;

	cairo_t* Context() const { return fContext; }
	explicit operator bool() const { return fContext != nullptr; }

private:
	BView* fView;
	cairo_t* fContext = nullptr;
};

// The path of a rect, inset for stroking so that a line of pen width p
// covers the rect's outer pixels.
void RectPath(cairo_t* cr, BRect r, double inset)
{
	cairo_rectangle(cr, r.left + inset, r.top + inset, r.Width() + 1 - 2 * inset,
		r.Height() + 1 - 2 * inset);
}

void RoundRectPath(cairo_t* cr, BRect r, double inset, double rx, double ry)
{
	double x = r.left + inset;
	double y = r.top + inset;
	double w = r.Width() + 1 - 2 * inset;
	double h = r.Height() + 1 - 2 * inset;
	rx = std::clamp(rx, 0.0, w / 2);
	ry = std::clamp(ry, 0.0, h / 2);
	if (rx <= 0 || ry <= 0) {
		cairo_rectangle(cr, x, y, w, h);
		return;
	}
	cairo_new_sub_path(cr);
	cairo_save(cr);
	cairo_translate(cr, x + w - rx, y + ry);
	cairo_scale(cr, rx, ry);
	cairo_arc(cr, 0, 0, 1, -M_PI / 2, 0);
	cairo_restore(cr);
	cairo_save(cr);
	cairo_translate(cr, x + w - rx, y + h - ry);
	cairo_scale(cr, rx, ry);
	cairo_arc(cr, 0, 0, 1, 0, M_PI / 2);
	cairo_restore(cr);
	cairo_save(cr);
	cairo_translate(cr, x + rx, y + h - ry);
	cairo_scale(cr, rx, ry);
	cairo_arc(cr, 0, 0, 1, M_PI / 2, M_PI);
	cairo_restore(cr);
	cairo_save(cr);
	cairo_translate(cr, x + rx, y + ry);
	cairo_scale(cr, rx, ry);
	cairo_arc(cr, 0, 0, 1, M_PI, 3 * M_PI / 2);
	cairo_restore(cr);
	cairo_close_path(cr);
}

void EllipsePath(cairo_t* cr, BRect r, double inset)
{
	double w = r.Width() + 1 - 2 * inset;
	double h = r.Height() + 1 - 2 * inset;
	if (w <= 0 || h <= 0)
		return;
	cairo_save(cr);
	cairo_translate(cr, r.left + inset + w / 2, r.top + inset + h / 2);
	cairo_scale(cr, w / 2, h / 2);
	cairo_new_sub_path(cr);
	cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
	cairo_restore(cr);
}

// One outlined or filled shape within rect (nothing for an invalid one):
// makePath lays out its path, given the inset of the stroke (0 to fill).
template <typename MakePath>
void PaintShape(BView* view, const DrawingState& state, BRect rect, bool stroke,
	MakePath makePath)
{
	if (!rect.IsValid())
		return;
	PaintScope painter(view, state);
	if (!painter)
		return;
	cairo_t* cr = painter.Context();
	makePath(cr, stroke ? StrokeInset(cr, state) : 0.0);
	if (stroke)
		cairo_stroke(cr);
	else
		cairo_fill(cr);
}

}  // namespace

ViewPainter::ViewPainter(BView* view) : fView(view), fState(ViewDrawState::Of(view))
{
}

void ViewPainter::StrokeLine(BPoint from, BPoint to)
{
	fState.state.pen = to;
	PaintScope painter(fView, fState.state);
	if (!painter)
		return;
	cairo_t* cr = painter.Context();
	if (IsHairline(fState.state) && (from.x == to.x || from.y == to.y)) {
		// The pixels of the line's points, narrowed to the one row or
		// column of them on the side of the view's nearer edge: a frame's
		// lines then stay at its outside.
		const BRect bounds = fView->Bounds();
		const double pixel = 1 / DeviceScale(cr);
		BRect cell = SnappedRect(cr, BRect(std::min(from.x, to.x), std::min(from.y, to.y),
			std::max(from.x, to.x), std::max(from.y, to.y)));
		if (from.y == to.y) {
			if (from.y > (bounds.top + bounds.bottom) / 2)
				cell.top = static_cast<float>(cell.bottom + 1 - pixel);
			cell.bottom = static_cast<float>(cell.top + pixel - 1);
		} else {
			if (from.x > (bounds.left + bounds.right) / 2)
				cell.left = static_cast<float>(cell.right + 1 - pixel);
			cell.right = static_cast<float>(cell.left + pixel - 1);
		}
		RectPath(cr, cell, 0);
		cairo_fill(cr);
		return;
	}
	double offset = std::fmod(fState.state.penSize, 2.0f) == 1.0f ? 0.5 : 0.0;
	if (fState.state.penSize < 1)
		offset = 0.5;
	cairo_set_line_cap(cr, CAIRO_LINE_CAP_SQUARE);
	cairo_move_to(cr, from.x + offset, from.y + offset);
	cairo_line_to(cr, to.x + offset, to.y + offset);
	cairo_stroke(cr);
}

void ViewPainter::StrokeRect(BRect rect)
{
	PaintShape(fView, fState.state, rect, true, [rect](cairo_t* cr, double inset) {
		RectPath(cr, SnappedRect(cr, rect), inset);
	});
}

void ViewPainter::FillRect(BRect rect)
{
	PaintShape(fView, fState.state, rect, false,
		[rect](cairo_t* cr, double) { SnappedRectPath(cr, rect); });
}

void ViewPainter::StrokeRoundRect(BRect rect, float xRadius, float yRadius)
{
	PaintShape(fView, fState.state, rect, true, [=](cairo_t* cr, double inset) {
		RoundRectPath(cr, SnappedRect(cr, rect), inset, xRadius, yRadius);
	});
}

void ViewPainter::FillRoundRect(BRect rect, float xRadius, float yRadius)
{
	PaintShape(fView, fState.state, rect, false, [=](cairo_t* cr, double inset) {
		RoundRectPath(cr, SnappedRect(cr, rect), inset, xRadius, yRadius);
	});
}

void ViewPainter::StrokeEllipse(BRect rect)
{
	PaintShape(fView, fState.state, rect, true,
		[rect](cairo_t* cr, double inset) { EllipsePath(cr, rect, inset); });
}

void ViewPainter::FillEllipse(BRect rect)
{
	PaintShape(fView, fState.state, rect, false,
		[rect](cairo_t* cr, double inset) { EllipsePath(cr, rect, inset); });
}

void ViewPainter::FillTriangle(BPoint a, BPoint b, BPoint c)
{
	PaintScope painter(fView, fState.state);
	if (!painter)
		return;
	cairo_t* cr = painter.Context();
	cairo_move_to(cr, a.x + 0.5, a.y + 0.5);
	cairo_line_to(cr, b.x + 0.5, b.y + 0.5);
	cairo_line_to(cr, c.x + 0.5, c.y + 0.5);
	cairo_close_path(cr);
	// The edges belong to the triangle, as its corner pixels do.
	cairo_fill_preserve(cr);
	cairo_set_line_width(cr, 1.0);
	cairo_stroke(cr);
}

void ViewPainter::DrawString(const char* string, int32 length, BPoint where)
{
	if (string == nullptr || length <= 0) {
		fState.state.pen = where;
		return;
	}
	length = static_cast<int32>(strnlen(string, static_cast<size_t>(length)));
	PangoLayout* layout = pango_layout_new(SharedPangoContext());
	pango_layout_set_font_description(layout,
		FontDescriptionFor(fState.state.font));
	pango_layout_set_text(layout, string, length);
	PangoRectangle logical;
	pango_layout_get_extents(layout, nullptr, &logical);
	double baseline = pango_layout_get_baseline(layout) / double(PANGO_SCALE);
	{
		PaintScope painter(fView, fState.state);
		if (painter) {
			cairo_t* cr = painter.Context();
			if (fState.state.mode == B_OP_COPY) {
				rgb_color high = fState.state.high;
				cairo_set_source_rgba(cr, high.red / 255.0, high.green / 255.0, high.blue / 255.0,
					1.0);
			}
			// The baseline on a pixel boundary keeps the text's horizontals crisp.
			cairo_move_to(cr, where.x, SnapY(cr, where.y + 1) - baseline);
			pango_cairo_show_layout(cr, layout);
		}
	}
	fState.state.pen = BPoint(where.x + logical.width / float(PANGO_SCALE), where.y);
	g_object_unref(layout);
}

}  // namespace platform::detail
