// Keyboard focus and mouse delivery to views.
#include <gtest/gtest.h>

#include <testing/TestDisplay.h>
#include <interface/InterfaceDefs.h>
#include <interface/View.h>
#include <interface/Window.h>

#include <mutex>
#include <string>
#include <vector>

#include "HeadlessApp.h"

using namespace platform::test;

namespace {

// Drives a window of four views with synthetic keys and clicks and checks which view receives
// them. Each InputView writes what reaches it to one log shared by the whole file, and the tests
// call WaitForIdle before TakeLog so that the input has been handled by the time the log is read
// and emptied. SetUp builds a new window for each test and first drops entries left by the test
// before.
std::mutex sLogLock;
std::vector<std::string> sLog;

void Log(const std::string& entry)
{
	std::lock_guard<std::mutex> lock(sLogLock);
	sLog.push_back(entry);
}

std::vector<std::string> TakeLog()
{
	std::lock_guard<std::mutex> lock(sLogLock);
	std::vector<std::string> log;
	log.swap(sLog);
	return log;
}

class InputView : public BView {
public:
	InputView(BRect frame, const char* name, uint32 flags)
		: BView(frame, name, B_FOLLOW_NONE, B_WILL_DRAW | flags) {}
	void KeyDown(const char* bytes, int32 numBytes) override
	{
		// Tab goes to BView unlogged: the Tab test wants the focus to move and the log to stay
		// empty.
		if (bytes[0] == B_TAB) {
			BView::KeyDown(bytes, numBytes);
			return;
		}
		Log(std::string(Name()) + " key " + std::string(bytes, numBytes));
	}
	void MouseDown(BPoint where) override
	{
		Log(std::string(Name()) + " down " + std::to_string(int(where.x)) + ","
			+ std::to_string(int(where.y)));
	}
	void MouseUp(BPoint where) override
	{
		Log(std::string(Name()) + " up " + std::to_string(int(where.x)) + ","
			+ std::to_string(int(where.y)));
	}
};

class FocusTest : public ::testing::Test {
protected:
	void SetUp() override
	{
		TakeLog();
		fWindow = new BWindow(BRect(200, 100, 499, 299), "Focus", B_TITLED_WINDOW, 0);
		fA = new InputView(BRect(10, 10, 59, 39), "a", B_NAVIGABLE);
		fHidden = new InputView(BRect(70, 10, 119, 39), "hidden", B_NAVIGABLE);
		fPlain = new InputView(BRect(130, 10, 179, 39), "plain", 0);
		fC = new InputView(BRect(10, 60, 59, 89), "c", B_NAVIGABLE);
		fWindow->AddChild(fA);
		fWindow->AddChild(fHidden);
		fWindow->AddChild(fPlain);
		fWindow->AddChild(fC);
		// Navigable but hidden, and added between a and c, so a Tab walk that ignored visibility
		// would stop here.
		fHidden->Hide();
		fWindow->Show();
		ASSERT_TRUE(FindWindow("Focus", &fInfo));
		ASSERT_TRUE(WaitForIdle());
	}

	BView* Focus()
	{
		fWindow->Lock();
		BView* focus = fWindow->CurrentFocus();
		fWindow->Unlock();
		return focus;
	}

	HeadlessApp<> fApp{HEADLESS_APP_SIGNATURE};
	BWindow* fWindow = nullptr;
	BView* fA = nullptr;
	BView* fHidden = nullptr;
	BView* fPlain = nullptr;
	BView* fC = nullptr;
	WindowInfo fInfo;
};

}  // namespace

TEST_F(FocusTest, TabMovesBetweenVisibleNavigableViewsBothWays)
{
	EXPECT_EQ(Focus(), nullptr);
	// From no focus Tab reaches a, then c past hidden and plain, then wraps to a; Shift+Tab wraps
	// back to c, then a.
	const struct {
		uint32 modifiers;
		const char* expected;
	} steps[] = {
		{0, "a"}, {0, "c"}, {0, "a"}, {B_SHIFT_KEY, "c"}, {B_SHIFT_KEY, "a"},
	};
	for (const auto& step : steps) {
		PressKey(B_TAB, step.modifiers);
		ASSERT_TRUE(WaitForIdle());
		ASSERT_NE(Focus(), nullptr);
		EXPECT_STREQ(Focus()->Name(), step.expected);
	}
	EXPECT_TRUE(TakeLog().empty());
}

TEST_F(FocusTest, KeysGoToTheFocusViewOnlyOneCharacterAtATime)
{
	TypeText("x");   // nobody has the focus yet
	// Without this wait the x could still be queued when a gets the focus below, and would be
	// logged there.
	ASSERT_TRUE(WaitForIdle());
	ASSERT_TRUE(fWindow->Lock());
	fC->MakeFocus(true);
	EXPECT_TRUE(fC->IsFocus());
	fA->MakeFocus(true);
	EXPECT_FALSE(fC->IsFocus());
	fWindow->Unlock();
	// The second character is two UTF-8 bytes, which must arrive in a single KeyDown.
	TypeText("h\xc3\xa9");
	ASSERT_TRUE(WaitForIdle());
	EXPECT_EQ(TakeLog(), (std::vector<std::string>{"a key h", "a key \xc3\xa9"}));
}

TEST_F(FocusTest, MouseGoesToTheViewUnderItAndStaysWithItUntilRelease)
{
	BPoint origin = fInfo.frame.LeftTop();
	Click(origin + BPoint(15, 20));
	ASSERT_TRUE(WaitForIdle());
	EXPECT_EQ(TakeLog(), (std::vector<std::string>{"a down 5,10", "a up 5,10"}));
	// Pressed in c, released over a: c keeps the mouse.
	MouseDown(origin + BPoint(20, 70));
	MoveMouse(origin + BPoint(20, 20));
	MouseUp(origin + BPoint(20, 20));
	ASSERT_TRUE(WaitForIdle());
	// c starts at 10,60 in the window, so a release at 20,20 is 10,-40 to it.
	EXPECT_EQ(TakeLog(), (std::vector<std::string>{"c down 10,10", "c up 10,-40"}));
	// A hidden view takes no clicks; the one below it (the root) does.
	Click(origin + BPoint(80, 20));
	ASSERT_TRUE(WaitForIdle());
	EXPECT_TRUE(TakeLog().empty());
}
