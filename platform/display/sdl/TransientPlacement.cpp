#include "TransientPlacement.h"

#include <algorithm>

namespace platform::detail {

namespace {

// One axis: the centred start, within low..high, low winning where the two
// cross.
int Within(int centred, int low, int high)
{
	return std::max(low, std::min(centred, high));
}

}  // namespace

void PlaceCentred(const PlacementBox& owner, int width, int height, const FrameExtents& frame,
	const PlacementBox& area, int* x, int* y)
{
	*x = Within(owner.x + (owner.width - width) / 2, area.x + frame.left,
		area.x + area.width - frame.right - width);
	*y = Within(owner.y + (owner.height - height) / 2, area.y + frame.top,
		area.y + area.height - frame.bottom - height);
}

}  // namespace platform::detail
