// The file panel's on/off box (showing hidden files): a click or Space
// flips its value and sends its message.
#pragma once

#include "../../interface/Control.h"

namespace platform::detail {

class FilePanelCheckBox : public BControl {
public:
	FilePanelCheckBox(BRect frame, const char* label, BMessage* message, uint32 resizingMode);

	void Draw(BRect updateRect) override;
	void MouseDown(BPoint where) override;
	void KeyDown(const char* bytes, int32 numBytes) override;
	void GetPreferredSize(float* width, float* height) override;

	void Toggle();
};

}  // namespace platform::detail
