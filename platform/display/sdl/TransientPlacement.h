// Where a window that belongs to another one opens: centred on it, and
// wholly on the screen with the frame the window manager gives it.
#pragma once

namespace platform::detail {

// A rectangle in the window system's coordinates.
struct PlacementBox {
	int x = 0;
	int y = 0;
	int width = 0;
	int height = 0;
};

// The frame a window manager puts around a window's content, in pixels.
struct FrameExtents {
	int left = 0;
	int right = 0;
	int top = 0;   // the title bar, where there is one
	int bottom = 0;
};

// The top left of a content area of width by height, centred on owner's
// content, moved on each axis as little as keeps its frame within area. A
// window larger than the area keeps its frame's top left corner (the title
// bar) in it: a window whose title bar is off the screen cannot be dragged
// back.
void PlaceCentred(const PlacementBox& owner, int width, int height, const FrameExtents& frame,
	const PlacementBox& area, int* x, int* y);

}  // namespace platform::detail
