// Where the keyboard goes when windows come and go: the server's active
// window and the screen's keyboard window stay the same, and every window is
// told when it gains or loses the keyboard.
#include <gtest/gtest.h>

#include <testing/TestDisplay.h>
#include <interface/InterfaceDefs.h>
#include <interface/Menu.h>
#include <interface/MenuBar.h>
#include <interface/MenuItem.h>
#include <interface/View.h>
#include <interface/Window.h>

#include <atomic>

#include "HeadlessApp.h"

using namespace platform::test;

namespace {

// The counter is atomic because the view's handler raises it while the test body reads it, and the
// two may run on different threads.
class KeyView : public BView {
public:
	explicit KeyView(BRect frame)
		: BView(frame, "keys", B_FOLLOW_ALL_SIDES, B_WILL_DRAW | B_NAVIGABLE) {}
	void KeyDown(const char*, int32) override { fKeys++; }
	std::atomic<int> fKeys{0};
};

// Counts what it is told about the keyboard; last is 1 (active), 0 or -1 (never told).
class KeyWindow : public BWindow {
public:
	// Any feel but the normal one gets the modal look, so the caller chooses only the feel.
	KeyWindow(BRect frame, const char* title, window_feel feel)
		: BWindow(frame, title,
			  feel == B_NORMAL_WINDOW_FEEL ? B_TITLED_WINDOW_LOOK : B_MODAL_WINDOW_LOOK, feel, 0)
	{
		fView = new KeyView(Bounds());
		AddChild(fView);
		// The view gets the focus before the window is ever shown, so a key that reaches the
		// window goes to the view's KeyDown() without a click first.
		fView->MakeFocus(true);
	}
	void WindowActivated(bool active) override
	{
		(active ? fGained : fLost)++;
		// The totals alone can't tell which call came last, so the latest state is kept beside
		// them; -1 stays until the first call.
		fLast = active ? 1 : 0;
	}
	KeyView* fView;
	std::atomic<int> fGained{0};
	std::atomic<int> fLost{0};
	std::atomic<int> fLast{-1};
};

// The window is returned as a plain pointer. Quit() destroys a BWindow, so a test must not touch
// the pointer after calling it.
KeyWindow* ShowWindow(BRect frame, const char* title, window_feel feel = B_NORMAL_WINDOW_FEEL)
{
	auto* window = new KeyWindow(frame, title, feel);
	window->Show();
	return window;
}

// Gives -1 when no window has the title, which is also what KeyboardWindow() gives when no window
// has the keyboard.
int32 IdOf(const char* title)
{
	WindowInfo info;
	return FindWindow(title, &info) ? info.id : -1;
}

// The window holds the keyboard in every sense: the screen's, the server's,
// its own, and a key typed now reaches it.
void ExpectKeyboardWith(KeyWindow* window, const char* title)
{
	// A failed ASSERT here ends only this helper; the calling test goes on with its next line.
	ASSERT_TRUE(WaitForIdle());
	EXPECT_EQ(KeyboardWindow(), IdOf(title)) << title;
	EXPECT_TRUE(window->IsActive()) << title;
	EXPECT_EQ(window->fLast.load(), 1) << title;
	// A window can be checked more than once in a test, so the key is counted from the present
	// total and not from zero.
	const int before = window->fView->fKeys.load();
	PressKey('k');
	ASSERT_TRUE(WaitForIdle());
	EXPECT_EQ(window->fView->fKeys.load(), before + 1) << title;
}

}  // namespace

TEST(Keyboard, ShownWindowTakesItAndHandsItBackWhenHidden)
{
	HeadlessApp<> app(HEADLESS_APP_SIGNATURE);
	KeyWindow* main = ShowWindow(BRect(10, 10, 209, 209), "Main");
	ExpectKeyboardWith(main, "Main");
	KeyWindow* panel = ShowWindow(BRect(300, 10, 499, 209), "Panel");
	ExpectKeyboardWith(panel, "Panel");
	EXPECT_EQ(main->fLast.load(), 0);

	panel->Hide();
	// Waiting for the window to go comes first, so that the checks below look at the state after
	// the hide.
	ASSERT_TRUE(WaitForWindowGone("Panel"));
	ExpectKeyboardWith(main, "Main");
	EXPECT_EQ(panel->fLast.load(), 0);
	EXPECT_FALSE(panel->IsActive());

	panel->Show();
	ExpectKeyboardWith(panel, "Panel");
	// One gain for each Show(): the first made it 1, hiding took the keyboard away, and the second
	// made it 2. A repeated notice would give 3.
	EXPECT_EQ(panel->fGained.load(), 2);
}

TEST(Keyboard, ClosingWindowLeavesItToTheFrontmostOfTheRest)
{
	HeadlessApp<> app(HEADLESS_APP_SIGNATURE);
	KeyWindow* back = ShowWindow(BRect(10, 10, 109, 109), "Back");
	KeyWindow* middle = ShowWindow(BRect(150, 10, 249, 109), "Middle");
	KeyWindow* front = ShowWindow(BRect(300, 10, 399, 109), "Front");
	ExpectKeyboardWith(front, "Front");

	// Quit() must be called with the window locked. It also destroys the window, so from here on
	// only the other two pointers are used.
	front->Lock();
	front->Quit();
	ASSERT_TRUE(WaitForWindowGone("Front"));
	ExpectKeyboardWith(middle, "Middle");
	EXPECT_EQ(back->fGained.load(), 1);   // only when it was shown

	middle->Lock();
	middle->Quit();
	ASSERT_TRUE(WaitForWindowGone("Middle"));
	ExpectKeyboardWith(back, "Back");
}

TEST(Keyboard, ModalWindowKeepsItUntilItCloses)
{
	HeadlessApp<> app(HEADLESS_APP_SIGNATURE);
	KeyWindow* main = ShowWindow(BRect(10, 10, 309, 209), "Main");
	ShowWindow(BRect(400, 10, 499, 109), "Other");
	KeyWindow* modal = ShowWindow(BRect(100, 300, 299, 399), "Modal", B_MODAL_APP_WINDOW_FEEL);
	ExpectKeyboardWith(modal, "Modal");

	// Neither a click nor a request moves it to a window the modal one blocks.
	WindowInfo info;
	ASSERT_TRUE(FindWindow("Main", &info));
	// The three frames do not overlap, so this point, (30, 30) with Main at its requested place,
	// can hit no window but Main.
	Click(info.frame.LeftTop() + BPoint(20, 20));
	main->Activate();
	ExpectKeyboardWith(modal, "Modal");

	modal->Lock();
	modal->Quit();
	ASSERT_TRUE(WaitForWindowGone("Modal"));
	ASSERT_TRUE(WaitForIdle());
	// "Other" was shown after "Main" and is in front of it.
	EXPECT_EQ(KeyboardWindow(), IdOf("Other"));
	// The click and the Activate() made while Main was blocked are not kept for later: the modal
	// window's end gives Main nothing.
	EXPECT_FALSE(main->IsActive());

	// Main has not moved, so the frame found earlier still holds. The same click that was refused
	// before must now work.
	Click(info.frame.LeftTop() + BPoint(20, 20));
	ExpectKeyboardWith(main, "Main");
}

TEST(Keyboard, MenuPopupLeavesItWithItsWindow)
{
	HeadlessApp<> app(HEADLESS_APP_SIGNATURE);
	// Built by hand because ShowWindow() would show the window before the menu bar is in it.
	auto* window = new KeyWindow(BRect(10, 10, 309, 209), "Menus", B_NORMAL_WINDOW_FEEL);
	auto* bar = new BMenuBar(BRect(0, 0, 0, 0), "bar");
	auto* menu = new BMenu("File");
	menu->AddItem(new BMenuItem("Nothing", nullptr));
	bar->AddItem(menu);
	window->AddChild(bar);
	window->Show();
	ASSERT_TRUE(WaitForIdle());
	const int32 id = IdOf("Menus");

	PressFunctionKey(10);
	ASSERT_TRUE(WaitForIdle());
	WindowInfo popup;
	ASSERT_TRUE(FindPopup(&popup));
	// The popup is on screen at this point, yet the keyboard window must still be the one that
	// owns the menu.
	EXPECT_EQ(KeyboardWindow(), id);
	PressKey(B_ESCAPE);
	ASSERT_TRUE(WaitForIdle());
	EXPECT_FALSE(FindPopup(&popup));
	EXPECT_EQ(KeyboardWindow(), id);
	EXPECT_TRUE(window->IsActive());
	// Checks the whole run and not just its end: a loss followed by a quick gain would pass the
	// two checks above but leave a 1 here.
	EXPECT_EQ(window->fLost.load(), 0);
}

TEST(Keyboard, LastWindowHiddenLeavesNoActiveWindow)
{
	HeadlessApp<> app(HEADLESS_APP_SIGNATURE);
	KeyWindow* only = ShowWindow(BRect(10, 10, 109, 109), "Only");
	ExpectKeyboardWith(only, "Only");
	only->Hide();
	ASSERT_TRUE(WaitForWindowGone("Only"));
	ASSERT_TRUE(WaitForIdle());
	// With no shown window left there is nobody to hand the keyboard to, and -1 stands for that.
	EXPECT_EQ(KeyboardWindow(), -1);
	EXPECT_FALSE(only->IsActive());
	EXPECT_EQ(only->fLast.load(), 0);
	only->Show();
	ExpectKeyboardWith(only, "Only");
}

TEST(Keyboard, WindowAppearsAtTheFrameItWasMovedToBeforeShowing)
{
	HeadlessApp<> app(HEADLESS_APP_SIGNATURE);
	auto* window = new KeyWindow(BRect(0, 0, 199, 99), "Placed", B_NORMAL_WINDOW_FEEL);
	window->MoveTo(BPoint(500, 300));
	window->Show();
	WindowInfo info;
	ASSERT_TRUE(FindWindow("Placed", &info));
	// Moving keeps the size and the edges are inclusive: 500 + 199 = 699 and 300 + 99 = 399.
	EXPECT_EQ(info.frame, BRect(500, 300, 699, 399));
}
