/*
 * Draws the shared parts of controls in tints of the panel colour and works out from the view's
 * font where a line of text sits. The drawing methods work directly on the caller's view and leave
 * its high colour changed, so a caller must set its own before drawing more. DrawLabel takes its
 * vertical position from Baseline, which keeps labels in equal rects on one line.
 */
#include "ControlLook.h"

#include <cmath>

#include "InterfaceDefs.h"
#include "View.h"

namespace platform::detail {

rgb_color ControlLook::Panel()
{
	return ui_color(B_PANEL_BACKGROUND_COLOR);
}

rgb_color ControlLook::Focus()
{
	return ui_color(B_KEYBOARD_NAVIGATION_COLOR);
}

float ControlLook::LineHeight(const BView* view)
{
	font_height height;
	view->GetFontHeight(&height);
	// Rounded up so that a line is never cut: 9.3 + 2.4 + 0.5 = 12.2 gives 13.
	return std::ceil(height.ascent + height.descent + height.leading);
}

float ControlLook::Baseline(const BView* view, BRect rect)
{
	font_height height;
	view->GetFontHeight(&height);
	const float textHeight = height.ascent + height.descent;
	// Leading is left out so that the glyphs themselves are centred. For top 0, Height() 19,
	// ascent 9 and descent 3 the baseline is (20 - 12) / 2 + 9 = 13.
	return std::floor(rect.top + (rect.Height() + 1 - textHeight) / 2 + height.ascent);
}

void ControlLook::DrawButton(BView* view, BRect rect, bool pressed, bool enabled, bool isDefault)
{
	const rgb_color panel = Panel();
	if (isDefault) {
		// The ring marks the button that Enter presses.
		view->SetHighColor(tint_color(panel, enabled ? B_DARKEN_4_TINT : B_DARKEN_2_TINT));
		view->FillRoundRect(rect, 4, 4);
		// From here on rect is the button inside the ring, so the face, bevel and frame need no
		// case for a default button.
		rect.InsetBy(kDefaultInset, kDefaultInset);
	}

	const rgb_color face = pressed ? tint_color(panel, B_DARKEN_2_TINT)
		: tint_color(panel, enabled ? B_LIGHTEN_1_TINT : B_LIGHTEN_2_TINT);
	view->SetHighColor(face);
	view->FillRoundRect(rect, 3, 3);

	const BRect inner = rect.InsetByCopy(1, 1);
	// The two names fit the raised button. Pressing reverses them, with the darker tint above and
	// left and the lighter one below and right, which makes the face look sunken.
	const rgb_color light = pressed ? tint_color(panel, B_DARKEN_3_TINT) : make_color(255, 255, 255);
	const rgb_color dark = pressed ? tint_color(panel, B_LIGHTEN_1_TINT)
		: tint_color(panel, enabled ? B_DARKEN_2_TINT : B_DARKEN_1_TINT);
	view->SetHighColor(light);
	// Each bevel line stops one unit short of the corners, leaving them to the rounded frame.
	view->StrokeLine(BPoint(inner.left + 1, inner.top), BPoint(inner.right - 1, inner.top));
	view->StrokeLine(BPoint(inner.left, inner.top + 1), BPoint(inner.left, inner.bottom - 1));
	view->SetHighColor(dark);
	view->StrokeLine(BPoint(inner.left + 1, inner.bottom), BPoint(inner.right - 1, inner.bottom));
	view->StrokeLine(BPoint(inner.right, inner.top + 1), BPoint(inner.right, inner.bottom - 1));

	// The frame comes last so that it covers the outer edge of the face fill.
	view->SetHighColor(tint_color(panel, enabled ? B_DARKEN_4_TINT : B_DARKEN_2_TINT));
	view->StrokeRoundRect(rect, 3, 3);
}

void ControlLook::DrawTextField(BView* view, BRect rect, bool focused, bool enabled)
{
	const rgb_color panel = Panel();
	view->SetHighColor(enabled ? make_color(255, 255, 255) : tint_color(panel, B_LIGHTEN_1_TINT));
	view->FillRect(rect);

	// Sunken: dark above and left, light below and right.
	view->SetHighColor(tint_color(panel, B_DARKEN_1_TINT));
	view->StrokeLine(rect.LeftBottom(), rect.LeftTop());
	view->StrokeLine(rect.LeftTop(), rect.RightTop());
	view->SetHighColor(make_color(255, 255, 255));
	// Starts one unit down so that the top right corner keeps the dark colour of the line before
	// it.
	view->StrokeLine(rect.RightTop() + BPoint(0, 1), rect.RightBottom());
	view->StrokeLine(rect.RightBottom(), rect.LeftBottom() + BPoint(1, 0));

	const BRect inner = rect.InsetByCopy(1, 1);
	// The focus frame takes the place of the inner bevel, hence the early return; a disabled field
	// keeps the bevel even when focused is set.
	if (focused && enabled) {
		view->SetHighColor(Focus());
		view->StrokeRect(inner);
		return;
	}
	view->SetHighColor(tint_color(panel, enabled ? B_DARKEN_3_TINT : B_DARKEN_2_TINT));
	view->StrokeLine(inner.LeftBottom(), inner.LeftTop());
	view->StrokeLine(inner.LeftTop(), inner.RightTop());
	view->SetHighColor(tint_color(panel, B_DARKEN_1_TINT));
	view->StrokeLine(inner.RightTop() + BPoint(0, 1), inner.RightBottom());
	view->StrokeLine(inner.RightBottom(), inner.LeftBottom() + BPoint(1, 0));
}

void ControlLook::DrawFocusRing(BView* view, BRect rect, float radius)
{
	// A wider pen than the one-unit frames, so that the ring scales with the
	// desktop instead of staying one thin pixel.
	const float pen = view->PenSize();
	view->SetHighColor(Focus());
	view->SetPenSize(2);
	if (radius <= 0)
		view->StrokeRect(rect);
	else
		view->StrokeRoundRect(rect, radius, radius);
	// The pen size belongs to the view, so the caller gets back the one it had.
	view->SetPenSize(pen);
}

void ControlLook::DrawLabel(BView* view, const char* label, float x, BRect rect, bool enabled)
{
	if (label == nullptr || label[0] == '\0')
		return;
	const rgb_color text = ui_color(B_CONTROL_TEXT_COLOR);
	view->SetHighColor(enabled ? text : tint_color(Panel(), B_DISABLED_LABEL_TINT));
	view->SetDrawingMode(B_OP_OVER);
	view->DrawString(label, BPoint(x, Baseline(view, rect)));
	// This sets copy mode whatever the mode was before, so a caller that draws in another mode
	// must set it again after a label.
	view->SetDrawingMode(B_OP_COPY);
}

}  // namespace platform::detail
