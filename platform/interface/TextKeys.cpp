/*
 * Decides what a key press means for a text view, without changing the view or its text. Key sorts
 * the press into command, deletion, navigation or typing, and the method chosen reads fState and
 * returns an Outcome that holds the action with its range, scroll amount or goal column. The
 * caller has to carry the Outcome out and keep its goalX for the next key, or vertical moves lose
 * their column.
 */
#include "detail/TextKeys.h"

#include <algorithm>
#include <cmath>

#include "detail/TextLayout.h"

namespace platform::detail {

namespace {

bool IsNavigationKey(char key)
{
	switch (key) {
		case B_LEFT_ARROW:
		case B_RIGHT_ARROW:
		case B_UP_ARROW:
		case B_DOWN_ARROW:
		case B_HOME:
		case B_END:
		case B_PAGE_UP:
		case B_PAGE_DOWN:
			return true;
		default:
			return false;
	}
}

bool IsVertical(char key)
{
	return key == B_UP_ARROW || key == B_DOWN_ARROW || key == B_PAGE_UP || key == B_PAGE_DOWN;
}

}  // namespace

TextKeys::Outcome TextKeys::Result(Action action) const
{
	Outcome outcome;
	outcome.action = action;
	outcome.goalX = fState.goalX;
	return outcome;
}

TextKeys::Outcome TextKeys::Key(char key, uint32 modifiers) const
{
	// Tested first, so an arrow or Backspace held with Command is passed on instead of moving or
	// deleting.
	if ((modifiers & B_COMMAND_KEY) != 0)
		return Command(key);
	if (key == B_BACKSPACE || key == B_DELETE)
		return Deletion(key == B_BACKSPACE);
	if (IsNavigationKey(key))
		return Navigation(key, (modifiers & B_SHIFT_KEY) != 0);
	// The cast keeps bytes of multi-byte UTF-8 characters typable; as a signed char they would be
	// negative and fail the test.
	const bool typable = static_cast<unsigned char>(key) >= 0x20 || key == B_TAB || key == B_ENTER;
	return Result(fState.editable && typable ? kType : kPassOn);
}

TextKeys::Outcome TextKeys::Command(char key) const
{
	switch (key) {
		case 'a':
		case 'A':
			return Result(fState.selectable ? kSelectAll : kNothing);
		case 'c':
		case 'C':
			return Result(fState.selectable ? kCopy : kNothing);
		case 'x':
		case 'X':
			return Result(fState.selectable ? kCut : kNothing);
		case 'v':
		case 'V':
			return Result(kPaste);
		default:
			return Result(kPassOn);
	}
}

TextKeys::Outcome TextKeys::Deletion(bool backward) const
{
	if (!fState.editable)
		return Result(kNothing);
	Outcome outcome = Result(kDelete);
	// Starts as an empty range and grows one way only. Backspace at offset 0 and Delete at the end
	// of the text leave it empty.
	outcome.from = outcome.to = fState.selStart;
	if (fState.selStart != fState.selEnd) {
		outcome.to = fState.selEnd;
	} else if (backward && fState.selStart > 0) {
		outcome.from = fState.layout->PreviousCharacter(fState.selStart);
	} else if (!backward && fState.selStart < fState.layout->Length()) {
		outcome.to = fState.layout->NextCharacter(fState.selStart);
	}
	return outcome;
}

TextKeys::Outcome TextKeys::Scroll(char key) const
{
	// Nothing to move through: the keys scroll the view.
	const BRect& bounds = fState.bounds;
	const float lineHeight = fState.layout->LineHeight();
	// A page keeps one line of overlap: a view 100 high with lines of 20 moves by 80.
	float delta = 0;
	if (key == B_UP_ARROW)
		delta = -lineHeight;
	else if (key == B_DOWN_ARROW)
		delta = lineHeight;
	else if (key == B_PAGE_UP)
		delta = -(bounds.Height() + 1 - lineHeight);
	else if (key == B_PAGE_DOWN)
		delta = bounds.Height() + 1 - lineHeight;
	else if (key == B_HOME)
		delta = -bounds.top;
	else if (key == B_END)
		delta = fState.contentHeight;
	Outcome outcome = Result(kScroll);
	// The wheel amount is counted in steps of kWheelLines lines, so an arrow key gives 1 /
	// kWheelLines whatever the font.
	outcome.wheel = delta / (kWheelLines * lineHeight);
	return outcome;
}

TextKeys::Outcome TextKeys::Navigation(char key, bool extend) const
{
	if (!fState.editable && !fState.selectable)
		return Scroll(key);
	extend = extend && fState.selectable;
	const TextLayout& layout = *fState.layout;
	// The caret is the end opposite the anchor: in a selection from 3 to 8, anchor 3 puts it at 8
	// and anchor 8 puts it at 3.
	const int32 caret = fState.anchor == fState.selStart ? fState.selEnd : fState.selStart;
	Outcome outcome = Result(kMove);
	// A vertical move measures the caret's x once and then reuses it, so passing a short line does
	// not lose the column. A horizontal move resets it to -1, which means not measured.
	if (!IsVertical(key))
		outcome.goalX = -1;
	else if (outcome.goalX < 0) {
		const int32 line = layout.LineAt(caret);
		outcome.goalX = fState.textRect.left + LineLeft(line) + layout.XAt(caret);
	}
	outcome.to = NavigationTarget(key, extend, outcome.goalX);
	// Without Shift both ends are equal, which leaves a plain caret.
	outcome.from = extend ? fState.anchor : outcome.to;
	return outcome;
}

int32 TextKeys::NavigationTarget(char key, bool extend, float goalX) const
{
	const TextLayout& layout = *fState.layout;
	const int32 caret = fState.anchor == fState.selStart ? fState.selEnd : fState.selStart;
	const int32 line = layout.LineAt(caret);
	const int32 count = layout.CountLines();
	// One line less than fits, but at least one: 100 high with lines of 20 gives 4.
	const int32 pageLines = std::max(1,
		static_cast<int32>((fState.bounds.Height() + 1) / layout.LineHeight()) - 1);
	const bool selection = fState.selStart != fState.selEnd;
	switch (key) {
		case B_LEFT_ARROW:
			// An arrow without Shift first collapses a selection to its edge and does not step
			// past it.
			return !extend && selection ? fState.selStart : layout.PreviousCharacter(caret);
		case B_RIGHT_ARROW:
			return !extend && selection ? fState.selEnd : layout.NextCharacter(caret);
		case B_UP_ARROW:
			return OffsetOnLine(line - 1, goalX);
		case B_DOWN_ARROW:
			return OffsetOnLine(line + 1, goalX);
		case B_PAGE_UP:
			return OffsetOnLine(std::max(0, line - pageLines), goalX);
		case B_PAGE_DOWN:
			return OffsetOnLine(std::min(count - 1, line + pageLines), goalX);
		case B_HOME:
			return layout.LineStart(line);
		case B_END: {
			int32 end = layout.LineTextEnd(line);
			// The end of a wrapped line is where the next begins: stay on
			// this one, before the space it broke at.
			if (line + 1 < count && end == layout.LineStart(line + 1)
				&& end > layout.LineStart(line))
				end = layout.PreviousCharacter(end);
			return end;
		}
		default:
			return caret;
	}
}

int32 TextKeys::OffsetOnLine(int32 line, float goalX) const
{
	const TextLayout& layout = *fState.layout;
	if (line < 0)
		return 0;
	if (line >= layout.CountLines())
		return layout.Length();
	// Undoes the sum Navigation made for goalX: from view coordinates back to an x within the
	// line.
	return layout.OffsetAtX(line, goalX - fState.textRect.left - LineLeft(line));
}

float TextKeys::LineLeft(int32 line) const
{
	return fState.layout->AlignedLeft(line, fState.textRect.Width(), fState.align);
}

}  // namespace platform::detail
