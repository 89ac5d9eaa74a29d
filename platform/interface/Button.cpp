/*
 * Turns mouse and key events into a pressed look and an Invoke() of the control's message.
 * MouseDown starts tracking, MouseMoved shows the button pressed while the pointer is inside, and
 * MouseUp invokes when the release lands inside. fTracking is kept apart from fPressed because a
 * tracked button springs up when the pointer leaves it and goes down again when it returns.
 * fDefault is held beside the window's own record of its default button, so that the choice
 * survives without a window.
 */
#include "Button.h"

#include <algorithm>
#include <cmath>

#include "../app/Message.h"
#include "ControlLook.h"
#include "Window.h"

using platform::detail::ControlLook;

namespace {

constexpr float kLabelPadding = 20;
constexpr float kMinimumWidth = 60;
constexpr float kVerticalPadding = 10;

}  // namespace

BButton::BButton(BRect frame, const char* name, const char* label, BMessage* message,
	uint32 resizingMode, uint32 flags)
	: BControl(frame, name, label, message, resizingMode, flags)
{
}

BButton::~BButton() = default;

void BButton::AttachedToWindow()
{
	BControl::AttachedToWindow();
	// MakeDefault may have been called before the button had a window.
	if (fDefault && Window()->DefaultButton() != this)
		Window()->SetDefaultButton(this);
}

void BButton::DetachedFromWindow()
{
	if (Window() != nullptr && Window()->DefaultButton() == this) {
		// Still the default for the window it is added to next.
		Window()->SetDefaultButton(nullptr);
		// Assigned directly, because MakeDefault(true) could register the button again with the
		// window it is leaving.
		fDefault = true;
	}
	BControl::DetachedFromWindow();
}

void BButton::MakeDefault(bool flag)
{
	if (flag == fDefault)
		return;
	// Stored before the window is told, so that a nested MakeDefault call with the same flag
	// returns at the check above.
	fDefault = flag;
	if (Window() != nullptr) {
		if (flag)
			Window()->SetDefaultButton(this);
		else if (Window()->DefaultButton() == this)
			Window()->SetDefaultButton(nullptr);
	}
	Invalidate();
}

float BButton::LabelWidth() const
{
	return std::ceil(StringWidth(Label()));
}

void BButton::GetPreferredSize(float* width, float* height)
{
	const float extra = fDefault ? 2 * ControlLook::kDefaultInset : 0;
	// A label 30.4 units wide counts as 31; with padding that is 51, raised to the minimum 60, and
	// a default button adds 3 on each side for 66.
	if (width != nullptr)
		*width = std::max(LabelWidth() + kLabelPadding, kMinimumWidth) + extra;
	if (height != nullptr)
		*height = ControlLook::LineHeight(this) + kVerticalPadding + extra;
}

void BButton::ResizeToPreferred()
{
	float width = 0;
	float height = 0;
	GetPreferredSize(&width, &height);
	ResizeTo(width, height);
}

void BButton::Draw(BRect)
{
	const BRect bounds = Bounds();
	ControlLook::DrawButton(this, bounds, fPressed, IsEnabled(), fDefault);

	BRect face = bounds;
	if (fDefault)
		face.InsetBy(ControlLook::kDefaultInset, ControlLook::kDefaultInset);
	const float labelWidth = LabelWidth();
	// Width() is right minus left, so the face covers one unit more: width 59 and a label of 31
	// give (60 - 31) / 2 = 14.5, floored to 14.
	const float x = std::floor(face.left + (face.Width() + 1 - labelWidth) / 2);
	ControlLook::DrawLabel(this, Label(), x, face, IsEnabled());

	if (IsFocus() && IsEnabled())
		ControlLook::DrawFocusRing(this, face, 3);
}

void BButton::SetPressed(bool pressed)
{
	if (pressed == fPressed)
		return;
	fPressed = pressed;
	Invalidate();
}

void BButton::MouseDown(BPoint)
{
	if (!IsEnabled())
		return;
	fTracking = true;
	SetPressed(true);
}

void BButton::MouseMoved(BPoint where, uint32, const BMessage*)
{
	if (!fTracking)
		return;
	// A release that went to another view must not leave the button stuck.
	int32 buttons = B_PRIMARY_MOUSE_BUTTON;
	// With no current message the value above stands, and the press counts as still held.
	if (Window() != nullptr && Window()->CurrentMessage() != nullptr)
		Window()->CurrentMessage()->FindInt32("buttons", &buttons);
	if (buttons == 0) {
		fTracking = false;
		SetPressed(false);
		return;
	}
	SetPressed(Bounds().Contains(where));
}

void BButton::MouseUp(BPoint where)
{
	if (!fTracking)
		return;
	// Both states are cleared before Invoke(), so the button is already at rest when its message
	// goes out.
	fTracking = false;
	SetPressed(false);
	// Releasing outside is how the user takes a press back.
	if (IsEnabled() && Bounds().Contains(where))
		Invoke();
}

void BButton::KeyDown(const char* bytes, int32 numBytes)
{
	if (numBytes == 1 && (bytes[0] == B_SPACE || bytes[0] == B_ENTER)) {
		if (IsEnabled())
			Invoke();
		// A disabled button still swallows these two keys instead of passing them to BControl.
		return;
	}
	BControl::KeyDown(bytes, numBytes);
}
