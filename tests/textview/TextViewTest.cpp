// BTextView, BScrollView and BScrollBar used as the text log window uses
// them, without a window: the program counts lines right after inserting,
// before anything is shown.
#include <app/AppDefs.h>
#include <app/Message.h>
#include <interface/Font.h>
#include <interface/InterfaceDefs.h>
#include <interface/ScrollBar.h>
#include <interface/ScrollView.h>
#include <interface/TextView.h>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

namespace {

// CheckLength() cuts a quarter of this, 32 lines, once the count goes above it.
constexpr int32 kMaxLines = 128;

// The log of the text output window: a text view in a scroll view with a
// vertical bar, filling a 300 x 220 window below a 20-unit menu bar.
class Log {
public:
	Log()
	{
		const BRect window(0, 0, 299, 219);
		// Rects include their right and bottom edges. The bar covers 286 to 299, so the text view
		// ends at 285.
		const BRect frame(window.left, 20, window.right - B_V_SCROLL_BAR_WIDTH, window.bottom);
		BRect textRect = frame;
		// The text rect is in the view's own coordinates, so it is moved to the origin while
		// keeping the frame's size.
		textRect.OffsetTo(0, 0);
		fText = new BTextView(frame, "text_view", textRect, B_FOLLOW_ALL_SIDES,
			B_WILL_DRAW | B_PULSE_NEEDED);
		// The scroll view takes the text view as its child and deletes it with itself, which is
		// why fText is a plain pointer.
		fScroll = std::make_unique<BScrollView>("scroll_view", fText, B_FOLLOW_ALL_SIDES, 0,
			false, true, B_NO_BORDER);
		fText->MakeSelectable(false);
		fText->MakeEditable(false);
	}

	// The order matters: the insertion point goes to the end before the text is inserted, the trim
	// follows, and scrolling comes last so that it uses positions in the trimmed text.
	void Append(const char* text)
	{
		fText->Select(fText->TextLength(), fText->TextLength());
		fText->Insert(text);
		CheckLength();
		fText->ScrollToSelection();
	}
	// Inserts at the insertion point, which Append() has left at the end. The length is not
	// checked here, so the log can stand at 129 lines until the next Append().
	void NewLine() { fText->Insert("\n"); }
	void SingleLine(const char* text)
	{
		Append(text);
		NewLine();
	}
	// Makes one cut per call, however far the log is over the limit. The cut is by lines as
	// displayed, so it may begin inside a wrapped paragraph.
	void CheckLength()
	{
		if (fText->CountLines() <= kMaxLines)
			return;
		fText->Delete(0, fText->OffsetAt(kMaxLines / 4));
		// Puts the insertion point back at the end, where the following NewLine() expects it.
		fText->Select(fText->TextLength(), fText->TextLength());
	}
	// Turns selecting on for the clear and then restores the former setting, so a log that was not
	// selectable stays that way. Editing is not touched.
	void ClearText()
	{
		const bool selectable = fText->IsSelectable();
		fText->MakeSelectable(true);
		fText->SelectAll();
		fText->Clear();
		fText->MakeSelectable(selectable);
	}

	BTextView* Text() const { return fText; }
	BScrollView* Scroll() const { return fScroll.get(); }

private:
	// Not deleted here: it belongs to the scroll view and is valid for as long as that lives.
	BTextView* fText;
	std::unique_ptr<BScrollView> fScroll;
};

// The two blanks after the number keep lines apart in searches: the text for 3 is not the
// beginning of the text for 32.
std::string LineText(int32 index)
{
	return "Index = " + std::to_string(index) + "  Length = 4096";
}

int32 Length(const std::string& text)
{
	return static_cast<int32>(text.size());
}

// The view has no parent, so the caller must delete it or hand it to a scroll view. By default the
// text fills the whole view.
BTextView* MakeView(BRect textRect = BRect(0, 0, 199, 99))
{
	return new BTextView(BRect(0, 0, 199, 99), "text", textRect, B_FOLLOW_ALL_SIDES, B_WILL_DRAW);
}

}  // namespace

// ---- the log's sequences -------------------------------------------------------

TEST(TextLog, ScrollViewWrapsTheTextViewAndItsBar)
{
	Log log;
	// The scroll view keeps the text view's place in the window and grows to the right by the bar.
	// The text view's own frame then counts from the scroll view's corner, so its top goes from 20
	// to 0.
	EXPECT_EQ(log.Scroll()->Frame(), BRect(0, 20, 299, 219));
	EXPECT_EQ(log.Text()->Parent(), log.Scroll());
	EXPECT_EQ(log.Text()->Frame(), BRect(0, 0, 285, 199));
	BScrollBar* bar = log.Scroll()->ScrollBar(B_VERTICAL);
	ASSERT_NE(bar, nullptr);
	EXPECT_EQ(log.Scroll()->ScrollBar(B_HORIZONTAL), nullptr);
	EXPECT_EQ(bar->Frame(), BRect(286, 0, 299, 199));
	EXPECT_EQ(bar->Target(), log.Text());
	EXPECT_EQ(log.Text()->ScrollBar(B_VERTICAL), bar);
	EXPECT_EQ(bar->Orientation(), B_VERTICAL);
	EXPECT_EQ(log.Text()->ResizingMode(), static_cast<uint32>(B_FOLLOW_ALL_SIDES));
	EXPECT_EQ(log.Scroll()->ResizingMode(), static_cast<uint32>(B_FOLLOW_ALL_SIDES));
}

TEST(TextLog, AppendPutsTheTextAtTheEndOfAViewThatIsNotSelectable)
{
	Log log;
	log.Append("abc");
	log.NewLine();
	EXPECT_STREQ(log.Text()->Text(), "abc\n");
	log.SingleLine("def");
	EXPECT_STREQ(log.Text()->Text(), "abc\ndef\n");
	int32 start = -1;
	int32 end = -1;
	log.Text()->GetSelection(&start, &end);
	// Both ends are at 8, the length of "abc\ndef\n": an empty selection behind the last newline.
	EXPECT_EQ(start, 8);
	EXPECT_EQ(end, 8);
	log.Append("");
	EXPECT_STREQ(log.Text()->Text(), "abc\ndef\n");
	EXPECT_EQ(log.Text()->CountLines(), 3);
}

TEST(TextLog, InsertAtTheInsertionPointMovesItPastTheText)
{
	BTextView* view = MakeView();
	std::unique_ptr<BTextView> owner(view);
	view->SetText("hello world");
	view->Select(6, 11);
	// Insert() does not replace the selection but goes in front of it. Four bytes at offset 6 move
	// the selected "world" from 6-11 to 10-15.
	view->Insert("big ");
	EXPECT_STREQ(view->Text(), "hello big world");
	int32 start = -1;
	int32 end = -1;
	view->GetSelection(&start, &end);
	EXPECT_EQ(start, 10);   // the selection keeps to "world"
	EXPECT_EQ(end, 15);
	// An insertion at a given offset before the selection moves it as well, here by one.
	view->Insert(0, ">", 1);
	view->GetSelection(&start, &end);
	EXPECT_EQ(start, 11);
	EXPECT_EQ(end, 16);
}

TEST(TextLog, CountOf128LeavesTheLogAndOf129CutsTheFirst32Lines)
{
	Log log;
	// 127 lines with newlines count as 128, since the last newline opens an empty line. The next
	// text fills that line and adds none.
	for (int32 i = 0; i < 127; i++)
		log.SingleLine(LineText(i).c_str());
	log.Append(LineText(127).c_str());
	EXPECT_EQ(log.Text()->CountLines(), 128);   // nothing cut
	// Searching backwards from position 0 can match only there, so this asks whether the log
	// begins with the line.
	EXPECT_EQ(std::string(log.Text()->Text()).rfind(LineText(0), 0), 0u);
	log.NewLine();
	EXPECT_EQ(log.Text()->CountLines(), 129);   // a final newline ends in an empty line

	log.Append(LineText(128).c_str());
	EXPECT_EQ(std::string(log.Text()->Text()).rfind(LineText(32) + "\n", 0), 0u);
	EXPECT_EQ(log.Text()->CountLines(), 97);
	int32 start = -1;
	int32 end = -1;
	log.Text()->GetSelection(&start, &end);
	EXPECT_EQ(start, log.Text()->TextLength());
	EXPECT_EQ(end, log.Text()->TextLength());
	const std::string text = log.Text()->Text();
	EXPECT_EQ(text.substr(text.size() - LineText(128).size()), LineText(128));
}

TEST(TextLog, OneAppendOf200LinesCutsOnly32)
{
	Log log;
	std::string block;
	// 199 newlines make 200 lines. A single cut leaves 168, still above the limit, because the
	// check does not loop.
	for (int32 i = 0; i < 199; i++)
		block += LineText(i) + "\n";
	log.Append(block.c_str());
	EXPECT_EQ(log.Text()->CountLines(), 200 - 32);
	EXPECT_EQ(std::string(log.Text()->Text()).rfind(LineText(32) + "\n", 0), 0u);
}

TEST(TextLog, ClearTextEmptiesTheLogAndKeepsItReadOnly)
{
	Log log;
	for (int32 i = 0; i < 10; i++)
		log.SingleLine(LineText(i).c_str());
	log.ClearText();
	EXPECT_EQ(log.Text()->TextLength(), 0);
	EXPECT_STREQ(log.Text()->Text(), "");
	EXPECT_EQ(log.Text()->CountLines(), 1);
	EXPECT_FALSE(log.Text()->IsSelectable());
	EXPECT_FALSE(log.Text()->IsEditable());
	int32 start = -1;
	int32 end = -1;
	log.Text()->GetSelection(&start, &end);
	EXPECT_EQ(start, 0);
	EXPECT_EQ(end, 0);
	// A cleared log must take new text from offset 0.
	log.SingleLine("after");
	EXPECT_STREQ(log.Text()->Text(), "after\n");
}

TEST(TextLog, DeletingUpToLine32LeavesLine32First)
{
	Log log;
	std::string text;
	for (int32 i = 0; i < 60; i++)
		text += LineText(i) + "\n";
	log.Text()->SetText(text.c_str());
	const int32 cut = log.Text()->OffsetAt(32);
	EXPECT_EQ(cut, static_cast<int32>(text.find(LineText(32))));
	log.Text()->Delete(0, cut);
	EXPECT_EQ(std::string(log.Text()->Text()), text.substr(cut));
	// 60 newlines make 61 lines before the cut.
	EXPECT_EQ(log.Text()->CountLines(), 61 - 32);
	EXPECT_EQ(log.Text()->OffsetAt(0), 0);
	EXPECT_EQ(log.Text()->LineAt(0), 0);
}

TEST(TextLog, ScrollToSelectionKeepsTheLastLineInViewAndTheBarFollows)
{
	Log log;
	BScrollBar* bar = log.Scroll()->ScrollBar(B_VERTICAL);
	for (int32 i = 0; i < 100; i++)
		log.SingleLine(LineText(i).c_str());
	log.Append("last");
	BTextView* text = log.Text();
	const float lineHeight = text->LineHeight();
	const BRect bounds = text->Bounds();
	// The text rect starts at the view's top, so the last line's top is the number of lines above
	// it times the line height.
	const float lastTop = (text->CountLines() - 1) * lineHeight;
	EXPECT_GE(lastTop, bounds.top);
	// One less because the bottom edge is included in the rect.
	EXPECT_LE(lastTop + lineHeight - 1, bounds.bottom);
	EXPECT_GT(bounds.top, 0);
	EXPECT_EQ(bar->Value(), bounds.top);
	float min = -1;
	float max = -1;
	bar->GetRange(&min, &max);
	EXPECT_EQ(min, 0);
	// The range is the part of the text that does not fit. Height() is 199 for 200 visible units,
	// hence the added one, and a fraction is rounded up so that the end can be reached.
	EXPECT_EQ(max, std::ceil(text->CountLines() * lineHeight - (bounds.Height() + 1)));
	EXPECT_NEAR(bar->Proportion(), (bounds.Height() + 1) / (text->CountLines() * lineHeight), 1e-4);
	EXPECT_EQ(bar->Value(), max);   // the end of the log is at the bottom

	// The empty text fits the view, so the range shrinks to nothing and the view must return to
	// the top.
	log.ClearText();
	EXPECT_EQ(text->Bounds().top, 0);
	bar->GetRange(&min, &max);
	EXPECT_EQ(max, 0);
	EXPECT_EQ(bar->Value(), 0);
}

TEST(TextLog, SettingTheBarsValueScrollsTheText)
{
	Log log;
	for (int32 i = 0; i < 100; i++)
		log.SingleLine(LineText(i).c_str());
	BScrollBar* bar = log.Scroll()->ScrollBar(B_VERTICAL);
	// Bar and view drive each other: first the bar moves the view, with values held to the range,
	// and at the end scrolling the view moves the bar.
	bar->SetValue(42);
	EXPECT_EQ(log.Text()->Bounds().top, 42);
	bar->SetValue(-10);
	EXPECT_EQ(log.Text()->Bounds().top, 0);
	bar->SetValue(1e9f);
	float max = 0;
	// Either end of the range may be left out by passing null.
	bar->GetRange(nullptr, &max);
	EXPECT_EQ(log.Text()->Bounds().top, max);
	log.Text()->ScrollTo(0, 14);
	EXPECT_EQ(bar->Value(), 14);
}

TEST(TextLog, ResizedTextRectWrapsLinesAtTheNewWidth)
{
	Log log;
	const std::string longLine = "a long line of words that needs several rows in a narrow log window";
	log.SingleLine(longLine.c_str());
	const int32 wide = log.Text()->CountLines();
	BRect rect = log.Text()->TextRect();
	// The new right edge is 120 - 17 = 103 units from the left, far less than the long line needs.
	log.Text()->SetTextRect(BRect(rect.left, rect.top, rect.left + 120 - 17, rect.bottom));
	EXPECT_GT(log.Text()->CountLines(), wide);
	EXPECT_EQ(log.Text()->TextRect().right, rect.left + 103);
	// Wrapping to more lines must not change the rect that was set: the text may be taller than
	// its rect.
	EXPECT_EQ(log.Text()->TextRect().top, rect.top);
	EXPECT_EQ(log.Text()->TextRect().bottom, rect.bottom);
}

// ---- lines -------------------------------------------------------------------------

TEST(TextView, LinesFollowEditsAtBothEnds)
{
	std::unique_ptr<BTextView> view(MakeView());
	EXPECT_EQ(view->CountLines(), 1);
	EXPECT_EQ(view->OffsetAt(0), 0);
	// An empty view has one line, and a line index past it gives the end of the text, which is
	// also 0.
	EXPECT_EQ(view->OffsetAt(5), 0);
	std::string model;
	for (int32 i = 0; i < 50; i++) {
		const std::string line = "line " + std::to_string(i) + "\n";
		view->Insert(view->TextLength(), line.data(), Length(line));
		model += line;
	}
	EXPECT_EQ(view->CountLines(), 51);
	EXPECT_EQ(view->OffsetAt(10), static_cast<int32>(model.find("line 10")));
	EXPECT_EQ(view->OffsetAt(51), view->TextLength());
	EXPECT_EQ(view->OffsetAt(1000), view->TextLength());
	// The end of the text is on the empty line behind the last newline, index 50.
	EXPECT_EQ(view->LineAt(view->TextLength()), 50);

	view->Insert(0, "first\n", 6);
	EXPECT_EQ(view->CountLines(), 52);
	EXPECT_EQ(view->OffsetAt(1), 6);
	EXPECT_EQ(view->LineAt(6), 1);
	EXPECT_EQ(view->LineAt(5), 0);

	view->Delete(0, view->OffsetAt(3));
	EXPECT_EQ(std::string(view->Text()).rfind("line 2\n", 0), 0u);
	EXPECT_EQ(view->CountLines(), 49);
	view->Delete(view->OffsetAt(47), view->TextLength());
	EXPECT_EQ(view->CountLines(), 48);
	EXPECT_EQ(std::string(view->Text()).substr(view->TextLength() - 8), "line 48\n");
	EXPECT_EQ(view->OffsetAt(47), view->TextLength());
}

TEST(TextView, WrapsAtANarrowTextRectAndNotWithoutWordWrap)
{
	std::unique_ptr<BTextView> view(MakeView(BRect(0, 0, 60, 99)));
	const char* text = "one two three four five six seven";
	view->SetText(text);
	EXPECT_TRUE(view->DoesWordWrap());
	const int32 wrapped = view->CountLines();
	EXPECT_GT(wrapped, 2);
	// A wrapped line begins after a blank, which stays on the line above.
	for (int32 line = 1; line < wrapped; line++)
		EXPECT_EQ(text[view->OffsetAt(line) - 1], ' ');
	view->SetWordWrap(false);
	EXPECT_EQ(view->CountLines(), 1);
	view->SetWordWrap(true);
	// Turning wrapping back on must use the text rect's width again and give the same count.
	EXPECT_EQ(view->CountLines(), wrapped);
	view->SetTextRect(BRect(0, 0, 2000, 99));
	EXPECT_EQ(view->CountLines(), 1);
}

TEST(TextView, BreaksALongWordAndNeverSplitsACharacter)
{
	std::unique_ptr<BTextView> view(MakeView(BRect(0, 0, 30, 99)));
	std::string text;
	for (int i = 0; i < 30; i++)
		text += "\xe6\x97\xa5";
	view->SetText(text.c_str());
	ASSERT_GT(view->CountLines(), 3);
	// Each character has three bytes, so a line start that is not a multiple of three would cut
	// one in two.
	for (int32 line = 0; line < view->CountLines(); line++)
		EXPECT_EQ(view->OffsetAt(line) % 3, 0) << "line " << line;
}

TEST(TextView, PointsAndOffsetsMatch)
{
	std::unique_ptr<BTextView> view(MakeView(BRect(4, 2, 195, 95)));
	view->SetText("first line\nsecond line\nthird");
	float height = 0;
	const BPoint second = view->PointAt(view->OffsetAt(1), &height);
	EXPECT_EQ(second.x, 4);
	EXPECT_EQ(second.y, 2 + height);
	EXPECT_EQ(height, view->LineHeight());
	EXPECT_EQ(view->TextHeight(0, 2), 3 * height);
	// A last line past the end is limited to the lines there are.
	EXPECT_EQ(view->TextHeight(0, 99), 3 * height);
	// The second line starts at 11, so offset 15 is its fifth character. The point is taken half a
	// unit in and at mid-height, to stay clear of the edges.
	const BPoint inside = view->PointAt(15);
	EXPECT_EQ(view->OffsetAt(BPoint(inside.x + 0.5f, inside.y + height / 2)), 15);
	EXPECT_EQ(view->OffsetAt(BPoint(1000, 2 + height / 2)), 10);   // end of the first line
	// Below the text the last line is hit, and x 0 is left of it, so the result is the start of
	// "third", five bytes before the end.
	EXPECT_EQ(view->OffsetAt(BPoint(0, 1000)), view->TextLength() - 5);
	EXPECT_EQ(view->OffsetAt(BPoint(0, -50)), 0);
}

TEST(TextView, FontAndAlignmentMoveTheText)
{
	std::unique_ptr<BTextView> view(MakeView(BRect(0, 0, 150, 99)));
	view->SetText("some words to wrap in the view");
	const float plainHeight = view->LineHeight();
	const int32 plainLines = view->CountLines();
	BFont big;
	big.SetSize(24);
	view->SetFontAndColor(&big);
	// The line height must follow the font, and wider characters must also break the text again,
	// not just draw larger.
	EXPECT_GT(view->LineHeight(), plainHeight * 1.7f);
	EXPECT_GT(view->CountLines(), plainLines);

	view->SetFontAndColor(be_plain_font);
	view->SetText("short");
	EXPECT_EQ(view->PointAt(0).x, 0);
	view->SetAlignment(B_ALIGN_RIGHT);
	EXPECT_EQ(view->Alignment(), B_ALIGN_RIGHT);
	const float right = view->PointAt(0).x;
	EXPECT_GT(right, 100);
	// Offset 5 is the end of "short", which right alignment puts at the text rect's right edge.
	EXPECT_NEAR(view->PointAt(5).x, 150, 1);
	view->SetAlignment(B_ALIGN_CENTER);
	// Right alignment moves the text by all the free width and centring by half of it: with 120
	// units free, the text starts at 120 and then at 60.
	EXPECT_NEAR(view->PointAt(0).x, right / 2, 1);
	// Hit testing must take off the same shift that PointAt() adds.
	EXPECT_EQ(view->OffsetAt(BPoint(view->PointAt(2).x + 0.5f, 5)), 2);
}

TEST(TextView, TextAccessorsClampAndCopy)
{
	std::unique_ptr<BTextView> view(MakeView());
	view->SetText("abcdef", 4);
	EXPECT_STREQ(view->Text(), "abcd");
	char buffer[8];
	// Ten bytes are asked for but three are left after offset 1. Those and the terminator fit the
	// eight-byte buffer.
	view->GetText(1, 10, buffer);
	EXPECT_STREQ(buffer, "bcd");
	EXPECT_EQ(view->ByteAt(2), 'c');
	EXPECT_EQ(view->ByteAt(99), '\0');
	// Selections are limited to the text, and ends given in reverse are put in order, so 3, 1
	// becomes 1 to 3.
	view->Select(-5, 99);
	int32 start = -1;
	int32 end = -1;
	view->GetSelection(&start, &end);
	EXPECT_EQ(start, 0);
	EXPECT_EQ(end, 4);
	view->Select(3, 1);
	view->GetSelection(&start, &end);
	EXPECT_EQ(start, 1);
	EXPECT_EQ(end, 3);
	// Without arguments the selection goes, here "bc".
	view->Delete();
	EXPECT_STREQ(view->Text(), "ad");
	view->Delete(5, -3);   // reversed: nothing to delete
	EXPECT_STREQ(view->Text(), "ad");
	view->Delete(-3, 5);   // out of range: clamped to the whole text
	EXPECT_STREQ(view->Text(), "");
	// Null is accepted and stands for no text.
	view->Insert(nullptr);
	view->SetText(nullptr);
	EXPECT_EQ(view->TextLength(), 0);
}

TEST(TextView, SelectMovesTheInsertionPointEvenWhenNotSelectable)
{
	std::unique_ptr<BTextView> view(MakeView());
	view->SetText("0123456789");
	view->MakeSelectable(false);
	view->Select(4, 4);
	view->Insert("x");
	EXPECT_STREQ(view->Text(), "0123x456789");
	// Selecting by the program works although the view is not selectable. The range has grown to
	// 11 with the inserted byte.
	view->SelectAll();
	int32 start = -1;
	int32 end = -1;
	view->GetSelection(&start, &end);
	EXPECT_EQ(start, 0);
	EXPECT_EQ(end, 11);
}

// ---- typing ------------------------------------------------------------------------

TEST(TextView, TypingIntoANonEditableViewChangesNothing)
{
	std::unique_ptr<BTextView> view(MakeView());
	view->SetText("fixed");
	// This stops keys only. Insert() still works on such a view, and the log depends on that.
	view->MakeEditable(false);
	view->Select(5, 5);
	view->KeyDown("a", 1);
	view->KeyDown("\x08", 1);
	const char del[] = {B_DELETE, 0};
	view->KeyDown(del, 1);
	EXPECT_STREQ(view->Text(), "fixed");
}

TEST(TextView, TypingReplacesTheSelectionAndBackspaceTakesWholeCharacters)
{
	std::unique_ptr<BTextView> view(MakeView());
	view->SetText("hello");
	view->Select(1, 4);
	// The two bytes replace "ell" and leave the insertion point at 3. Backspace must then take
	// both of them, not just the last.
	view->KeyDown("\xc3\xa9", 2);
	EXPECT_STREQ(view->Text(), "h\xc3\xa9o");
	const char backspace[] = {B_BACKSPACE, 0};
	view->KeyDown(backspace, 1);
	EXPECT_STREQ(view->Text(), "ho");
	view->Select(1, 1);
	view->KeyDown("\xf0\x9f\x98\x80", 4);
	// Typing moved the insertion point behind the four-byte character, so it is set back in front
	// for the delete key to take it forwards.
	view->Select(1, 1);
	const char del[] = {B_DELETE, 0};
	view->KeyDown(del, 1);
	EXPECT_STREQ(view->Text(), "ho");
}

TEST(TextView, ArrowsMoveByCharactersAndShiftDoesNotSplitThem)
{
	std::unique_ptr<BTextView> view(MakeView());
	view->SetText("a\xc3\xa9z\nsecond");
	view->Select(0, 0);
	const char right[] = {B_RIGHT_ARROW, 0};
	const char end[] = {B_END, 0};
	const char down[] = {B_DOWN_ARROW, 0};
	const char home[] = {B_HOME, 0};
	int32 start = -1;
	int32 stop = -1;
	// The first step goes from 0 to 1 and the second over both bytes of the accented letter to 3.
	view->KeyDown(right, 1);
	view->KeyDown(right, 1);
	view->GetSelection(&start, &stop);
	EXPECT_EQ(start, 3);
	// The end of the line is before its newline, at 4. Offset 5 would already be on the next line.
	view->KeyDown(end, 1);
	view->GetSelection(&start, &stop);
	EXPECT_EQ(start, 4);
	view->KeyDown(down, 1);
	view->GetSelection(&start, &stop);
	// Only the line is checked, since the column reached depends on the widths of the characters.
	EXPECT_EQ(view->LineAt(start), 1);
	view->KeyDown(home, 1);
	view->GetSelection(&start, &stop);
	EXPECT_EQ(start, 5);
}

TEST(TextView, MaxBytesStopsTypingAtAWholeCharacterButNotTheProgram)
{
	std::unique_ptr<BTextView> view(MakeView());
	view->SetMaxBytes(5);
	EXPECT_EQ(view->MaxBytes(), 5);
	view->KeyDown("abcd", 4);
	view->KeyDown("\xc3\xa9", 2);   // two bytes where one is left: refused whole
	EXPECT_STREQ(view->Text(), "abcd");
	view->KeyDown("e", 1);
	EXPECT_STREQ(view->Text(), "abcde");
	view->KeyDown("f", 1);
	EXPECT_STREQ(view->Text(), "abcde");
	// The selected bytes count as free: 5 - 2 are kept, which leaves room for two. The three-byte
	// character is refused and the selection stays, so the two-byte one can still replace it.
	view->Select(0, 2);
	view->KeyDown("\xe6\x97\xa5", 3);   // replacing two bytes leaves room for two
	EXPECT_STREQ(view->Text(), "abcde");
	view->KeyDown("\xc3\xa9", 2);
	EXPECT_STREQ(view->Text(), "\xc3\xa9" "cde");

	// The limit holds for keys alone: 22 bytes set by the program and 9 inserted give 31.
	view->SetText("longer than five bytes");
	EXPECT_STREQ(view->Text(), "longer than five bytes");
	view->Insert(" and more");
	EXPECT_EQ(view->TextLength(), 31);
}

// ---- the scroll bar on its own --------------------------------------------------------

TEST(ScrollBar, ValueIsClampedAndActsOnlyOnChange)
{
	// Counts the calls and passes each on to the base class, so the bar behaves as usual. It has
	// no target, which leaves the value as the only thing to observe.
	class CountingBar : public BScrollBar {
	public:
		CountingBar() : BScrollBar(BRect(0, 0, 13, 199), "bar", nullptr, 0, 100, B_VERTICAL) {}
		void ValueChanged(float value) override
		{
			fCalls++;
			BScrollBar::ValueChanged(value);
		}
		int fCalls = 0;
	};
	CountingBar bar;
	bar.SetValue(50);
	bar.SetValue(50);
	// Setting the value it already has must not call ValueChanged() again.
	EXPECT_EQ(bar.fCalls, 1);
	bar.SetValue(500);
	EXPECT_EQ(bar.Value(), 100);
	bar.SetValue(-3);
	EXPECT_EQ(bar.Value(), 0);
	bar.SetValue(80);
	bar.SetRange(0, 40);   // shrinking the range pulls the value in
	EXPECT_EQ(bar.Value(), 40);
	// A maximum below the minimum is raised to it. The range becomes 10 to 10, and the value of 40
	// is pulled down with it.
	bar.SetRange(10, 5);
	float min = 0;
	float max = 0;
	bar.GetRange(&min, &max);
	EXPECT_EQ(min, 10);
	EXPECT_EQ(max, 10);
	EXPECT_EQ(bar.Value(), 10);
	// The proportion is a share of the whole, so it is held to 1.
	bar.SetProportion(3);
	EXPECT_EQ(bar.Proportion(), 1);
	bar.SetSteps(7, 70);
	float small = 0;
	float large = 0;
	bar.GetSteps(&small, &large);
	EXPECT_EQ(small, 7);
	EXPECT_EQ(large, 70);
}

TEST(ScrollBar, ArrowsTroughAndThumbScrollTheTarget)
{
	Log log;
	for (int32 i = 0; i < 100; i++)
		log.SingleLine(LineText(i).c_str());
	// Appending has scrolled to the end, so each part of the test needs this return to the top.
	log.Text()->ScrollTo(0, 0);
	BScrollBar* bar = log.Scroll()->ScrollBar(B_VERTICAL);
	const float line = log.Text()->LineHeight();
	const BRect bounds = bar->Bounds();

	// The bar is 200 units high, so this is y 196, inside the arrow at its lower end. One click
	// moves the text by one line.
	bar->MouseDown(BPoint(7, bounds.bottom - 3));   // the down arrow
	bar->MouseUp(BPoint(7, bounds.bottom - 3));
	EXPECT_EQ(log.Text()->Bounds().top, line);
	bar->MouseDown(BPoint(7, 3));                  // the up arrow
	bar->MouseUp(BPoint(7, 3));
	EXPECT_EQ(log.Text()->Bounds().top, 0);

	bar->MouseDown(BPoint(7, bounds.bottom - 20));   // the trough below the thumb
	bar->MouseUp(BPoint(7, bounds.bottom - 20));
	// A page is the visible height less one line, so the last line read stays in view. The bar
	// rounds the result to a whole unit.
	const float page = log.Text()->Bounds().Height() + 1 - line;
	EXPECT_EQ(log.Text()->Bounds().top, std::round(page));

	float max = 0;
	bar->GetRange(nullptr, &max);
	bar->SetValue(0);
	// At value 0 the thumb is at the top of its trough, right below the up arrow, so y 20 is on
	// it. Dragging far past the end must stop at the maximum.
	bar->MouseDown(BPoint(7, 20));   // on the thumb, then drag it to the bottom
	bar->MouseMoved(BPoint(7, bounds.bottom + 200), B_INSIDE_VIEW, nullptr);
	bar->MouseUp(BPoint(7, bounds.bottom + 200));
	EXPECT_EQ(bar->Value(), max);
	EXPECT_EQ(log.Text()->Bounds().top, max);
}

TEST(ScrollBar, TheWheelScrollsTheTarget)
{
	Log log;
	for (int32 i = 0; i < 100; i++)
		log.SingleLine(LineText(i).c_str());
	log.Text()->ScrollTo(0, 0);
	BScrollBar* bar = log.Scroll()->ScrollBar(B_VERTICAL);
	BMessage wheel(B_MOUSE_WHEEL_CHANGED);
	wheel.AddFloat("be:wheel_delta_x", 0);
	// One unit of the wheel is three lines, so a delta of 2 scrolls six.
	wheel.AddFloat("be:wheel_delta_y", 2);
	bar->MessageReceived(&wheel);
	EXPECT_EQ(log.Text()->Bounds().top, 6 * log.Text()->LineHeight());
	BMessage up(B_MOUSE_WHEEL_CHANGED);
	up.AddFloat("be:wheel_delta_y", -1);
	// The text view takes wheel messages as well as the bar does, and one without a horizontal
	// delta is enough. A negative delta goes up: six lines less three.
	log.Text()->MessageReceived(&up);
	EXPECT_EQ(log.Text()->Bounds().top, 3 * log.Text()->LineHeight());
}

TEST(ScrollBar, AHorizontalBarReachesTheEndOfUnwrappedLines)
{
	auto* view = new BTextView(BRect(0, 0, 99, 49), "text", BRect(0, 0, 99, 49), B_FOLLOW_ALL_SIDES,
		B_WILL_DRAW);
	// The scroll view is on the stack and deletes the text view allocated above, so neither needs
	// a delete here.
	BScrollView scroll("scroll", view, B_FOLLOW_NONE, 0, true, true, B_PLAIN_BORDER);
	// With wrapping on, the line would be broken to fit and there would be nothing to scroll
	// sideways.
	view->SetWordWrap(false);
	view->SetText("a line much longer than the hundred units of the view it is shown in");
	BScrollBar* bar = scroll.ScrollBar(B_HORIZONTAL);
	float max = 0;
	bar->GetRange(nullptr, &max);
	EXPECT_GT(max, 100);
	view->Select(view->TextLength(), view->TextLength());
	view->ScrollToSelection();
	// The insertion point at the end of the line must be brought into view, without scrolling past
	// the bar's range.
	EXPECT_GT(view->Bounds().left, 100);
	EXPECT_EQ(bar->Value(), view->Bounds().left);
	EXPECT_LE(view->Bounds().left, max);
	bar->SetValue(0);
	EXPECT_EQ(view->Bounds().left, 0);
}

// The frame is what the scroll view should have in its parent's coordinates, and targetAt is the
// target's corner inside the scroll view.
struct BorderCase {
	const char* name;
	border_style border;
	bool horizontal;
	bool vertical;
	BRect frame;
	BPoint targetAt;
};

void PrintTo(const BorderCase& borderCase, std::ostream* out)
{
	*out << borderCase.name;
}

class ScrollViewFrames : public testing::TestWithParam<BorderCase> {};

TEST_P(ScrollViewFrames, GrowTheTargetsFrameByBarsAndBorder)
{
	const BorderCase& c = GetParam();
	BView* target = new BView(BRect(10, 20, 109, 69), "target", B_FOLLOW_ALL_SIDES, 0);
	BScrollView scroll("scroll", target, B_FOLLOW_LEFT | B_FOLLOW_TOP, 0, c.horizontal, c.vertical,
		c.border);
	EXPECT_EQ(scroll.Frame(), c.frame);
	EXPECT_EQ(target->Frame().LeftTop(), c.targetAt);
	// The target keeps its 100 by 50 units, as a rect's width is one less than the units it
	// covers. The scroll view grows around it.
	EXPECT_EQ(target->Frame().Width(), 99);
	EXPECT_EQ(target->Frame().Height(), 49);
	EXPECT_EQ(scroll.Border(), c.border);
	EXPECT_EQ(scroll.Target(), target);
	EXPECT_EQ(scroll.ScrollBar(B_VERTICAL) != nullptr, c.vertical);
	EXPECT_EQ(scroll.ScrollBar(B_HORIZONTAL) != nullptr, c.horizontal);
	// The bars are tied to the target only where the case has them; the two checks above make sure
	// that they exist just then.
	if (BScrollBar* bar = scroll.ScrollBar(B_VERTICAL)) {
		EXPECT_EQ(bar->Frame().left, target->Frame().right + 1);
		EXPECT_EQ(bar->Frame().Width() + 1, B_V_SCROLL_BAR_WIDTH);
		EXPECT_EQ(target->ScrollBar(B_VERTICAL), bar);
	}
	if (BScrollBar* bar = scroll.ScrollBar(B_HORIZONTAL)) {
		EXPECT_EQ(bar->Frame().top, target->Frame().bottom + 1);
		EXPECT_EQ(bar->Frame().Height() + 1, B_H_SCROLL_BAR_HEIGHT);
		EXPECT_EQ(target->ScrollBar(B_HORIZONTAL), bar);
	}
}

// For fancy_both the border adds 2 on each side and the bars 14 at the right and bottom: 10 - 2 =
// 8, 20 - 2 = 18, 109 + 14 + 2 = 125 and 69 + 14 + 2 = 85. The plain border adds 1, and a bar that
// is absent adds nothing.
INSTANTIATE_TEST_SUITE_P(Borders, ScrollViewFrames,
	testing::Values(BorderCase{"none_vertical", B_NO_BORDER, false, true, BRect(10, 20, 123, 69), BPoint(0, 0)},
		BorderCase{"plain_vertical", B_PLAIN_BORDER, false, true, BRect(9, 19, 124, 70), BPoint(1, 1)},
		BorderCase{"fancy_both", B_FANCY_BORDER, true, true, BRect(8, 18, 125, 85), BPoint(2, 2)},
		BorderCase{"fancy_horizontal", B_FANCY_BORDER, true, false, BRect(8, 18, 111, 85), BPoint(2, 2)},
		BorderCase{"none_no_bars", B_NO_BORDER, false, false, BRect(10, 20, 109, 69), BPoint(0, 0)}));
