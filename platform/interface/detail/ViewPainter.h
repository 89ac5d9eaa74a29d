// The drawing half of a BView: shapes and strings drawn with the view's
// drawing state (colours, mode, pen, clip, font) onto wherever its drawing
// lands. Each of the view's drawing calls hands over to one of these; a
// picture being recorded takes nothing, as it shows nothing.
#pragma once

#include "../../support/Rect.h"
#include "../../support/SupportDefs.h"
#include "ViewPrivate.h"

class BView;

namespace platform::detail {

class ViewPainter {
public:
	explicit ViewPainter(BView* view);

	void StrokeLine(BPoint from, BPoint to);   // the pen moves to to
	void StrokeRect(BRect rect);
	void FillRect(BRect rect);
	void StrokeRoundRect(BRect rect, float xRadius, float yRadius);
	void FillRoundRect(BRect rect, float xRadius, float yRadius);
	void StrokeEllipse(BRect rect);
	void FillEllipse(BRect rect);
	void FillTriangle(BPoint a, BPoint b, BPoint c);
	// where is on the baseline; the pen moves past the string.
	void DrawString(const char* string, int32 length, BPoint where);

private:
	BView* fView;
	ViewDrawState& fState;
};

}  // namespace platform::detail
