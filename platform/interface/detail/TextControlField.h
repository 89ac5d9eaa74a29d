// The one-line field inside a BTextControl: a text view that keeps to one
// line, hands Enter to its control and the window's default button, moves
// the focus on Tab, and reports every change to its control.
#pragma once

#include "../TextView.h"

class BTextControl;

namespace platform::detail {

class TextControlField : public BTextView {
public:
	TextControlField(BRect frame, BTextControl* control, uint32 flags);

	void KeyDown(const char* bytes, int32 numBytes) override;
	void MakeFocus(bool focus = true) override;

protected:
	void InsertText(const char* text, int32 length, int32 offset) override;
	void DeleteText(int32 fromOffset, int32 toOffset) override;

private:
	void PressEnter();
	void TextChanged();

	BTextControl* fControl;
};

}  // namespace platform::detail
