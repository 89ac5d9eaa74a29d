/*
 * A check box that draws itself and flips on a click or on the space bar. Both inputs go through
 * Toggle() once the control is known to be enabled, and Draw() reads the value, focus and enabled
 * state afresh. The preferred width and the drawing use the same box size and gap, so the label
 * fits.
 */
#include "detail/FilePanelCheckBox.h"

#include <cmath>

#include "../interface/ControlLook.h"
#include "../interface/InterfaceDefs.h"

namespace platform::detail {

namespace {

constexpr float kBoxSize = 12;
constexpr float kLabelGap = 6;

}  // namespace

FilePanelCheckBox::FilePanelCheckBox(BRect frame, const char* label, BMessage* message,
	uint32 resizingMode)
	: BControl(frame, "_hidden_", label, message, resizingMode, B_WILL_DRAW | B_NAVIGABLE)
{
}

void FilePanelCheckBox::Toggle()
{
	// The value changes before Invoke(), so the message goes out with the new state already set.
	SetValue(Value() == B_CONTROL_ON ? B_CONTROL_OFF : B_CONTROL_ON);
	Invoke();
}

void FilePanelCheckBox::MouseDown(BPoint)
{
	if (IsEnabled())
		Toggle();
}

void FilePanelCheckBox::KeyDown(const char* bytes, int32 numBytes)
{
	if (numBytes == 1 && bytes[0] == B_SPACE) {
		if (IsEnabled())
			Toggle();
		// Space is consumed even while the control is disabled; other keys go to the base class.
		return;
	}
	BControl::KeyDown(bytes, numBytes);
}

void FilePanelCheckBox::GetPreferredSize(float* width, float* height)
{
	if (width != nullptr)
		*width = kBoxSize + kLabelGap + std::ceil(StringWidth(Label())) + 2;
	if (height != nullptr)
		*height = ControlLook::LineHeight(this) + 6;
}

void FilePanelCheckBox::Draw(BRect)
{
	const BRect bounds = Bounds();
	// A BRect's height is the distance between its edges, one less than its pixel rows. A view of
	// 20 rows has height 19, and (19 + 1 - 12) / 2 puts the box 4 down.
	const float top = std::floor(bounds.top + (bounds.Height() + 1 - kBoxSize) / 2);
	const BRect box(bounds.left, top, bounds.left + kBoxSize - 1, top + kBoxSize - 1);
	ControlLook::DrawTextField(this, box, IsFocus(), IsEnabled());
	if (Value() == B_CONTROL_ON) {
		SetHighColor(make_color(40, 40, 40));
		SetPenSize(2);
		StrokeLine(BPoint(box.left + 3, box.top + 6), BPoint(box.left + 5, box.bottom - 3));
		StrokeLine(BPoint(box.left + 5, box.bottom - 3), BPoint(box.right - 2, box.top + 3));
		SetPenSize(1);
	}
	const float x = box.right + 1 + kLabelGap;
	ControlLook::DrawLabel(this, Label(), x, bounds, IsEnabled());
	if (IsFocus()) {
		const float y = ControlLook::Baseline(this, bounds) + 2;
		SetHighColor(ControlLook::Focus());
		StrokeLine(BPoint(x, y), BPoint(x + std::ceil(StringWidth(Label())), y));
	}
}

}  // namespace platform::detail
