/*
 * Extends a mouse selection by characters, words or lines; Drag asks RangeAt for the word or line
 * under the pointer.
 */
#include "detail/TextClicks.h"

#include <algorithm>

#include "detail/TextLayout.h"

namespace platform::detail {

void TextClicks::RangeAt(int32 mode, int32 offset, int32* start, int32* end) const
{
	if (mode == 2) {
		fLayout.WordAt(offset, start, end);
		return;
	}
	const int32 line = fLayout.LineAt(offset);
	*start = fLayout.LineStart(line);
	*end = fLayout.LineEnd(line);
}

std::pair<int32, int32> TextClicks::Drag(int32 mode, int32 offset, int32 start, int32 end,
	int32 anchor) const
{
	if (mode == 1)
		return {anchor, offset};
	int32 from = offset;
	int32 to = offset;
	RangeAt(mode, offset, &from, &to);
	// The clicked range stays selected either way: with 6 to 11 clicked, dragging into a word at 0
	// to 5 gives {11, 0}, into 12 to 17 gives {6, 17}.
	if (from < start)
		return {end, from};
	return {start, std::max(to, end)};
}

}  // namespace platform::detail
