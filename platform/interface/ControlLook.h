// The bevels and frames that buttons, text fields and the file panels share,
// so that every control of the toolkit has one look.
#pragma once

#include "../support/GraphicsDefs.h"
#include "../support/Rect.h"

class BView;

namespace platform::detail {

class ControlLook {
public:
	// A push button's bevel; a default button gets a dark ring in the outer
	// kDefaultInset units of rect.
	static void DrawButton(BView* view, BRect rect, bool pressed, bool enabled, bool isDefault);
	// A sunken white field, blue-framed while it has the keyboard.
	static void DrawTextField(BView* view, BRect rect, bool focused, bool enabled);
	// The mark of the control that has the keyboard: a ring in the focus
	// colour two units wide along the inside of rect, round-cornered with
	// radius (0: square).
	static void DrawFocusRing(BView* view, BRect rect, float radius);
	// A label centred vertically in rect, starting at x; greyed when disabled.
	static void DrawLabel(BView* view, const char* label, float x, BRect rect, bool enabled);
	// The baseline that centres a line of the view's font in rect.
	static float Baseline(const BView* view, BRect rect);
	// The height of one line of the view's font, whole units.
	static float LineHeight(const BView* view);

	static rgb_color Panel();
	static rgb_color Focus();

	static constexpr float kDefaultInset = 3.0f;
};

}  // namespace platform::detail
