// Text views and scroll bars in a window on the headless display, driven
// as a user drives them: clicks, keys, the wheel, and the pixels shown.
#include <gtest/gtest.h>

#include <app/AppDefs.h>
#include <interface/Bitmap.h>
#include <interface/InterfaceDefs.h>
#include <interface/ScrollBar.h>
#include <interface/ScrollView.h>
#include <interface/TextView.h>
#include <interface/Window.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "HeadlessApp.h"

using namespace platform::test;

namespace {

// Drives text views and scroll bars through a window and reads back their text, selection, scroll
// position or pixels. The helper owns one BWindow and takes its lock around reads of view state,
// so a test need not hold it. Views are added first; Show then starts the window and records the
// id that pixel reads need. From there a test turns view points into screen points, sends input to
// them, and waits for idle before it checks the result, because the window handles input on its
// own thread.
class Window {
public:
	explicit Window(const char* title) : fTitle(title)
	{
		fWindow = new BWindow(BRect(100, 100, 399, 319), title, B_TITLED_WINDOW, 0);
	}
	// Quit must be called with the window locked, and it deletes the BWindow, so there is neither
	// a delete nor an unlock after it.
	~Window()
	{
		fWindow->Lock();
		fWindow->Quit();
	}

	void Show()
	{
		fWindow->Show();
		WindowInfo info;
		// The window is found by its title, and the id kept from here is what ReadPixels takes.
		// Until then fId is -1, so Pixel and HasDarkPixel need Show first.
		EXPECT_TRUE(FindWindow(fTitle.c_str(), &info));
		fId = info.id;
		EXPECT_TRUE(WaitForIdle());
	}

	BTextView* AddEditable(BRect frame, const char* name)
	{
		// The text rect is in the view's own coordinates. A frame of (10, 10, 200, 60) gives (2,
		// 2, 188, 48), which is why the pixel test counts its lines from y = 2.
		BRect textRect = frame;
		textRect.OffsetTo(0, 0);
		textRect.InsetBy(2, 2);
		auto* view = new BTextView(frame, name, textRect, B_FOLLOW_NONE, B_WILL_DRAW);
		fWindow->AddChild(view);
		return view;
	}

	// The log of the text output window: below a 20-unit strip, with a
	// vertical bar, read-only.
	BTextView* AddLog()
	{
		const BRect bounds = fWindow->Bounds();
		// With bounds from 0 to 299 across and a bar 14 units wide, the text view ends at x = 285
		// and leaves 286 to 299 for the bar.
		const BRect frame(bounds.left, 20, bounds.right - B_V_SCROLL_BAR_WIDTH, bounds.bottom);
		BRect textRect = frame;
		textRect.OffsetTo(0, 0);
		auto* view = new BTextView(frame, "text_view", textRect, B_FOLLOW_ALL_SIDES,
			B_WILL_DRAW | B_PULSE_NEEDED);
		fWindow->AddChild(new BScrollView("scroll_view", view, B_FOLLOW_ALL_SIDES, 0, false, true,
			B_NO_BORDER));
		view->MakeSelectable(false);
		view->MakeEditable(false);
		return view;
	}

	// The point moves with the view's scrolling: in a log scrolled to y = 500, BPoint(5, 5) is far
	// above the part in sight. ScreenInSight serves that case.
	BPoint Screen(BView* view, BPoint local)
	{
		fWindow->Lock();
		const BPoint point = view->ConvertToScreen(local);
		fWindow->Unlock();
		return point;
	}

	// A point at an offset from the left-top of the part of the view in sight.
	BPoint ScreenInSight(BView* view, BPoint offset)
	{
		fWindow->Lock();
		const BPoint point = view->ConvertToScreen(view->Bounds().LeftTop() + offset);
		fWindow->Unlock();
		return point;
	}

	std::string TextOf(BTextView* view)
	{
		fWindow->Lock();
		// Text() points into the view's own buffer, so it is copied before the lock is released
		// and the window can change it.
		std::string text = view->Text();
		fWindow->Unlock();
		return text;
	}

	void Selection(BTextView* view, int32* start, int32* end)
	{
		fWindow->Lock();
		view->GetSelection(start, end);
		fWindow->Unlock();
	}

	float ScrollTop(BView* view)
	{
		fWindow->Lock();
		const float top = view->Bounds().top;
		fWindow->Unlock();
		return top;
	}

	// The colour of a window pixel, given in a view's coordinates.
	rgb_color Pixel(BView* view, BPoint local)
	{
		fWindow->Lock();
		const BPoint point = view->ConvertToScreen(local) - fWindow->Frame().LeftTop();
		fWindow->Unlock();
		std::unique_ptr<BBitmap> frame(ReadPixels(fId));
		if (!frame)
			return rgb_color{0, 0, 0, 0};
		const auto* bits = static_cast<const uint8*>(frame->Bits());
		const BRect bounds = frame->Bounds();
		// The bitmap may hold more pixels than the window has units: 600 pixels for 300 units give
		// a scale of 2, so x = 10.5 is read from column 21.
		const double scale = (bounds.Width() + 1) / (fWindow->Bounds().Width() + 1);
		const int x = static_cast<int>(point.x * scale);
		const int y = static_cast<int>(point.y * scale);
		// A pixel takes four bytes with blue first, so red is p[2].
		const uint8* p = bits + y * frame->BytesPerRow() + x * 4;
		return rgb_color{p[2], p[1], p[0], 255};
	}

	// Whether any pixel of a row of a view's rect is darker than the grey given.
	bool HasDarkPixel(BView* view, BRect local, uint8 below)
	{
		fWindow->Lock();
		const BRect rect = view->ConvertToScreen(local).OffsetByCopy(-fWindow->Frame().left,
			-fWindow->Frame().top);
		fWindow->Unlock();
		std::unique_ptr<BBitmap> frame(ReadPixels(fId));
		if (!frame)
			return false;
		const auto* bits = static_cast<const uint8*>(frame->Bits());
		const double scale = (frame->Bounds().Width() + 1) / (fWindow->Bounds().Width() + 1);
		// Both ends are included and the loops do not clip to the bitmap, so the rect must lie
		// inside the window.
		for (int y = static_cast<int>(rect.top * scale); y <= static_cast<int>(rect.bottom * scale); y++) {
			for (int x = static_cast<int>(rect.left * scale); x <= static_cast<int>(rect.right * scale); x++) {
				const uint8* p = bits + y * frame->BytesPerRow() + x * 4;
				// All three channels must be below the limit, so a strong colour such as pure red
				// does not count as dark.
				if (p[0] < below && p[1] < below && p[2] < below)
					return true;
			}
		}
		return false;
	}

	BWindow* Get() const { return fWindow; }

private:
	std::string fTitle;
	BWindow* fWindow;
	int32 fId = -1;
};

std::string LineText(int32 index)
{
	return "Index = " + std::to_string(index) + "  Length = 4096";
}

void FillLog(Window& window, BTextView* log, int32 lines)
{
	window.Get()->Lock();
	for (int32 i = 0; i < lines; i++) {
		// Insert works at the selection, so the caret goes to the end first. Scrolling before the
		// newline brings the line just written into view, not the empty one after it.
		log->Select(log->TextLength(), log->TextLength());
		log->Insert(LineText(i).c_str());
		log->ScrollToSelection();
		log->Insert("\n");
	}
	window.Get()->Unlock();
}

}  // namespace

TEST(TextViewWindow, TypingGoesIntoTheFocusedEditableViewOnly)
{
	// The application must exist before any window. Declared first, it is also destroyed last,
	// after the window has quit.
	HeadlessApp<> app(HEADLESS_APP_SIGNATURE);
	Window window("Typing");
	BTextView* editable = window.AddEditable(BRect(10, 10, 200, 60), "editable");
	BTextView* fixed = window.AddEditable(BRect(10, 80, 200, 130), "fixed");
	fixed->SetText("fixed");
	fixed->MakeEditable(false);
	window.Show();

	Click(window.Screen(editable, BPoint(50, 20)));
	TypeText("h\xc3\xa9llo");
	PressKey(B_BACKSPACE);
	PressKey(B_LEFT_ARROW);
	TypeText("L");
	ASSERT_TRUE(WaitForIdle());
	// Backspace removes the o, the left arrow steps back over the last l, and the L goes in before
	// it. The accented e is one character in two bytes.
	EXPECT_EQ(window.TextOf(editable), "h\xc3\xa9lLl");

	Click(window.Screen(fixed, BPoint(50, 20)));
	TypeText("xyz");
	PressKey(B_BACKSPACE);
	ASSERT_TRUE(WaitForIdle());
	EXPECT_EQ(window.TextOf(fixed), "fixed");
	EXPECT_EQ(window.TextOf(editable), "h\xc3\xa9lLl");
}

TEST(TextViewWindow, CopyAndPasteBetweenTwoViewsWithTheKeyboard)
{
	HeadlessApp<> app(HEADLESS_APP_SIGNATURE);
	Window window("Clipboard");
	BTextView* source = window.AddEditable(BRect(10, 10, 200, 60), "source");
	BTextView* target = window.AddEditable(BRect(10, 80, 200, 130), "target");
	BTextView* small = window.AddEditable(BRect(10, 150, 200, 200), "small");
	source->SetText("h\xc3\xa9llo world");
	small->SetMaxBytes(4);
	window.Show();

	Click(window.Screen(source, BPoint(50, 20)));
	PressKey('a', B_COMMAND_KEY);
	PressKey('c', B_COMMAND_KEY);
	Click(window.Screen(target, BPoint(50, 20)));
	PressKey('v', B_COMMAND_KEY);
	ASSERT_TRUE(WaitForIdle());
	EXPECT_EQ(window.TextOf(target), "h\xc3\xa9llo world");

	// Pasting stops before the character that would pass the limit.
	Click(window.Screen(small, BPoint(50, 20)));
	PressKey('v', B_COMMAND_KEY);
	ASSERT_TRUE(WaitForIdle());
	// The h takes one byte, the accented e two and the l one, which fills the four; the second l
	// would be the fifth.
	EXPECT_EQ(window.TextOf(small), "h\xc3\xa9l");

	// Cut takes the text out and puts it on the clipboard.
	Click(window.Screen(target, BPoint(50, 20)));
	PressKey('a', B_COMMAND_KEY);
	PressKey('x', B_COMMAND_KEY);
	ASSERT_TRUE(WaitForIdle());
	EXPECT_EQ(window.TextOf(target), "");
	PressKey('v', B_COMMAND_KEY);
	PressKey('v', B_COMMAND_KEY);
	ASSERT_TRUE(WaitForIdle());
	EXPECT_EQ(window.TextOf(target), "h\xc3\xa9llo worldh\xc3\xa9llo world");
}

TEST(TextViewWindow, MouseSelectsByDragAndWordsByDoubleClick)
{
	HeadlessApp<> app(HEADLESS_APP_SIGNATURE);
	Window window("Mouse");
	BTextView* view = window.AddEditable(BRect(10, 10, 290, 60), "view");
	view->SetText("alpha beta gamma");
	window.Show();

	window.Get()->Lock();
	// The word beta covers offsets 6 to 9, and 10 is the space after it, so a drag between these
	// points selects 6 to 10.
	const BPoint betaStart = view->PointAt(6);
	const BPoint betaEnd = view->PointAt(10);
	const float line = view->LineHeight();
	window.Get()->Unlock();
	Drag(window.Screen(view, BPoint(betaStart.x + 1, betaStart.y + line / 2)),
		window.Screen(view, BPoint(betaEnd.x + 1, betaEnd.y + line / 2)));
	ASSERT_TRUE(WaitForIdle());
	int32 start = -1;
	int32 end = -1;
	window.Selection(view, &start, &end);
	EXPECT_EQ(start, 6);
	EXPECT_EQ(end, 10);

	window.Get()->Lock();
	// Offset 13 is inside gamma, whose letters run from 11 to 15, so a double click there selects
	// 11 to 16.
	const BPoint inGamma = view->PointAt(13);
	window.Get()->Unlock();
	Click(window.Screen(view, BPoint(inGamma.x + 1, inGamma.y + line / 2)), 2);
	ASSERT_TRUE(WaitForIdle());
	window.Selection(view, &start, &end);
	EXPECT_EQ(start, 11);
	EXPECT_EQ(end, 16);
}

TEST(TextViewWindow, ALogThatIsNotSelectableIgnoresTheMouseAndKeys)
{
	HeadlessApp<> app(HEADLESS_APP_SIGNATURE);
	Window window("Read only");
	BTextView* log = window.AddLog();
	window.Show();
	FillLog(window, log, 3);
	const std::string before = window.TextOf(log);
	int32 start = -1;
	int32 end = -1;
	// FillLog moves the caret as it writes, so the selection is recorded here and not assumed to
	// be at 0.
	window.Selection(log, &start, &end);

	Drag(window.Screen(log, BPoint(5, 5)), window.Screen(log, BPoint(150, 30)));
	Click(window.Screen(log, BPoint(20, 5)), 2);
	PressKey('a', B_COMMAND_KEY);
	TypeText("typed");
	PressKey(B_BACKSPACE);
	ASSERT_TRUE(WaitForIdle());
	EXPECT_EQ(window.TextOf(log), before);
	int32 nowStart = -1;
	int32 nowEnd = -1;
	window.Selection(log, &nowStart, &nowEnd);
	EXPECT_EQ(nowStart, start);
	EXPECT_EQ(nowEnd, end);
}

TEST(TextViewWindow, TheBarsArrowTroughAndTheWheelScrollTheLog)
{
	HeadlessApp<> app(HEADLESS_APP_SIGNATURE);
	Window window("Scrolling");
	BTextView* log = window.AddLog();
	window.Show();
	FillLog(window, log, 100);
	window.Get()->Lock();
	BScrollBar* bar = log->ScrollBar(B_VERTICAL);
	ASSERT_NE(bar, nullptr);
	const float line = log->LineHeight();
	const BRect barBounds = bar->Bounds();
	// The 100 lines count as 101 with the empty one after the last newline. The last written line
	// has index 99, hence the 2.
	const float lastTextLine = (log->CountLines() - 2) * line;
	EXPECT_LE(log->Bounds().top, lastTextLine);   // the last line written is in view
	EXPECT_GE(log->Bounds().bottom, lastTextLine + line - 1);
	EXPECT_EQ(bar->Value(), log->Bounds().top);
	log->ScrollTo(0, 0);
	window.Get()->Unlock();
	ASSERT_TRUE(WaitForIdle());
	EXPECT_EQ(bar->Value(), 0);

	Click(window.Screen(bar, BPoint(7, barBounds.bottom - 4)));
	ASSERT_TRUE(WaitForIdle());
	EXPECT_EQ(window.ScrollTop(log), line);

	// With the log one line from its top the knob is near the top too, so this point hits the
	// trough below it and the log moves by a page.
	Click(window.Screen(bar, BPoint(7, barBounds.bottom - 30)));
	ASSERT_TRUE(WaitForIdle());
	EXPECT_GT(window.ScrollTop(log), 5 * line);
	const float paged = window.ScrollTop(log);

	Click(window.Screen(bar, BPoint(7, 4)));
	ASSERT_TRUE(WaitForIdle());
	EXPECT_EQ(window.ScrollTop(log), paged - line);

	// A wheel step is three lines, over the log or over its bar. If paged were 12 lines, the upper
	// arrow leaves 11, this step gives 14 and the step back over the bar gives 11.
	Wheel(window.ScreenInSight(log, BPoint(100, 50)), 1);
	ASSERT_TRUE(WaitForIdle());
	EXPECT_EQ(window.ScrollTop(log), paged + 2 * line);
	Wheel(window.Screen(bar, BPoint(7, 50)), -1);
	ASSERT_TRUE(WaitForIdle());
	EXPECT_EQ(window.ScrollTop(log), paged - line);
	window.Get()->Lock();
	EXPECT_EQ(bar->Value(), log->Bounds().top);
	window.Get()->Unlock();
}

TEST(TextViewWindow, ResizingTheWindowKeepsTheBarAlongTheLog)
{
	HeadlessApp<> app(HEADLESS_APP_SIGNATURE);
	Window window("Resize");
	BTextView* log = window.AddLog();
	window.Show();
	FillLog(window, log, 40);
	window.Get()->Lock();
	// The checks below run under the same lock as the resize, so the new layout must be in place
	// when ResizeTo returns.
	window.Get()->ResizeTo(399, 299);
	BScrollBar* bar = log->ScrollBar(B_VERTICAL);
	EXPECT_EQ(log->Frame().right + 1, bar->Frame().left);
	EXPECT_EQ(bar->Frame().right, 399);
	// The frame is in the scroll view's coordinates, which start 20 units down the window: 299 -
	// 20 = 279.
	EXPECT_EQ(log->Frame().bottom, 279);
	float max = 0;
	bar->GetRange(nullptr, &max);
	// The range is the text height less the height in sight, and 0 when the text fits. With lines
	// of 15 units, 41 of them in a view of 280 give 615 - 280 = 335.
	EXPECT_EQ(max, std::max(0.0f, std::ceil(log->CountLines() * log->LineHeight()
		- (log->Bounds().Height() + 1))));
	window.Get()->Unlock();
}

TEST(TextViewWindow, DrawsBlackTextOnWhiteAndTheSelectionOnlyWhenSelectable)
{
	HeadlessApp<> app(HEADLESS_APP_SIGNATURE);
	Window window("Pixels");
	BTextView* view = window.AddEditable(BRect(10, 10, 290, 100), "view");
	view->SetText("WWWWWWWW\n\nlast");
	window.Show();
	ASSERT_TRUE(WaitForIdle());
	window.Get()->Lock();
	const float line = view->LineHeight();
	const BPoint wEnd = view->PointAt(8);
	window.Get()->Unlock();

	const rgb_color white = ui_color(B_DOCUMENT_BACKGROUND_COLOR);
	EXPECT_EQ(window.Pixel(view, BPoint(200, 2 + line * 1.5f)), white);   // the empty line
	EXPECT_TRUE(window.HasDarkPixel(view, BRect(2, 2, wEnd.x, 2 + line - 1), 80));

	window.Get()->Lock();
	view->Select(0, 8);
	window.Get()->Unlock();
	ASSERT_TRUE(WaitForIdle());
	// This point is near the foot of the first line. It must be white again once selecting is off,
	// so its colour comes from the highlight and not from a W.
	const rgb_color highlighted = window.Pixel(view, BPoint(3, 2 + line - 2));
	EXPECT_NE(highlighted, white);

	window.Get()->Lock();
	view->MakeSelectable(false);
	window.Get()->Unlock();
	ASSERT_TRUE(WaitForIdle());
	EXPECT_EQ(window.Pixel(view, BPoint(3, 2 + line - 2)), white);

	// A focused editable view without pulses shows a steady caret.
	window.Get()->Lock();
	// A caret needs an empty selection. The view is still not selectable from the step before;
	// being editable and focused is enough.
	view->Select(view->TextLength(), view->TextLength());
	view->MakeFocus(true);
	const BPoint caret = view->PointAt(view->TextLength());
	window.Get()->Unlock();
	ASSERT_TRUE(WaitForIdle());
	EXPECT_TRUE(window.HasDarkPixel(view, BRect(caret.x - 1, caret.y + 1, caret.x + 1,
		caret.y + line - 2), 80));
}

TEST(TextViewWindow, EditingMessagesSelectCopyAndPaste)
{
	HeadlessApp<> app(HEADLESS_APP_SIGNATURE);
	Window window("Messages");
	BTextView* source = window.AddEditable(BRect(10, 10, 200, 60), "source");
	BTextView* target = window.AddEditable(BRect(10, 80, 200, 130), "target");
	source->SetText("by message");
	window.Show();
	// Messages are handled in the order posted and name their view, so no click is needed and one
	// wait covers all four.
	window.Get()->PostMessage(B_SELECT_ALL, source);
	window.Get()->PostMessage(B_COPY, source);
	window.Get()->PostMessage(B_PASTE, target);
	window.Get()->PostMessage(B_PASTE, target);
	ASSERT_TRUE(WaitForIdle());
	EXPECT_EQ(window.TextOf(target), "by messageby message");
	window.Get()->PostMessage(B_CUT, source);
	ASSERT_TRUE(WaitForIdle());
	EXPECT_EQ(window.TextOf(source), "");
	window.Get()->Lock();
	target->MakeEditable(false);
	window.Get()->Unlock();
	// The clipboard still holds the cut text, so an unchanged target shows that the read-only view
	// refused the paste.
	window.Get()->PostMessage(B_PASTE, target);
	ASSERT_TRUE(WaitForIdle());
	EXPECT_EQ(window.TextOf(target), "by messageby message");
}
