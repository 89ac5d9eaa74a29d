// Paints a text view's visible part: its background, the selection's
// highlight, the laid-out lines and the caret, from what the view tells it.
#pragma once

#include <cairo.h>

#include "../../support/GraphicsDefs.h"
#include "../../support/Rect.h"
#include "../../support/SupportDefs.h"
#include "../InterfaceDefs.h"

namespace platform::detail {

class TextLayout;

struct TextPaintState {
	const TextLayout* layout = nullptr;
	BRect textRect;
	alignment align = B_ALIGN_LEFT;
	BRect bounds;   // the view's
	int32 firstLine = 0;   // the lines the update rect reaches
	int32 lastLine = 0;
	int32 selStart = 0;
	int32 selEnd = 0;
	bool showSelection = false;
	bool showCaret = false;
	BPoint caret;   // the top of the caret's line at its x, when shown
	rgb_color background = {255, 255, 255, 255};
	rgb_color text = {0, 0, 0, 255};
};

class TextPainter {
public:
	explicit TextPainter(const TextPaintState& state) : fState(state) {}

	void Paint(cairo_t* cairo, BRect update) const;

private:
	void PaintSelection(cairo_t* cairo) const;
	void PaintLines(cairo_t* cairo) const;
	void PaintCaret(cairo_t* cairo) const;
	float LineLeft(int32 line) const;

	const TextPaintState& fState;
};

}  // namespace platform::detail
