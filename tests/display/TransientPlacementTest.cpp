// Where a panel, an alert or a dialog opens over the window it belongs to:
// centred on it where its frame fits on the screen, else moved as little as
// keeps the frame (title bar first) on the screen.
#include <gtest/gtest.h>

#include <display/sdl/TransientPlacement.h>

using platform::detail::FrameExtents;
using platform::detail::PlaceCentred;
using platform::detail::PlacementBox;

namespace {

struct PlacementCase {
	const char* name;
	PlacementBox owner;
	int width, height;
	FrameExtents frame;
	int x, y;
};

// A 1024x768 screen and openbox's frame: 1 pixel at the sides, a 22 pixel
// title bar, 5 pixels at the bottom.
constexpr PlacementBox kScreen{0, 0, 1024, 768};
constexpr FrameExtents kOpenbox{1, 1, 22, 5};

const PlacementCase kCases[] = {
	{"FitsCentred", {180, 140, 640, 440}, 520, 380, kOpenbox, 240, 170},
	// The main window at its start place: centred, the panel's content
	// would start at -60,-40.
	{"LargerThanItsOwnerAtTheTopLeft", {50, 50, 300, 200}, 520, 380, kOpenbox, 1, 22},
	{"PushedInFromTheRightAndTheBottom", {900, 700, 100, 60}, 300, 200, kOpenbox, 1024 - 1 - 300,
		768 - 5 - 200},
	// Only the title bar's room is missing: moved down by that much.
	{"JustBelowTheTop", {300, 0, 400, 100}, 200, 60, kOpenbox, 400, 22},
	{"NoFrameAtTheEdge", {0, 0, 100, 100}, 300, 200, FrameExtents{}, 0, 0},
	// Larger than the screen: its title bar and left edge stay on it.
	{"LargerThanTheScreen", {100, 100, 400, 300}, 1100, 800, kOpenbox, 1, 22},
};

class TransientPlacementCases : public testing::TestWithParam<PlacementCase> {};

}  // namespace

TEST_P(TransientPlacementCases, FrameOnTheScreenCentredWhereItFits)
{
	const PlacementCase& c = GetParam();
	int x = -1, y = -1;
	PlaceCentred(c.owner, c.width, c.height, c.frame, kScreen, &x, &y);
	EXPECT_EQ(x, c.x);
	EXPECT_EQ(y, c.y);
}

TEST(TransientPlacement, ScreenAwayFromTheOrigin)
{
	// A second monitor right of the first: the frame stays within it.
	const PlacementBox screen{1024, 0, 800, 600};
	int x = 0, y = 0;
	PlaceCentred(PlacementBox{1030, 10, 100, 100}, 300, 200, kOpenbox, screen, &x, &y);
	EXPECT_EQ(x, 1024 + 1);
	EXPECT_EQ(y, 22);
}

INSTANTIATE_TEST_SUITE_P(Placement, TransientPlacementCases, testing::ValuesIn(kCases),
	[](const testing::TestParamInfo<PlacementCase>& info) { return std::string(info.param.name); });
