/*
 * Joins a drawn label with an editable child view that holds the text, so text and focus calls are
 * passed on to that child. The divider splits the control: LayoutField places the child to its
 * right and must run after a change of divider or size. The control itself paints the label and
 * the field's frame, while the child's background colour follows the enabled state.
 */
#include "TextControl.h"

#include <algorithm>
#include <cmath>

#include "../app/Message.h"
#include "ControlLook.h"
#include "Font.h"
#include "detail/TextControlField.h"
#include "TextView.h"
#include "Window.h"

using platform::detail::ControlLook;
using platform::detail::TextControlField;

namespace {

constexpr float kLabelGap = 6;        // between the label and the field
constexpr float kBevel = 2;           // the field's sunken frame
constexpr float kTextInset = 2;       // the text's margin inside the frame
constexpr float kFieldPadding = 8;    // frame and margins above and below the line
constexpr float kMinimumFieldWidth = 150;
constexpr float kMaximumFieldWidth = 500;

float DividerFor(const char* label)
{
	// An empty label gets no gap either, so the field starts at the left edge. A label 40.3 wide
	// gives 41 + 6 = 47.
	if (label == nullptr || label[0] == '\0')
		return 0;
	return std::ceil(be_plain_font->StringWidth(label)) + kLabelGap;
}

}  // namespace

BTextControl::BTextControl(BRect frame, const char* name, const char* label,
	const char* initialText, BMessage* message, uint32 resizingMode, uint32 flags)
	: BControl(frame, name, label, message, resizingMode, flags),
	  fText(nullptr),
	  fDivider(DividerFor(label))
{
	// Tab lands on the control, which hands the keyboard to its field; a
	// navigable field as well would make two stops of one control.
	const BRect field = FieldFrame().InsetByCopy(kBevel, kBevel);
	auto text = std::make_unique<TextControlField>(field, this, B_WILL_DRAW);
	fText = text.get();
	fText->SetText(initialText ? initialText : "");
	AddChild(text.release());
	LayoutField();
}

BTextControl::~BTextControl() = default;

BRect BTextControl::FieldFrame() const
{
	const BRect bounds = Bounds();
	return BRect(std::min(fDivider, bounds.right), bounds.top, bounds.right, bounds.bottom);
}

void BTextControl::LayoutField()
{
	BRect field = FieldFrame().InsetByCopy(kBevel, kBevel);
	// A divider past the right edge leaves no room for the bevels: with the right edge at 200 the
	// inset gives 202 to 198, which is collapsed to a single point at 202.
	if (!field.IsValid())
		field = BRect(field.left, field.top, field.left, field.top);
	fText->MoveTo(field.LeftTop());
	fText->ResizeTo(field.Width(), field.Height());

	// Centre the single line vertically; the text rect's width is not a wrap
	// width here, only where the text starts and ends.
	const float lineHeight = ControlLook::LineHeight(fText);
	// A field of height 19 covers 20 rows, so a line of 14 starts at 3; a line taller than the
	// field starts at 0.
	const float top = std::max(0.0f, std::floor((field.Height() + 1 - lineHeight) / 2));
	fText->SetTextRect(BRect(kTextInset, top, std::max(kTextInset, field.Width() - kTextInset),
		top + lineHeight - 1));
}

void BTextControl::SetText(const char* text)
{
	fText->SetText(text ? text : "");
	Invalidate();
}

const char* BTextControl::Text() const
{
	return fText->Text();
}

void BTextControl::SetDivider(float xCoordinate)
{
	fDivider = std::max(0.0f, xCoordinate);
	LayoutField();
	Invalidate();
}

void BTextControl::SetModificationMessage(BMessage* message)
{
	// Takes ownership: the previous message is deleted, and null leaves none.
	fModificationMessage.reset(message);
}

void BTextControl::Draw(BRect)
{
	const BRect bounds = Bounds();
	ControlLook::DrawLabel(this, Label(), bounds.left, bounds, IsEnabled());
	ControlLook::DrawTextField(this, FieldFrame(), fText->IsFocus(), IsEnabled());
}

void BTextControl::MouseDown(BPoint)
{
	if (IsEnabled())
		MakeFocus(true);
}

void BTextControl::MakeFocus(bool focus)
{
	if (focus && !IsEnabled())
		return;
	// Read before the focus moves, since afterwards it would be true on a first focus too. Only a
	// repeated request, such as a click on the label of a focused control, selects all the text
	// here.
	const bool wasFocus = fText->IsFocus();
	fText->MakeFocus(focus);
	if (focus && wasFocus)
		fText->SelectAll();
	Invalidate();
}

void BTextControl::AttachedToWindow()
{
	BControl::AttachedToWindow();
	// The constructor sets no field colour, so the first choice is made here; SetEnabled repeats
	// it on a change.
	fText->SetViewColor(IsEnabled() ? make_color(255, 255, 255)
									: tint_color(ControlLook::Panel(), B_LIGHTEN_1_TINT));
	LayoutField();
}

void BTextControl::FrameResized(float width, float height)
{
	BControl::FrameResized(width, height);
	LayoutField();
	Invalidate();
}

void BTextControl::GetPreferredSize(float* width, float* height)
{
	// Text 90.2 wide gives 91 + 8 + 4 = 103, raised to the minimum of 150.
	const float textWidth = std::ceil(StringWidth(Text())) + 2 * (kBevel + kTextInset) + 4;
	const float field = std::clamp(textWidth, kMinimumFieldWidth, kMaximumFieldWidth);
	if (width != nullptr)
		*width = fDivider + field;
	if (height != nullptr)
		*height = ControlLook::LineHeight(this) + kFieldPadding;
}

void BTextControl::ResizeToPreferred()
{
	float width = 0;
	float height = 0;
	GetPreferredSize(&width, &height);
	ResizeTo(width, height);
	// ResizeTo of a detached view may not call FrameResized.
	LayoutField();
}

void BTextControl::SetEnabled(bool enabled)
{
	if (enabled == IsEnabled())
		return;
	// A disabled field must not keep the keyboard; MakeFocus then refuses to give it back until
	// the control is enabled again.
	if (!enabled && fText->IsFocus())
		fText->MakeFocus(false);
	BControl::SetEnabled(enabled);
	fText->MakeEditable(enabled);
	fText->MakeSelectable(enabled);
	fText->SetViewColor(enabled ? make_color(255, 255, 255)
								: tint_color(ControlLook::Panel(), B_LIGHTEN_1_TINT));
	fText->Invalidate();
}
