// The control that holds the keyboard shows it with a ring in the focus
// colour, as a text field does, at every scale the desktop draws at.
#include <gtest/gtest.h>

#include <interface/Bitmap.h>
#include <interface/Button.h>
#include <interface/InterfaceDefs.h>
#include <storage/FilePanel.h>

#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>

#include "ControlsTestSupport.h"
#include "FilePanelFixture.h"
#include "HeadlessApp.h"

using namespace platform::test;

namespace {

// Environment variable that carries the scale from ButtonsShowARingAtEveryScale to the child
// process it starts; unset, the child's test draws at 1x.
const char* const kScaleVariable = "TAMSEL_TEST_FOCUS_SCALE";

// Focus-coloured pixels counted along one probe line per edge. All and None are not opposites: a
// ring missing on one side satisfies neither, so a partial ring fails whichever of the two a test
// expects.
struct Sides {
	int32 left = 0;
	int32 top = 0;
	int32 right = 0;
	int32 bottom = 0;
	bool All() const { return left > 0 && top > 0 && right > 0 && bottom > 0; }
	bool None() const { return left == 0 && top == 0 && right == 0 && bottom == 0; }
};

std::ostream& operator<<(std::ostream& out, const Sides& sides)
{
	return out << "left " << sides.left << ", top " << sides.top << ", right " << sides.right
			   << ", bottom " << sides.bottom;
}

// Pixels of the focus colour in the band of depth units just inside each
// edge of rect (window coordinates), across the middle of that edge.
Sides FocusPixels(const BBitmap& frame, BRect windowBounds, BRect rect, float depth = 4)
{
	// A BRect's width is one less than the units it spans, hence the + 1. A window 300 units wide
	// has Width() 299; drawn at 2x its bitmap has Width() 599, and 600 / 300 gives 2.
	const float scale = (frame.Bounds().Width() + 1) / (windowBounds.Width() + 1);
	const rgb_color focus = ui_color(B_KEYBOARD_NAVIGATION_COLOR);
	const auto* bits = static_cast<const uint8*>(frame.Bits());
	auto isFocus = [&](int32 x, int32 y) {
		// Four bytes a pixel, blue first. The match is exact, so a pixel blended with its
		// surroundings does not count. Nothing checks x and y, so rect must lie inside the frame.
		const uint8* pixel = bits + size_t(y) * frame.BytesPerRow() + size_t(x) * 4;
		return pixel[0] == focus.blue && pixel[1] == focus.green && pixel[2] == focus.red;
	};
	const int32 left = static_cast<int32>(std::floor(rect.left * scale));
	const int32 top = static_cast<int32>(std::floor(rect.top * scale));
	// The right and bottom edges are inclusive: a unit at 120 covers pixels 240 and 241 at 2x, and
	// (120 + 1) * 2 - 1 gives the last one, 241.
	const int32 right = static_cast<int32>(std::ceil((rect.right + 1) * scale)) - 1;
	const int32 bottom = static_cast<int32>(std::ceil((rect.bottom + 1) * scale)) - 1;
	const int32 band = static_cast<int32>(std::ceil(depth * scale));
	const int32 midX = (left + right) / 2;
	const int32 midY = (top + bottom) / 2;
	Sides sides;
	// Walks inwards from all four edges at once, one pixel a step, adding 1 for each match. At 2x
	// the default depth of 4 makes a band of 8 pixels.
	for (int32 d = 0; d < band; d++) {
		sides.left += isFocus(left + d, midY);
		sides.right += isFocus(right - d, midY);
		sides.top += isFocus(midX, top + d);
		sides.bottom += isFocus(midX, bottom - d);
	}
	return sides;
}

// Converts through the screen and takes off the window's origin, which gives the window
// coordinates FocusPixels expects, however deeply the view is nested.
BRect InWindow(BView* view)
{
	BWindow* window = view->Window();
	window->Lock();
	BRect rect = view->ConvertToScreen(view->Bounds());
	rect.OffsetBy(-window->Frame().left, -window->Frame().top);
	window->Unlock();
	return rect;
}

// Focuses view (null: nothing) and reads the window's pixels once drawn.
std::unique_ptr<BBitmap> FocusAndRead(BWindow* window, BView* view, int32 id)
{
	window->Lock();
	// With no view given, the focus is taken from whichever view holds it; if none does, there is
	// nothing to undo.
	if (view != nullptr)
		view->MakeFocus(true);
	else if (BView* focus = window->CurrentFocus())
		focus->MakeFocus(false);
	// Released before waiting, because the window's thread needs the lock to redraw. The wait is
	// checked with EXPECT_TRUE since ASSERT_TRUE cannot be used in a function that returns a
	// value.
	window->Unlock();
	EXPECT_TRUE(WaitForIdle());
	// The caller owns the bitmap and has to check it for null.
	return std::unique_ptr<BBitmap>(ReadPixels(id));
}

}  // namespace

// Run by FocusRing.ButtonsShowARingAtEveryScale at each scale, in a process of
// its own (a program is drawn at one scale for its whole run); on its own at 1x.
TEST(FocusRingAtScale, Buttons)
{
	const char* requested = getenv(kScaleVariable);
	const float scale = requested != nullptr ? strtof(requested, nullptr) : 1.0f;
	HeadlessApp<> app(HEADLESS_APP_SIGNATURE);
	UseHeadlessDisplay(1280, 800, scale);
	auto* window = new BWindow(BRect(100, 100, 399, 219), "Focus", B_TITLED_WINDOW, 0);
	auto* plain = new BButton(BRect(20, 20, 120, 44), "plain", "Plain", new BMessage('plai'));
	auto* chosen = new BButton(BRect(150, 20, 250, 50), "default", "Default",
		new BMessage('dflt'));
	window->AddChild(plain);
	window->AddChild(chosen);
	window->SetDefaultButton(chosen);
	window->Show();
	WindowInfo info;
	ASSERT_TRUE(FindWindow("Focus", &info));
	ASSERT_TRUE(WaitForIdle());
	window->Lock();
	const BRect bounds = window->Bounds();
	window->Unlock();
	const BRect plainRect = InWindow(plain);
	const BRect chosenRect = InWindow(chosen);

	std::unique_ptr<BBitmap> none = FocusAndRead(window, nullptr, info.id);
	ASSERT_NE(none, nullptr);
	// Proves the scale took effect: 300 units at 2x must give 600 pixels. Without this, a run that
	// stayed at 1x would pass as a test of 2x.
	ASSERT_EQ(static_cast<int32>(none->Bounds().Width()) + 1,
		static_cast<int32>(std::ceil((bounds.Width() + 1) * scale)))
		<< "not drawn at " << scale << "x";
	// The baseline: with no focus, neither button has the colour near its edges, so matches found
	// later come from the ring.
	EXPECT_TRUE(FocusPixels(*none, bounds, plainRect).None()) << FocusPixels(*none, bounds, plainRect);
	EXPECT_TRUE(FocusPixels(*none, bounds, chosenRect).None());

	std::unique_ptr<BBitmap> first = FocusAndRead(window, plain, info.id);
	ASSERT_NE(first, nullptr);
	EXPECT_TRUE(FocusPixels(*first, bounds, plainRect).All())
		<< "at " << scale << "x: " << FocusPixels(*first, bounds, plainRect);
	// The ring belongs to the focused button alone.
	EXPECT_TRUE(FocusPixels(*first, bounds, chosenRect).None());

	// The default button's own dark ring lies outside the focus ring.
	std::unique_ptr<BBitmap> second = FocusAndRead(window, chosen, info.id);
	ASSERT_NE(second, nullptr);
	// Looks 3 units deeper than usual, 7 in all or 14 pixels at 2x, to reach past the default
	// button's own ring to the focus ring within it.
	EXPECT_TRUE(FocusPixels(*second, bounds, chosenRect, 4 + 3).All())
		<< "at " << scale << "x: " << FocusPixels(*second, bounds, chosenRect, 4 + 3);
	EXPECT_TRUE(FocusPixels(*second, bounds, plainRect).None());

	// Quit needs the window locked and deletes it along with its buttons, so none of the pointers
	// may be used after this.
	window->Lock();
	window->Quit();
}

// Starts this same program once per scale, with a filter that names only FocusRingAtScale.Buttons,
// so the child never gets back to this test.
TEST(FocusRing, ButtonsShowARingAtEveryScale)
{
	char self[4096];
	// readlink does not terminate what it writes, so one byte is kept free for the null added
	// below.
	const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
	ASSERT_GT(length, 0);
	self[length] = '\0';
	for (float scale : {1.0f, 2.0f}) {
		// For 2.0f the command begins TAMSEL_TEST_FOCUS_SCALE=2, followed by the program's path,
		// quoted so that spaces in it survive the shell. Errors join the output so that both can
		// be reported.
		std::ostringstream command;
		command << kScaleVariable << '=' << scale << " '" << self
				<< "' --gtest_filter=FocusRingAtScale.Buttons 2>&1";
		std::string said;
		FILE* pipe = popen(command.str().c_str(), "r");
		ASSERT_NE(pipe, nullptr);
		char buffer[4096];
		// Read to the end before pclose, so the child can finish writing; its output is shown only
		// if it fails.
		while (size_t n = fread(buffer, 1, sizeof buffer, pipe))
			said.append(buffer, n);
		const int status = pclose(pipe);
		// Zero means the child exited normally with code 0; a failed check or a crash gives
		// something else.
		EXPECT_EQ(status, 0) << "at " << scale << "x:\n" << said;
	}
}

TEST(FocusRing, AnEmptyFileListShowsARingWhileItHasTheKeyboard)
{
	// The folder is created empty and set before the panel is shown, so the list has no rows when
	// its pixels are read.
	PanelFixture f(B_OPEN_PANEL);
	f.folder.Folder("empty");
	f.panel->SetPanelDirectory((f.folder.Path() + "/empty").c_str());
	f.Show();
	WindowInfo info;
	ASSERT_TRUE(FindWindow(f.panel->Window()->Title(), &info));
	BWindow* window = f.panel->Window();
	BView* list = window->FindView("_list_");
	ASSERT_NE(list, nullptr);
	window->Lock();
	const BRect bounds = window->Bounds();
	window->Unlock();
	const BRect listRect = InWindow(list);

	std::unique_ptr<BBitmap> focused = FocusAndRead(window, list, info.id);
	ASSERT_NE(focused, nullptr);
	EXPECT_TRUE(FocusPixels(*focused, bounds, listRect).All())
		<< FocusPixels(*focused, bounds, listRect);

	// Reading again without the focus shows that the ring is erased, and that the pixels matched
	// above were not part of the list's ordinary border.
	std::unique_ptr<BBitmap> unfocused = FocusAndRead(window, nullptr, info.id);
	ASSERT_NE(unfocused, nullptr);
	EXPECT_TRUE(FocusPixels(*unfocused, bounds, listRect).None())
		<< FocusPixels(*unfocused, bounds, listRect);
}
