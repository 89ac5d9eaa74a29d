/*
 * Presses a BButton with synthetic mouse and key input on a headless display and checks which
 * messages come out. ButtonFixture shows the button in a real window and aims it at a MessageLog,
 * or leaves it without a target so that the window itself counts. Clicks, keys and messages are
 * handled on other threads than the test's, so WaitForIdle stands between the input and every
 * count that is checked. Counts add up over a test, as the log is never emptied. The last test
 * needs no fixture, as it only measures buttons outside a window.
 */
#include <gtest/gtest.h>

#include <interface/Button.h>
#include <interface/Font.h>

#include "ControlsTestSupport.h"
#include "HeadlessApp.h"

using namespace platform::test;

namespace {

constexpr uint32 kPressed = 'prsd';

// A window that keeps the messages sent to it, for buttons without a target.
class CountingWindow : public BWindow {
public:
	CountingWindow() : BWindow(BRect(100, 100, 399, 249), "Buttons", B_TITLED_WINDOW, 0) {}
	void MessageReceived(BMessage* message) override
	{
		if (message->what == kPressed)
			fReceived++;
		else
			BWindow::MessageReceived(message);
	}
	// Atomic because the window's thread adds to it while the test's thread reads it.
	std::atomic<int32> fReceived{0};
};

struct ButtonFixture {
	// Declared first, so the application exists before the looper and the window are made and goes
	// away only after the destructor has quit both.
	HeadlessApp<> app{HEADLESS_APP_SIGNATURE};
	MessageLog* log = new MessageLog;
	CountingWindow* window = new CountingWindow;
	BButton* button = nullptr;

	explicit ButtonFixture(bool targeted = true)
	{
		button = new BButton(BRect(20, 20, 120, 44), "press", "Press", new BMessage(kPressed));
		// Without this call the presses go to the window, where fReceived counts them.
		if (targeted)
			button->SetTarget(log->Messenger());
		window->AddChild(button);
		window->Show();
		WindowInfo info;
		EXPECT_TRUE(FindWindow("Buttons", &info));
		EXPECT_TRUE(WaitForIdle());
	}
	~ButtonFixture()
	{
		// Quit needs the lock and deletes the window with its button, so neither is deleted here.
		// The window goes before the log, which is the button's target.
		window->Lock();
		window->Quit();
		log->Stop();
	}
};

}  // namespace

TEST(Button, ClickSendsExactlyOneMessageToTheTarget)
{
	ButtonFixture f;
	ClickView(f.button);
	ASSERT_TRUE(WaitForIdle());
	EXPECT_EQ(f.log->Count(kPressed), 1);

	// Two more single clicks with no wait between them: neither may be lost or merged, so 1 + 2
	// makes 3.
	ClickView(f.button);
	ClickView(f.button);
	ASSERT_TRUE(WaitForIdle());
	EXPECT_EQ(f.log->Count(kPressed), 3);
	EXPECT_EQ(f.window->fReceived, 0);
}

TEST(Button, InvokeAddsWhenAndSource)
{
	ButtonFixture f;
	// Read before the click, so the time in the message cannot be earlier.
	const bigtime_t before = system_time();
	ClickView(f.button);
	ASSERT_TRUE(WaitForIdle());
	const std::vector<BMessage> messages = f.log->Messages();
	ASSERT_EQ(messages.size(), 1u);
	int64 when = 0;
	void* source = nullptr;
	ASSERT_EQ(messages[0].FindInt64("when", &when), B_OK);
	ASSERT_EQ(messages[0].FindPointer("source", &source), B_OK);
	EXPECT_GE(when, before);
	// A void pointer carries no type, so the cast to BControl picks the base whose address is
	// compared with the one sent.
	EXPECT_EQ(source, static_cast<void*>(static_cast<BControl*>(f.button)));
}

TEST(Button, DraggingOutBeforeReleaseCancelsThePress)
{
	ButtonFixture f;
	const BPoint inside = ScreenCenter(f.button);
	// The button's bounds are 100 by 24, so (200, 90) lies outside them. In the window that is
	// (220, 110), still within its 299 by 149.
	const BPoint outside = ScreenPoint(f.button, BPoint(200, 90));
	MouseDown(inside);
	MoveMouse(outside);
	MouseUp(outside);
	ASSERT_TRUE(WaitForIdle());
	EXPECT_EQ(f.log->Count(kPressed), 0);

	// Back inside before the release still counts as a press.
	MouseDown(inside);
	MoveMouse(outside);
	MoveMouse(inside);
	MouseUp(inside);
	ASSERT_TRUE(WaitForIdle());
	EXPECT_EQ(f.log->Count(kPressed), 1);
}

TEST(Button, SpaceAndEnterPressTheFocusedButton)
{
	ButtonFixture f;
	f.window->Lock();
	f.button->MakeFocus(true);
	f.window->Unlock();
	PressKey(B_SPACE);
	ASSERT_TRUE(WaitForIdle());
	EXPECT_EQ(f.log->Count(kPressed), 1);
	PressKey(B_ENTER);
	ASSERT_TRUE(WaitForIdle());
	EXPECT_EQ(f.log->Count(kPressed), 2);
	TypeText("x");
	ASSERT_TRUE(WaitForIdle());
	EXPECT_EQ(f.log->Count(kPressed), 2);
}

TEST(Button, DisabledButtonSendsNothing)
{
	ButtonFixture f;
	f.window->Lock();
	// Focus is asked for before disabling, so that the key as well as the click is tried on the
	// disabled button.
	f.button->MakeFocus(true);
	f.button->SetEnabled(false);
	f.window->Unlock();
	ClickView(f.button);
	PressKey(B_SPACE);
	ASSERT_TRUE(WaitForIdle());
	EXPECT_EQ(f.log->Count(kPressed), 0);

	f.window->Lock();
	f.button->SetEnabled(true);
	f.window->Unlock();
	// Exactly 1 also shows that the earlier click and key were dropped, not kept until the button
	// was enabled.
	ClickView(f.button);
	ASSERT_TRUE(WaitForIdle());
	EXPECT_EQ(f.log->Count(kPressed), 1);
}

TEST(Button, WithoutATargetTheWindowGetsTheMessage)
{
	ButtonFixture f(false);
	ClickView(f.button);
	ASSERT_TRUE(WaitForIdle());
	EXPECT_EQ(f.window->fReceived, 1);
}

TEST(Button, EnterPressesTheDefaultButtonOnce)
{
	ButtonFixture f;
	f.window->Lock();
	// The button is not given the focus here, so Enter has to reach it as the window's default
	// button.
	f.button->MakeDefault(true);
	EXPECT_EQ(f.window->DefaultButton(), f.button);
	f.window->Unlock();
	PressKey(B_ENTER);
	ASSERT_TRUE(WaitForIdle());
	EXPECT_EQ(f.log->Count(kPressed), 1);

	f.window->Lock();
	f.button->MakeDefault(false);
	EXPECT_EQ(f.window->DefaultButton(), nullptr);
	f.window->Unlock();
	PressKey(B_ENTER);
	ASSERT_TRUE(WaitForIdle());
	EXPECT_EQ(f.log->Count(kPressed), 1);
}

TEST(Button, PreferredSizeFollowsTheLabel)
{
	struct Case {
		const char* label;
	};
	const Case cases[] = {{"OK"}, {"Cancel"}, {"A much longer label than usual"}, {""}};
	for (const Case& c : cases) {
		BButton button(BRect(0, 0, 10, 10), "b", c.label, nullptr);
		float width = 0;
		float height = 0;
		button.GetPreferredSize(&width, &height);
		const float label = be_plain_font->StringWidth(c.label);
		// The width is the label plus 20 to 30, but at least 60. A label 100 wide allows 120 to
		// 130; one 15 wide allows 60 to 70, since 15 + 30 is below the upper floor of 70.
		EXPECT_GE(width, label + 20) << c.label;
		EXPECT_GE(width, 60) << c.label;
		EXPECT_LE(width, std::max(label + 30, 70.0f)) << c.label;
		EXPECT_GE(height, 20) << c.label;
		EXPECT_LE(height, 28) << c.label;

		button.ResizeToPreferred();
		EXPECT_FLOAT_EQ(button.Bounds().Width(), width) << c.label;
		EXPECT_FLOAT_EQ(button.Bounds().Height(), height) << c.label;

		// The default ring needs room of its own.
		button.MakeDefault(true);
		float defaultWidth = 0;
		float defaultHeight = 0;
		button.GetPreferredSize(&defaultWidth, &defaultHeight);
		EXPECT_GT(defaultWidth, width) << c.label;
		EXPECT_GT(defaultHeight, height) << c.label;
	}
}
