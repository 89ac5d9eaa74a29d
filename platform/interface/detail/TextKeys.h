// What a key does to a text: decided from the text's layout, selection and
// settings alone, and carried out by the text view. Cursor moves follow the
// wrapped lines; up and down keep the x the first of them started from.
#pragma once

#include "../../support/Rect.h"
#include "../../support/SupportDefs.h"
#include "../InterfaceDefs.h"

namespace platform::detail {

class TextLayout;

// Lines scrolled per notch of the mouse wheel.
constexpr float kWheelLines = 3;

// The text as a key finds it.
struct TextKeyState {
	const TextLayout* layout = nullptr;
	int32 selStart = 0;
	int32 selEnd = 0;
	int32 anchor = 0;
	float goalX = -1;   // kept across up and down moves; -1 when none
	BRect textRect;
	alignment align = B_ALIGN_LEFT;
	BRect bounds;       // the visible part of the view
	float contentHeight = 0;
	bool editable = true;
	bool selectable = true;
};

class TextKeys {
public:
	enum Action {
		kPassOn,      // not the text's key: the view's parent class has it
		kNothing,     // the text's key, with nothing to do now
		kType,        // replace the selection with the key's bytes
		kDelete,      // delete from..to (maybe nothing), then collapse the selection
		kMove,        // select from (the anchor) to to (the caret)
		kScroll,      // scroll by wheel notches
		kSelectAll,
		kCopy,
		kCut,
		kPaste,
	};

	struct Outcome {
		Action action = kNothing;
		int32 from = 0;
		int32 to = 0;
		float wheel = 0;
		float goalX = -1;   // the text's goal x after the key
	};

	explicit TextKeys(const TextKeyState& state) : fState(state) {}

	Outcome Key(char key, uint32 modifiers) const;

private:
	Outcome Command(char key) const;
	Outcome Deletion(bool backward) const;
	Outcome Navigation(char key, bool extend) const;
	Outcome Scroll(char key) const;
	int32 NavigationTarget(char key, bool extend, float goalX) const;
	int32 OffsetOnLine(int32 line, float goalX) const;
	float LineLeft(int32 line) const;
	Outcome Result(Action action) const;

	const TextKeyState& fState;
};

}  // namespace platform::detail
