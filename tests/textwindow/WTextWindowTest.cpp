// The log window on its own: its menu, its geometry, and the log's rules.
#include <textwindow/WTextWindow.h>

#include "HeadlessApp.h"

#include <app/AppDefs.h>
#include <app/Message.h>
#include <interface/Menu.h>
#include <interface/MenuBar.h>
#include <interface/MenuItem.h>
#include <interface/ScrollView.h>
#include <interface/TextView.h>

#include <gtest/gtest.h>

#include <atomic>
#include <string>

namespace {

// Tests the log window's starting menu and layout, how it adds and trims text, and how it reacts
// to resizing and quitting. LogWindow gives the tests read access to members of WTextWindow. The
// fixture shows one such window and locks it in SetUp, so test bodies can call the window and its
// views directly. Where the window's own thread has to act, the test releases the lock first.
class LogWindow : public WTextWindow {
public:
	LogWindow() : WTextWindow(BRect(50, 50, 350, 250), "Log", B_DOCUMENT_WINDOW, B_NOT_CLOSABLE) {}

	BTextView* Text() const { return fTextView; }
	BMenu* FileMenu() const { return fFileMenu; }
	BMenuBar* MenuBar() const { return fMenuBar; }
	int32 MaxLines() const { return fMaxLines; }
};

// Counts the quit requests that reach the application.
class CountingApp : public BApplication {
public:
	CountingApp() : BApplication(HEADLESS_APP_SIGNATURE) {}
	bool QuitRequested() override
	{
		fQuitRequests++;
		return BApplication::QuitRequested();
	}
	// Raised while the application handles a message and read from the test body, hence atomic.
	std::atomic<int32> fQuitRequests{0};
};

class WTextWindowTest : public ::testing::Test {
protected:
	void SetUp() override
	{
		fWindow = new LogWindow();
		fWindow->Show();
		// The wait comes before the lock, because the window cannot handle its messages while the
		// test holds it.
		platform::test::WaitForIdle();
		ASSERT_TRUE(fWindow->Lock());
	}
	void TearDown() override
	{
		// The pointer is null when a test has let the window delete itself. Otherwise the lock
		// from SetUp is released here, before fApp is destroyed.
		if (fWindow != nullptr && fWindow->IsLocked())
			fWindow->Unlock();
	}

	std::string Text() const { return fWindow->Text()->Text(); }
	int32 Lines() const { return fWindow->Text()->CountLines(); }
	int32 SelectionStart() const
	{
		int32 start = 0;
		int32 end = 0;
		fWindow->Text()->GetSelection(&start, &end);
		return start;
	}

	// Lines "L0" to "L<count - 1>" with no newline after the last.
	static std::string NumberedLines(int32 count)
	{
		std::string text;
		// A count of 3 gives L0, L1 and L2 with two newlines between them, so the log counts as
		// many lines as were asked for.
		for (int32 i = 0; i < count; i++)
			text += (i > 0 ? "\n" : "") + std::string("L") + std::to_string(i);
		return text;
	}

	HeadlessApp<CountingApp> fApp;
	LogWindow* fWindow = nullptr;
};

}  // namespace

TEST_F(WTextWindowTest, StartsWithQuitAloneAndAnEmptyReadOnlyLog)
{
	BMenu* menu = fWindow->FileMenu();
	ASSERT_EQ(menu->CountItems(), 1);
	BMenuItem* quit = menu->ItemAt(0);
	EXPECT_STREQ(quit->Label(), "Quit");
	ASSERT_NE(quit->Message(), nullptr);
	EXPECT_EQ(quit->Message()->what, static_cast<uint32>(B_QUIT_REQUESTED));
	EXPECT_TRUE(quit->Message()->IsEmpty());
	uint32 modifiers = 1;
	EXPECT_EQ(quit->Shortcut(&modifiers), 'Q');
	EXPECT_STREQ(menu->Name(), "File");
	EXPECT_EQ(fWindow->MenuBar()->ItemAt(0)->Submenu(), menu);

	EXPECT_EQ(fWindow->MaxLines(), 128);
	EXPECT_EQ(fWindow->Text()->TextLength(), 0);
	EXPECT_FALSE(fWindow->Text()->IsSelectable());
	EXPECT_FALSE(fWindow->Text()->IsEditable());
	EXPECT_STREQ(fWindow->Text()->Name(), "text_view");
	EXPECT_EQ(fWindow->ChildAt(0), fWindow->MenuBar());
	EXPECT_NE(dynamic_cast<BScrollView*>(fWindow->ChildAt(1)), nullptr);
	EXPECT_STREQ(fWindow->ChildAt(1)->Name(), "scroll_view");
}

TEST_F(WTextWindowTest, TheLogFillsTheWindowBelowTheMenuBarBesideTheScrollBar)
{
	BRect bounds = fWindow->Bounds();
	BRect bar = fWindow->MenuBar()->Bounds();
	BRect frame = fWindow->Text()->ConvertToParent(fWindow->Text()->Bounds());
	// The first conversion went from the text view to the scroll view; this one goes on to the
	// window.
	frame = fWindow->Text()->Parent()->ConvertToParent(frame);
	EXPECT_EQ(frame, BRect(bounds.left, bar.bottom + 1, bounds.right - 14, bounds.bottom));
	EXPECT_EQ(fWindow->Text()->TextRect(), BRect(0, 0, frame.Width(), frame.Height()));
}

TEST_F(WTextWindowTest, AppendAndNewLineAddAtTheEnd)
{
	fWindow->Append("abc");
	fWindow->NewLine();
	EXPECT_EQ(Text(), "abc\n");
	fWindow->SingleLine("abc");
	EXPECT_EQ(Text(), "abc\nabc\n");
	fWindow->Append("");
	EXPECT_EQ(Text(), "abc\nabc\n");
	EXPECT_EQ(SelectionStart(), fWindow->Text()->TextLength());
}

TEST_F(WTextWindowTest, ShowErrorPrintsTheCodeOnItsOwnLine)
{
	fWindow->ShowError(-5);
	EXPECT_EQ(Text(), "Error Code = -5\n");
	fWindow->ShowError(2147483647);
	EXPECT_EQ(Text(), "Error Code = -5\nError Code = 2147483647\n");
}

TEST_F(WTextWindowTest, ClearTextEmptiesTheLogAndKeepsItReadOnly)
{
	fWindow->SingleLine("something");
	fWindow->ClearText();
	EXPECT_EQ(Text(), "");
	EXPECT_FALSE(fWindow->Text()->IsSelectable());
	EXPECT_FALSE(fWindow->Text()->IsEditable());
	fWindow->SingleLine("after");
	EXPECT_EQ(Text(), "after\n");
}

// The limit is 128 lines and a quarter of it is 32. 128 lines stay whole, while 129 lose L0 to L31
// and keep 97. 200 keep 168, still over the limit, because one Append trims only once.
struct TrimCase {
	int32 lines;          // lines in one Append
	int32 expectedFirst;  // the number of the line the log then starts with
};

class WTextWindowTrimTest : public WTextWindowTest,
	public ::testing::WithParamInterface<TrimCase> {};

TEST_P(WTextWindowTrimTest, OneAppendTrimsAQuarterOnceWhenOverTheLimit)
{
	const TrimCase& trim = GetParam();
	fWindow->Append(NumberedLines(trim.lines).c_str());
	std::string expected = "L" + std::to_string(trim.expectedFirst) + "\n";
	EXPECT_EQ(Text().substr(0, expected.size()), expected);
	EXPECT_EQ(Lines(), trim.lines - trim.expectedFirst);
	EXPECT_EQ(SelectionStart(), fWindow->Text()->TextLength());
	// What follows still lands at the end.
	fWindow->Append("!");
	EXPECT_EQ(Text().back(), '!');
}

INSTANTIATE_TEST_SUITE_P(Limits, WTextWindowTrimTest, ::testing::Values(
	TrimCase{127, 0}, TrimCase{128, 0}, TrimCase{129, 32}, TrimCase{200, 32}),
	[](const ::testing::TestParamInfo<TrimCase>& info) {
		return "Lines" + std::to_string(info.param.lines);
	});

TEST_F(WTextWindowTest, LinesAddedOneByOneNeverPassTheLimitByMoreThanANewLine)
{
	for (int32 i = 0; i < 400; i++) {
		fWindow->SingleLine(("line " + std::to_string(i)).c_str());
		// When the log is full at 128 lines, a newline can still open an empty one after them, so
		// 129 is the highest count allowed.
		ASSERT_LE(Lines(), 129) << "after line " << i;
	}
	EXPECT_EQ(Text().substr(Text().size() - 9), "line 399\n");
}

TEST_F(WTextWindowTest, ShowErrorTrimsAfterItsNewLine)
{
	// 128 lines, then ShowError adds the 129th with its newline.
	fWindow->Append(NumberedLines(127).c_str());
	fWindow->NewLine();
	// The error text goes on the empty 128th line and its newline opens the 129th, so 32 lines are
	// dropped and L32 becomes the first.
	fWindow->ShowError(1);
	EXPECT_LE(Lines(), 128);
	// Searching backwards from position 0 can match only at the very start of the text.
	EXPECT_EQ(Text().rfind("L32\n", 0), 0u);
}

// The right edge is the width less 17, but not left of the left edge: 300 gives 283, 17 gives 0,
// and 16 gives 0 instead of -1.
struct ResizeCase {
	float width;
	float expectedRightFromLeft;
};

class WTextWindowResizeTest : public WTextWindowTest,
	public ::testing::WithParamInterface<ResizeCase> {};

TEST_P(WTextWindowResizeTest, TheTextRectFollowsTheWidthLessSeventeen)
{
	BRect before = fWindow->Text()->TextRect();
	// The hook is called directly, so the window keeps its size, and the height of 99 must leave
	// the bottom edge alone.
	fWindow->FrameResized(GetParam().width, 99);
	BRect after = fWindow->Text()->TextRect();
	EXPECT_EQ(after.left, before.left);
	EXPECT_EQ(after.top, before.top);
	EXPECT_EQ(after.bottom, before.bottom);
	EXPECT_EQ(after.right, before.left + GetParam().expectedRightFromLeft);
}

INSTANTIATE_TEST_SUITE_P(Widths, WTextWindowResizeTest, ::testing::Values(
	ResizeCase{300, 283}, ResizeCase{500, 483}, ResizeCase{17, 0}, ResizeCase{16, 0},
	ResizeCase{5, 0}, ResizeCase{0, 0}),
	[](const ::testing::TestParamInfo<ResizeCase>& info) {
		// The cast drops the decimals, because a test name may not contain the point that
		// to_string writes for a float.
		return "Width" + std::to_string(static_cast<int>(info.param.width));
	});

TEST_F(WTextWindowTest, ResizingTheWindowCallsTheHook)
{
	BRect before = fWindow->Text()->TextRect();
	fWindow->ResizeTo(400, 200);
	// The window's thread needs the lock to run FrameResized, so it is released for the wait and
	// taken again for the read.
	fWindow->Unlock();
	platform::test::WaitForIdle();
	ASSERT_TRUE(fWindow->Lock());
	EXPECT_EQ(fWindow->Text()->TextRect().right, before.left + 400 - 17);
}

TEST_F(WTextWindowTest, QuitPostsOneQuitRequestToTheApplication)
{
	// With the lock still held, the window could not handle the quit request posted next.
	fWindow->Unlock();
	fWindow->PostMessage(B_QUIT_REQUESTED);
	fWindow = nullptr;   // it deletes itself
	EXPECT_TRUE(platform::test::WaitForWindowGone("Log"));
	// The window may be gone before the application has handled the request it posted, so this
	// wait comes before the count is read.
	platform::test::WaitForIdle();
	fApp.Quit();
	// One from the window, none other: HeadlessApp's own request went to
	// an application that had already quit.
	EXPECT_EQ(fApp->fQuitRequests, 1);
}
