/*
 * Turns a text view into the one-line input of a text control. KeyDown keeps Enter and Tab from
 * the base view: Enter invokes the control and presses the window's default button, Tab moves the
 * focus. Insertions and deletions go through the base view first and then report to the control
 * through TextChanged.
 */
#include "detail/TextControlField.h"

#include <string>

#include "../app/Message.h"
#include "Button.h"
#include "TextControl.h"
#include "Window.h"

namespace platform::detail {

TextControlField::TextControlField(BRect frame, BTextControl* control, uint32 flags)
	: BTextView(frame, "_input_", BRect(0, 0, frame.Width(), frame.Height()),
		  B_FOLLOW_NONE, flags),
	  fControl(control)
{
	SetWordWrap(false);
}

void TextControlField::KeyDown(const char* bytes, int32 numBytes)
{
	if (numBytes == 1 && bytes[0] == B_ENTER) {
		PressEnter();
		return;
	}
	if (numBytes == 1 && bytes[0] == B_TAB) {
		// With no current message or no modifiers in it, this stays 0 and Tab moves forward.
		int32 mods = 0;
		if (Window()->CurrentMessage() != nullptr)
			Window()->CurrentMessage()->FindInt32("modifiers", &mods);
		Window()->NavigateFocus((mods & B_SHIFT_KEY) == 0);
		return;
	}
	BTextView::KeyDown(bytes, numBytes);
}

void TextControlField::PressEnter()
{
	// A one-line field has no use for a newline: Enter confirms instead.
	if (!fControl->IsEnabled())
		return;
	if (fControl->Message() != nullptr)
		fControl->Invoke();
	BButton* button = Window()->DefaultButton();
	if (button != nullptr && button->IsEnabled()) {
		const char enter = B_ENTER;
		button->KeyDown(&enter, 1);
	}
}

void TextControlField::MakeFocus(bool focus)
{
	// Read before the base call, so that a repeated MakeFocus(true) leaves the present selection
	// alone.
	const bool wasFocus = IsFocus();
	BTextView::MakeFocus(focus);
	// Arriving by Tab or by MakeFocus on the control selects the whole text,
	// so that typing replaces it, as in every desktop's dialogs.
	if (focus && !wasFocus)
		SelectAll();
	fControl->Invalidate();
}

void TextControlField::InsertText(const char* text, int32 length, int32 offset)
{
	std::string line(text, static_cast<size_t>(length));
	// Breaks are replaced one for one, so the length stays as given: "a\r\nb" becomes a and b with
	// two spaces between.
	for (char& c : line) {
		if (c == '\n' || c == '\r')
			c = ' ';
	}
	BTextView::InsertText(line.data(), static_cast<int32>(line.size()), offset);
	TextChanged();
}

void TextControlField::DeleteText(int32 fromOffset, int32 toOffset)
{
	BTextView::DeleteText(fromOffset, toOffset);
	TextChanged();
}

void TextControlField::TextChanged()
{
	if (Window() == nullptr || fControl->ModificationMessage() == nullptr)
		return;
	fControl->Invoke(fControl->ModificationMessage());
}

}  // namespace platform::detail
