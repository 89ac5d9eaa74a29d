/*
 * Drives alerts on the headless display with clicks and key presses, and checks the answer they
 * give, their layout and their effect on other windows. Go without an invoker blocks its caller,
 * so it runs in a helper thread or in a window's own thread while the test body plays the user.
 * Each test makes its HeadlessApp before any window. Input and checks are separated by waits for a
 * window to appear, for the display to fall idle or for the window to go, since the work happens
 * in other threads.
 */
#include <gtest/gtest.h>

#include <app/Application.h>
#include <app/Invoker.h>
#include <interface/Alert.h>
#include <interface/Button.h>
#include <interface/TextView.h>

#include <atomic>
#include <thread>

#include "ControlsTestSupport.h"
#include "HeadlessApp.h"

using namespace platform::test;

namespace {

constexpr uint32 kAnswer = 'answ';
constexpr uint32 kAsk = 'ask ';
constexpr uint32 kPressed = 'prsd';

// Only compares pointers and never follows the one given, so it can be asked about an alert that
// has already been deleted.
bool AppHasWindow(BWindow* window)
{
	for (int32 i = 0; i < be_app->CountWindows(); i++) {
		if (be_app->WindowAt(i) == window)
			return true;
	}
	return false;
}

// Asks the display rather than the application, so it complements AppHasWindow: a window may be
// gone from one list and still be in the other.
bool ScreenHasVisible(const char* title)
{
	for (const WindowInfo& info : Windows()) {
		if (info.title == title && info.visible)
			return true;
	}
	return false;
}

// Runs Go in a thread of its own, as a program's thread would.
struct GoThread {
	BAlert* alert;
	std::atomic<bool> returned{false};
	// -2 means no answer yet; it can't be mistaken for a button index.
	std::atomic<int32> result{-2};
	std::thread thread;

	explicit GoThread(BAlert* a) : alert(a)
	{
		// The result is stored before the flag, so whoever sees returned as true also finds the
		// answer. The thread holds this, so the object must stay in place until it is joined.
		thread = std::thread([this] {
			result = alert->Go();
			returned = true;
		});
	}
	// Covers a test that an ASSERT ends early: destroying a std::thread that is still joinable
	// would terminate the process.
	~GoThread()
	{
		if (thread.joinable())
			thread.join();
	}
	// To be called once, since joining a thread a second time throws. The destructor then finds
	// nothing left to join.
	int32 Join()
	{
		thread.join();
		return result;
	}
};

}  // namespace

TEST(Alert, GoBlocksUntilAButtonIsClickedAndTheAlertIsGone)
{
	HeadlessApp<> app(HEADLESS_APP_SIGNATURE);
	auto* alert = new BAlert("Question", "Keep the file?", "No", "Yes");
	GoThread go(alert);
	WindowInfo info;
	ASSERT_TRUE(FindWindow("Question", &info));
	ASSERT_TRUE(WaitForIdle());
	// Checked only after the display is idle, so that a Go that returned too early would have had
	// time to show it.
	EXPECT_FALSE(go.returned);
	EXPECT_EQ(info.look, B_MODAL_WINDOW_LOOK);
	EXPECT_EQ(info.feel, B_MODAL_APP_WINDOW_FEEL);

	ClickView(alert->ButtonAt(1));
	EXPECT_EQ(go.Join(), 1);
	EXPECT_FALSE(AppHasWindow(alert));
	EXPECT_FALSE(ScreenHasVisible("Question"));
}

TEST(Alert, KeysOfAThreeButtonAlert)
{
	struct Case {
		const char* name;
		uint32 key;
		int32 shortcutIndex;   // -1: none set
		char shortcut;
		int32 expected;
	};
	const Case cases[] = {
		{"Enter presses the rightmost", B_ENTER, -1, 0, 2},
		{"Escape presses the first", B_ESCAPE, -1, 0, 0},
		{"a letter shortcut", 'r', 1, 'r', 1},
		{"Escape moved to another button", B_ESCAPE, 2, B_ESCAPE, 2},
	};
	HeadlessApp<> app(HEADLESS_APP_SIGNATURE);
	for (const Case& c : cases) {
		auto* alert = new BAlert("Three", "Which one?", "Cancel", "Revert", "Save",
			B_WIDTH_AS_USUAL, B_WARNING_ALERT);
		if (c.shortcutIndex >= 0)
			alert->SetShortcut(c.shortcutIndex, c.shortcut);
		// The first of three buttons has Escape from the start. Giving Escape to button 2 takes it
		// away from button 0, which then has no shortcut; giving 'r' to button 1 leaves it alone.
		EXPECT_EQ(alert->Shortcut(0), c.shortcutIndex == 2 ? 0 : B_ESCAPE) << c.name;
		GoThread go(alert);
		WindowInfo info;
		ASSERT_TRUE(FindWindow("Three", &info)) << c.name;
		ASSERT_TRUE(WaitForIdle());
		PressKey(c.key);
		EXPECT_EQ(go.Join(), c.expected) << c.name;
		// The next round's alert has the same title, so this one must be gone before FindWindow
		// looks again.
		ASSERT_TRUE(WaitForWindowGone("Three"));
	}
}

TEST(Alert, AnUnassignedKeyDoesNothing)
{
	HeadlessApp<> app(HEADLESS_APP_SIGNATURE);
	auto* alert = new BAlert("Single", "Done.", "OK");
	GoThread go(alert);
	WindowInfo info;
	ASSERT_TRUE(FindWindow("Single", &info));
	PressKey('x');
	// With a single button, Escape is not assigned to it, so both keys must leave the alert up.
	// The Enter below then shows that it still answers.
	PressKey(B_ESCAPE);
	ASSERT_TRUE(WaitForIdle());
	EXPECT_FALSE(go.returned);
	PressKey(B_ENTER);
	EXPECT_EQ(go.Join(), 0);
}

TEST(Alert, GoWithAnInvokerReturnsAtOnceAndSendsWhich)
{
	HeadlessApp<> app(HEADLESS_APP_SIGNATURE);
	MessageLog* log = new MessageLog;
	auto* alert = new BAlert("Async", "Replace it?", "Cancel", "Replace");
	// B_OK only says that the alert was started; the button's index arrives later in the message,
	// as "which".
	EXPECT_EQ(alert->Go(new BInvoker(new BMessage(kAnswer), log->Messenger())), B_OK);
	WindowInfo info;
	ASSERT_TRUE(FindWindow("Async", &info));
	ClickView(alert->ButtonAt(0));
	ASSERT_TRUE(WaitForWindowGone("Async"));
	// The window can be gone before the log's thread has handled the answer, so the messages are
	// read only once all is idle.
	ASSERT_TRUE(WaitForIdle());
	const std::vector<BMessage> messages = log->Messages();
	ASSERT_EQ(messages.size(), 1u);
	EXPECT_EQ(messages[0].what, kAnswer);
	EXPECT_EQ(messages[0].FindInt32("which"), 0);
	log->Stop();
}

TEST(Alert, LayoutButtonsRightAlignedAndTextWrapped)
{
	HeadlessApp<> app(HEADLESS_APP_SIGNATURE);
	// 60 times 14 characters make 840, far more than one line of the alert holds, so the text must
	// wrap and the window grow taller.
	std::string words;
	for (int i = 0; i < 60; i++)
		words += "several words ";
	auto* shortAlert = new BAlert("Short", "One line.", "OK");
	auto* longAlert = new BAlert("Long", words.c_str(), "Cancel", "OK");

	EXPECT_GE(shortAlert->Bounds().Width(), 300);
	EXPECT_LE(shortAlert->Bounds().Width(), 330);
	EXPECT_GT(longAlert->Bounds().Height(), shortAlert->Bounds().Height() + 40);
	EXPECT_EQ(shortAlert->Flags() & (B_NOT_RESIZABLE | B_NOT_ZOOMABLE | B_NOT_CLOSABLE),
		static_cast<uint32>(B_NOT_RESIZABLE | B_NOT_ZOOMABLE | B_NOT_CLOSABLE));

	for (BAlert* alert : {shortAlert, longAlert}) {
		const BRect bounds = alert->Bounds();
		BButton* last = alert->ButtonAt(alert->CountButtons() - 1);
		EXPECT_TRUE(last->IsDefault());
		EXPECT_GE(last->Frame().right, bounds.right - 16);
		EXPECT_LE(last->Frame().right, bounds.right - 4);
		EXPECT_LE(last->Frame().bottom, bounds.bottom - 4);
		// Neighbouring buttons must not touch or overlap. With a single button the loop does not
		// run.
		for (int32 i = 0; i + 1 < alert->CountButtons(); i++)
			EXPECT_LT(alert->ButtonAt(i)->Frame().right, alert->ButtonAt(i + 1)->Frame().left);
		EXPECT_FALSE(alert->TextView()->IsEditable());
		EXPECT_FALSE(alert->TextView()->IsSelectable());
		EXPECT_LE(alert->TextView()->Frame().right, bounds.right);
		EXPECT_LT(alert->TextView()->Frame().bottom, last->Frame().top);
		EXPECT_EQ(alert->Look(), B_MODAL_WINDOW_LOOK);
		EXPECT_EQ(alert->Feel(), B_MODAL_APP_WINDOW_FEEL);
		// Go was never called on these alerts, so no button press will close them and the test has
		// to.
		alert->Quit();
	}
}

TEST(Alert, ButtonWidths)
{
	HeadlessApp<> app(HEADLESS_APP_SIGNATURE);
	// A default button's frame is 6 wider than that of a plain one with the same label, so that is
	// taken off before comparing: a default frame of 81 counts as 75.
	auto width = [](BAlert* alert, int32 i) {
		BButton* button = alert->ButtonAt(i);
		return button->Frame().Width() - (button->IsDefault() ? 6 : 0);
	};
	auto* usual = new BAlert("Usual", "t", "OK", "A rather long label", nullptr, B_WIDTH_AS_USUAL);
	auto* widest = new BAlert("Widest", "t", "OK", "A rather long label", nullptr, B_WIDTH_FROM_WIDEST);
	auto* label = new BAlert("Label", "t", "OK", "A rather long label", nullptr, B_WIDTH_FROM_LABEL);

	// Usual width has a minimum of 75, which the short "OK" shows by reaching it; width from the
	// label has no such minimum, so the same "OK" stays below 75 there.
	EXPECT_GE(width(usual, 0), 75);
	EXPECT_GT(width(usual, 1), width(usual, 0));
	EXPECT_FLOAT_EQ(width(widest, 0), width(widest, 1));
	EXPECT_LT(width(label, 0), 75);
	EXPECT_GT(width(label, 1), width(label, 0));
	for (BAlert* alert : {usual, widest, label})
		alert->Quit();
}

namespace {

// A window whose handler shows an alert, as a program's window does.
class AskingWindow : public BWindow {
public:
	AskingWindow() : BWindow(BRect(200, 200, 499, 399), "Asker", B_TITLED_WINDOW, 0)
	{
		fCanvas = new CountingView(Bounds());
		AddChild(fCanvas);
	}

	class CountingView : public BView {
	public:
		explicit CountingView(BRect frame) : BView(frame, "canvas", B_FOLLOW_ALL, B_WILL_DRAW) {}
		void Draw(BRect) override { fDraws++; }
		// Atomic because Draw counts in the window's thread while the test reads from its own.
		std::atomic<int32> fDraws{0};
	};

	// Go is called inside the handler, so the window's own message loop stands still until the
	// alert is answered; any redrawing meanwhile has to come from within Go.
	void MessageReceived(BMessage* message) override
	{
		if (message->what != kAsk) {
			BWindow::MessageReceived(message);
			return;
		}
		const int32 locks = CountLocks();
		fAnswer = (new BAlert("Asked", "Go on?", "Stop", "Go"))->Go();
		// Go has to give up the window's lock while it waits, so the lock must be back afterwards
		// at the same depth as before.
		fLocksKept = CountLocks() == locks && IsLocked();
		// Set last, so that a reader who sees it true finds the answer and the lock result already
		// stored.
		fAnswered = true;
	}

	CountingView* fCanvas;
	std::atomic<int32> fAnswer{-2};
	std::atomic<bool> fAnswered{false};
	std::atomic<bool> fLocksKept{false};
};

}  // namespace

TEST(Alert, TheCallingWindowKeepsRedrawingAndGetsItsLockBack)
{
	HeadlessApp<> app(HEADLESS_APP_SIGNATURE);
	auto* window = new AskingWindow;
	window->Show();
	WindowInfo info;
	ASSERT_TRUE(FindWindow("Asker", &info));
	// Copied now, because info is filled again with the alert's data below.
	const BRect over = info.frame;
	window->PostMessage(kAsk);
	ASSERT_TRUE(FindWindow("Asked", &info));
	ASSERT_TRUE(WaitForIdle());
	// Centred over the window that asked.
	EXPECT_NEAR((info.frame.left + info.frame.right) / 2, (over.left + over.right) / 2, 2);
	EXPECT_NEAR((info.frame.top + info.frame.bottom) / 2, (over.top + over.bottom) / 2, 2);

	// The waiting window is free to be locked, and what is invalidated is drawn.
	const int32 before = window->fCanvas->fDraws;
	// Works only if the waiting Go has let go of the window's lock; if it still held it, this call
	// would block.
	ASSERT_TRUE(window->Lock());
	window->fCanvas->Invalidate();
	window->Unlock();
	ASSERT_TRUE(WaitForIdle());
	EXPECT_GT(window->fCanvas->fDraws, before);
	// Shows that the redraw took place while the question was still open, not after it was
	// answered.
	EXPECT_FALSE(window->fAnswered);

	PressKey(B_ENTER);
	ASSERT_TRUE(WaitForWindowGone("Asked"));
	ASSERT_TRUE(WaitForIdle());
	EXPECT_TRUE(window->fAnswered);
	EXPECT_EQ(window->fAnswer, 1);
	EXPECT_TRUE(window->fLocksKept);
	// Quit has to be called with the window locked, and it deletes the window, so the pointer must
	// not be used afterwards.
	window->Lock();
	window->Quit();
}

TEST(Alert, OtherWindowsIgnoreClicksWhileItIsUp)
{
	HeadlessApp<> app(HEADLESS_APP_SIGNATURE);
	MessageLog* log = new MessageLog;
	auto* window = new BWindow(BRect(50, 50, 349, 249), "Behind", B_TITLED_WINDOW, 0);
	auto* button = new BButton(BRect(10, 10, 90, 34), "b", "Press", new BMessage(kPressed));
	button->SetTarget(log->Messenger());
	window->AddChild(button);
	window->Show();
	WindowInfo info;
	ASSERT_TRUE(FindWindow("Behind", &info));

	auto* alert = new BAlert("Modal", "Wait.", "OK");
	// The form with an invoker is used so that this thread stays free to click while the alert is
	// up.
	alert->Go(new BInvoker(new BMessage(kAnswer), log->Messenger()));
	ASSERT_TRUE(FindWindow("Modal", &info));
	ASSERT_TRUE(WaitForIdle());
	// The alert stands over the middle of the screen, away from the button.
	ClickView(button);
	ASSERT_TRUE(WaitForIdle());
	EXPECT_EQ(log->Count(kPressed), 0);

	PressKey(B_ENTER);
	ASSERT_TRUE(WaitForWindowGone("Modal"));
	ASSERT_TRUE(WaitForIdle());
	EXPECT_EQ(log->Count(kAnswer), 1);
	// The same click now gets through, which shows that the alert, not a missed position, stopped
	// the first one. A total of 1 also shows that the earlier click was dropped and not merely
	// held back.
	ClickView(button);
	ASSERT_TRUE(WaitForIdle());
	EXPECT_EQ(log->Count(kPressed), 1);
	window->Lock();
	window->Quit();
	log->Stop();
}
