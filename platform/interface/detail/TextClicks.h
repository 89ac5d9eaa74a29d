// What a click, and the drag after it, select in a text: characters from
// the anchor, or whole words (a double click) or whole lines (a triple
// click) from the one first clicked to the one under the mouse.
#pragma once

#include <utility>

#include "../../support/SupportDefs.h"

namespace platform::detail {

class TextLayout;

class TextClicks {
public:
	explicit TextClicks(const TextLayout& layout) : fLayout(layout) {}

	// The word (mode 2) or line (mode 3) that holds offset.
	void RangeAt(int32 mode, int32 offset, int32* start, int32* end) const;
	// The selection, anchor and caret, that a drag to offset makes after a
	// click that took start..end in the mode; characters run from anchor.
	std::pair<int32, int32> Drag(int32 mode, int32 offset, int32 start, int32 end,
		int32 anchor) const;

private:
	const TextLayout& fLayout;
};

}  // namespace platform::detail
