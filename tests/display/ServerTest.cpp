// The display server's rules: modal windows, the close box, quitting,
// showing and hiding, redraw pacing and screenshots.
#include <gtest/gtest.h>

#include <app/AppDefs.h>
#include <testing/TestDisplay.h>
#include <interface/InterfaceDefs.h>
#include <interface/View.h>
#include <interface/Window.h>

#include <atomic>
#include <cstdio>
#include <fstream>
#include <string>
#include <unistd.h>

#include "HeadlessApp.h"

using namespace platform::test;

namespace {

// Each counter tells what got through to the view, so a blocked window shows up as a count that
// stays at 0. They are atomic because the test body reads them while the window may be handling
// events.
class CountingView : public BView {
public:
	explicit CountingView(BRect frame)
		: BView(frame, "counter", B_FOLLOW_ALL_SIDES, B_WILL_DRAW | B_NAVIGABLE) {}
	void Draw(BRect) override { fDraws++; }
	void MouseDown(BPoint) override { fClicks++; }
	void KeyDown(const char*, int32) override { fKeys++; }
	std::atomic<int> fDraws{0};
	std::atomic<int> fClicks{0};
	std::atomic<int> fKeys{0};
};

// A plain pair that owns nothing. Once the window has quit, both pointers are dead, since a window
// takes its views with it.
struct TestWindow {
	BWindow* window;
	CountingView* view;
};

// The window is returned still hidden, so a test can choose when and in what order windows appear.
TestWindow MakeWindow(BRect frame, const char* title, window_feel feel, uint32 flags = 0)
{
	auto* window = new BWindow(frame, title,
		feel == B_NORMAL_WINDOW_FEEL ? B_TITLED_WINDOW_LOOK : B_MODAL_WINDOW_LOOK, feel, flags);
	auto* view = new CountingView(window->Bounds());
	window->AddChild(view);
	// The view already belongs to the window here, and a view in a window may only be changed with
	// that window locked.
	window->Lock();
	view->MakeFocus(true);
	window->Unlock();
	return {window, view};
}

// Far enough from the corner to land in the content of the windows used here: a window at (10, 10)
// is clicked at (30, 30).
BPoint Inside(const WindowInfo& info)
{
	return info.frame.LeftTop() + BPoint(20, 20);
}

}  // namespace

TEST(Server, ModalWindowBlocksTheOthersAndTakesTheKeyboard)
{
	HeadlessApp<> app(HEADLESS_APP_SIGNATURE);
	TestWindow main = MakeWindow(BRect(10, 10, 309, 209), "Main", B_NORMAL_WINDOW_FEEL);
	main.window->Show();
	WindowInfo mainInfo;
	ASSERT_TRUE(FindWindow("Main", &mainInfo));
	TestWindow modal = MakeWindow(BRect(400, 300, 599, 399), "Modal", B_MODAL_APP_WINDOW_FEEL);
	modal.window->Show();
	WindowInfo modalInfo;
	ASSERT_TRUE(FindWindow("Modal", &modalInfo));
	ASSERT_TRUE(WaitForIdle());

	// A click, a key and a request from the program are all tried before the checks, so one wait
	// covers the three ways Main could come forward.
	Click(Inside(mainInfo));
	PressKey('k');
	main.window->Activate();
	ASSERT_TRUE(WaitForIdle());
	EXPECT_EQ(main.view->fClicks.load(), 0);
	EXPECT_EQ(main.view->fKeys.load(), 0);
	// The key is not dropped: it goes to the modal window although the click just before it was on
	// Main.
	EXPECT_EQ(modal.view->fKeys.load(), 1);
	std::vector<WindowInfo> stack = Windows();
	// Stops the test before stack[0] is read from a list that is too short.
	ASSERT_GE(stack.size(), 2u);
	EXPECT_EQ(stack[0].title, "Modal");   // stays in front

	Click(Inside(modalInfo));
	ASSERT_TRUE(WaitForIdle());
	EXPECT_EQ(modal.view->fClicks.load(), 1);

	modal.window->Lock();
	modal.window->Quit();
	ASSERT_TRUE(WaitForWindowGone("Modal"));
	// Repeats the click and key from above. The counts going from 0 to 1 show that only the modal
	// window held them back.
	Click(Inside(mainInfo));
	PressKey('k');
	ASSERT_TRUE(WaitForIdle());
	EXPECT_EQ(main.view->fClicks.load(), 1);
	EXPECT_EQ(main.view->fKeys.load(), 1);
}

TEST(Server, CloseBoxQuitsAClosableWindowOnly)
{
	HeadlessApp<> app(HEADLESS_APP_SIGNATURE);
	MakeWindow(BRect(10, 10, 109, 109), "Fixed", B_NORMAL_WINDOW_FEEL, B_NOT_CLOSABLE).window->Show();
	MakeWindow(BRect(200, 10, 299, 109), "Closable", B_NORMAL_WINDOW_FEEL).window->Show();
	WindowInfo fixed, closable;
	ASSERT_TRUE(FindWindow("Fixed", &fixed));
	ASSERT_TRUE(FindWindow("Closable", &closable));
	// Fixed is asked first, so by the time Closable has gone and all is idle, its request has had
	// its chance to take effect.
	RequestClose(fixed.id);
	RequestClose(closable.id);
	ASSERT_TRUE(WaitForWindowGone("Closable"));
	ASSERT_TRUE(WaitForIdle());
	EXPECT_TRUE(FindWindow("Fixed", nullptr, 0));
}

// Calls are counted: two Show() calls need two Hide() calls. After the first Hide() one Show() is
// still outstanding and the window stays; the second takes it away, and a single Show() brings it
// back.
TEST(Server, ShowAndHideNest)
{
	HeadlessApp<> app(HEADLESS_APP_SIGNATURE);
	BWindow* window = MakeWindow(BRect(10, 10, 109, 109), "Nested", B_NORMAL_WINDOW_FEEL).window;
	window->Show();
	window->Show();
	ASSERT_TRUE(FindWindow("Nested", nullptr));
	window->Hide();
	// The wait gives a wrong hide time to reach the screen; without it the next check could pass
	// too early.
	ASSERT_TRUE(WaitForIdle());
	EXPECT_TRUE(FindWindow("Nested", nullptr, 0));
	EXPECT_FALSE(window->IsHidden());
	window->Hide();
	ASSERT_TRUE(WaitForWindowGone("Nested"));
	EXPECT_TRUE(window->IsHidden());
	window->Show();
	EXPECT_TRUE(FindWindow("Nested", nullptr));
}

TEST(Server, InvalidationsAreCoalescedIntoOneFrame)
{
	HeadlessApp<> app(HEADLESS_APP_SIGNATURE);
	TestWindow test = MakeWindow(BRect(10, 10, 109, 109), "Busy", B_NORMAL_WINDOW_FEEL);
	test.window->Show();
	ASSERT_TRUE(FindWindow("Busy", nullptr));
	ASSERT_TRUE(WaitForIdle());
	// The first drawing is over by now, so the difference taken below counts only what the loop
	// causes.
	int before = test.view->fDraws.load();
	ASSERT_GE(before, 1);
	// Holding the lock across the loop keeps the window from handling a redraw between two
	// requests.
	test.window->Lock();
	for (int i = 0; i < 1000; i++)
		test.view->Invalidate();
	test.window->Unlock();
	ASSERT_TRUE(WaitForIdle());
	EXPECT_GE(test.view->fDraws.load() - before, 1);
	// One or two draws are accepted for the 1000 requests; none would mean a lost update, and one
	// for each request would fail by far.
	EXPECT_LE(test.view->fDraws.load() - before, 2);
}

TEST(Server, ScreenshotsArePngFiles)
{
	HeadlessApp<> app(HEADLESS_APP_SIGNATURE);
	MakeWindow(BRect(10, 10, 109, 59), "Shot", B_NORMAL_WINDOW_FEEL).window->Show();
	WindowInfo info;
	ASSERT_TRUE(FindWindow("Shot", &info));
	ASSERT_TRUE(WaitForIdle());
	std::string dir = testing::TempDir();
	for (int32 id : {info.id, int32(-1)}) {
		// The id keeps the two files of a run apart, and the process id keeps runs that share the
		// directory apart.
		std::string path = dir + "/shot" + std::to_string(id) + "-" + std::to_string(getpid()) + ".png";
		ASSERT_EQ(SaveScreenshot(id, path.c_str()), B_OK);
		std::ifstream file(path, std::ios::binary);
		// Starts as zeros, so a missing or short file fails the comparison instead of leaving
		// stray bytes in it. A PNG file has one other byte before the letters, hence the + 1
		// below.
		char magic[8] = {};
		file.read(magic, 8);
		EXPECT_EQ(std::string(magic + 1, 3), "PNG");
		remove(path.c_str());
	}
	// An id that no window has must be reported as an error, and as a null result from
	// ReadPixels().
	EXPECT_NE(SaveScreenshot(9999, "/tmp/never.png"), B_OK);
	EXPECT_EQ(ReadPixels(9999), nullptr);
}
