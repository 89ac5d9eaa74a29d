/*
 * Draws the visible part of a text view with cairo from the values in fState, which it does not
 * change. Paint lays down the background, then the selection, then the text lines and last the
 * caret, so each covers what came before. Only lines from firstLine to lastLine are visited, and
 * TextLayout supplies their offsets and x positions.
 */
#include "detail/TextPainter.h"

#include <algorithm>
#include <cmath>

#include "detail/DevicePixels.h"
#include "detail/TextLayout.h"

namespace platform::detail {

namespace {

void SetSource(cairo_t* cairo, rgb_color color)
{
	cairo_set_source_rgba(cairo, color.red / 255.0, color.green / 255.0, color.blue / 255.0,
		color.alpha / 255.0);
}

}  // namespace

void TextPainter::Paint(cairo_t* cairo, BRect update) const
{
	// The matching restore keeps the colour set here from reaching the caller's drawing.
	cairo_save(cairo);
	SetSource(cairo, fState.background);
	SnappedRectPath(cairo, update);
	cairo_fill(cairo);
	if (fState.showSelection)
		PaintSelection(cairo);
	PaintLines(cairo);
	if (fState.showCaret)
		PaintCaret(cairo);
	cairo_restore(cairo);
}

void TextPainter::PaintSelection(cairo_t* cairo) const
{
	const TextLayout& layout = *fState.layout;
	const BRect& textRect = fState.textRect;
	const int32 selStart = fState.selStart;
	const int32 selEnd = fState.selEnd;
	const float lineHeight = layout.LineHeight();
	SetSource(cairo, tint_color(fState.background, B_HIGHLIGHT_BACKGROUND_TINT));
	for (int32 line = fState.firstLine; line <= fState.lastLine; line++) {
		const int32 lineStart = layout.LineStart(line);
		const int32 lineEnd = layout.LineEnd(line);
		const int32 from = std::max(selStart, lineStart);
		const int32 to = std::min(selEnd, layout.LineTextEnd(line));
		// Equal ends are let through: a blank line inside a selection has no width of its own, but
		// its row is still covered to the right edge.
		if (selEnd <= lineStart || selStart > lineEnd || (from > to))
			continue;
		const float left = textRect.left + LineLeft(line);
		float x1 = left + layout.XAt(from);
		// A selection that runs on past the line's end covers the rest of the row.
		float x2 = selEnd > layout.LineTextEnd(line) && line < layout.CountLines() - 1
			? std::max(textRect.right, fState.bounds.right) + 1
			: left + layout.XAt(to);
		if (x2 < x1)
			std::swap(x1, x2);
		if (x2 <= x1)
			continue;
		const float top = textRect.top + line * lineHeight;
		// The edges of a BRect are inclusive, hence the - 1: a row of height 14 at 0 spans 0 to
		// 13. The rows gather in one path for the single fill below.
		SnappedRectPath(cairo, BRect(x1, top, x2 - 1, top + lineHeight - 1));
	}
	cairo_fill(cairo);
}

void TextPainter::PaintLines(cairo_t* cairo) const
{
	const TextLayout& layout = *fState.layout;
	const float lineHeight = layout.LineHeight();
	SetSource(cairo, fState.text);
	for (int32 line = fState.firstLine; line <= fState.lastLine; line++) {
		const double x = fState.textRect.left + LineLeft(line);
		// A baseline on a pixel boundary keeps the text's horizontals crisp.
		const double baseline = SnapY(cairo, fState.textRect.top + line * lineHeight + layout.Ascent());
		layout.DrawLine(cairo, line, x, baseline);
	}
}

void TextPainter::PaintCaret(cairo_t* cairo) const
{
	const BPoint where = fState.caret;
	SetSource(cairo, fState.text);
	// One pixel wide at any scale, as the platform's caret is.
	const double left = SnapX(cairo, std::floor(where.x));
	const double top = SnapY(cairo, where.y);
	// One device pixel in user units: at scale 2 the width is 0.5. The height is the distance
	// between two snapped edges, so the bottom falls on a pixel boundary too.
	cairo_rectangle(cairo, left, top, 1 / DeviceScale(cairo),
		SnapY(cairo, where.y + fState.layout->LineHeight()) - top);
	cairo_fill(cairo);
}

float TextPainter::LineLeft(int32 line) const
{
	return fState.layout->AlignedLeft(line, fState.textRect.Width(), fState.align);
}

}  // namespace platform::detail
