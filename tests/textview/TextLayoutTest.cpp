// The paragraph and line model under the text view, without any window.
#include <interface/detail/TextLayout.h>

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

using platform::detail::TextLayout;

namespace {

// Replaces the whole range from 0 to Length(), so a layout can be reused and nothing of its former
// text stays.
void SetText(TextLayout& layout, const std::string& text)
{
	layout.Replace(0, layout.Length(), text.data(), static_cast<int32>(text.size()));
}

// Gathers the start of each line as a byte offset, so that two layouts can be compared line for
// line in one assertion.
std::vector<int32> LineStarts(const TextLayout& layout)
{
	std::vector<int32> starts;
	for (int32 line = 0; line < layout.CountLines(); line++)
		starts.push_back(layout.LineStart(line));
	return starts;
}

// A UTF-8 continuation byte has the bits 10xxxxxx. In "\xc3\xa9", 0xA9 & 0xC0 is 0x80, so offset 1
// is inside a character, while 0xC3 gives 0xC0 and is a boundary. The size is tested first, so an
// offset at the end is a boundary and is not used as an index.
bool IsCharacterBoundary(const std::string& text, int32 offset)
{
	return offset >= static_cast<int32>(text.size())
		|| (static_cast<unsigned char>(text[offset]) & 0xC0) != 0x80;
}

}  // namespace

struct LineCase {
	const char* name;
	const char* text;
	int32 lines;
	std::vector<int32> starts;
};

// GoogleTest finds this by argument type and shows the case's name in place of the struct's raw
// bytes.
void PrintTo(const LineCase& lineCase, std::ostream* out)
{
	*out << lineCase.name;
}

class UnwrappedLines : public testing::TestWithParam<LineCase> {};

TEST_P(UnwrappedLines, CountAndStarts)
{
	TextLayout layout;
	// Wrapping is off, so the width of 100 must have no effect, which the long_line case depends
	// on.
	layout.SetWrap(false, 100);
	SetText(layout, GetParam().text);
	EXPECT_EQ(layout.CountLines(), GetParam().lines);
	EXPECT_EQ(LineStarts(layout), GetParam().starts);
	// A line index at or past the count gives the end of the text, so LineStart(line + 1) is
	// usable for the last line too.
	EXPECT_EQ(layout.LineStart(GetParam().lines), layout.Length());
	EXPECT_EQ(layout.LineStart(GetParam().lines + 5), layout.Length());
}

// Starts count bytes, not characters: in the utf8 case the first line takes 2 + 1 + 2 bytes and a
// newline, so the second begins at 6, and 3 + 3 + 1 more bytes put the third at 13. A carriage
// return is an ordinary byte of its line.
INSTANTIATE_TEST_SUITE_P(Texts, UnwrappedLines,
	testing::Values(LineCase{"empty", "", 1, {0}}, LineCase{"word", "abc", 1, {0}}, LineCase{"word_newline", "abc\n", 2, {0, 4}},
		LineCase{"newline", "\n", 2, {0, 1}}, LineCase{"two_newlines", "\n\n", 3, {0, 1, 2}},
		LineCase{"three_lines", "a\nbb\nccc", 3, {0, 2, 5}},
		LineCase{"long_line", "a very long line that would wrap at a hundred units but does not", 1, {0}},
		LineCase{"utf8", "\xc3\xa9t\xc3\xa9\n\xe6\x97\xa5\xe6\x9c\xac\n", 3, {0, 6, 13}},
		LineCase{"carriage_return", "cr\r\nlf\n", 3, {0, 4, 7}}));

TEST(TextLayout, LineAtFindsTheLineOfEveryOffset)
{
	TextLayout layout;
	SetText(layout, "one\ntwo\n\nfour");
	const int32 expected[] = {0, 0, 0, 0, 1, 1, 1, 1, 2, 3, 3, 3, 3, 3};
	for (int32 offset = 0; offset <= layout.Length(); offset++)
		EXPECT_EQ(layout.LineAt(offset), expected[offset]) << "offset " << offset;
	EXPECT_EQ(layout.LineAt(-3), 0);
	EXPECT_EQ(layout.LineAt(1000), 3);
	// LineTextEnd() stops before the newline and LineEnd() after it. The last line here has no
	// newline, so its text ends with the layout.
	EXPECT_EQ(layout.LineTextEnd(0), 3);
	EXPECT_EQ(layout.LineEnd(0), 4);
	EXPECT_EQ(layout.LineTextEnd(3), layout.Length());
}

TEST(TextLayout, WrapsAtWordsWithinTheWidth)
{
	TextLayout layout;
	const std::string text = "alpha beta gamma delta epsilon zeta eta theta";
	SetText(layout, text);
	// The width is set after the text, so the existing text must be broken again.
	layout.SetWrap(true, 80);
	ASSERT_GT(layout.CountLines(), 2);
	for (int32 line = 1; line < layout.CountLines(); line++) {
		const int32 start = layout.LineStart(line);
		// The blank at a break stays at the end of the upper line, so the byte before each later
		// line's start is a space.
		EXPECT_EQ(text[start - 1], ' ') << "line " << line << " does not start at a word";
		EXPECT_LE(layout.LineWidth(line), 80.5f);
	}
	// The offset LineStart(1) already belongs to the next line, so a hit far to the right must
	// stop before the blank at the break.
	EXPECT_EQ(layout.OffsetAtX(0, 5000), layout.LineStart(1) - 1);   // stays on the first line
	EXPECT_EQ(layout.LineAt(layout.OffsetAtX(0, 5000)), 0);
	layout.SetWrap(false, 80);
	EXPECT_EQ(layout.CountLines(), 1);
	layout.SetWrap(true, 10000);
	EXPECT_EQ(layout.CountLines(), 1);
}

TEST(TextLayout, BreaksWordsLongerThanTheWidthAtCharacters)
{
	TextLayout layout;
	std::string text;
	// With no blank to break at, the lines must break inside the word, yet only at even byte
	// offsets.
	for (int i = 0; i < 40; i++)
		text += "\xc3\xa9";   // one long word of two-byte characters
	SetText(layout, text);
	layout.SetWrap(true, 40);
	ASSERT_GT(layout.CountLines(), 3);
	for (int32 line = 0; line < layout.CountLines(); line++) {
		EXPECT_TRUE(IsCharacterBoundary(text, layout.LineStart(line)));
		EXPECT_LE(layout.LineWidth(line), 40.5f);
	}
}

TEST(TextLayout, EndsOfTheTextEditedLayOutOnlyWhatTheyTouch)
{
	TextLayout layout;
	layout.SetWrap(true, 300);
	for (int i = 0; i < 500; i++) {
		const std::string line = "Index = " + std::to_string(i) + "  Length = 1234";
		const int64 before = layout.LayoutsMade();
		layout.Replace(layout.Length(), layout.Length(), line.data(), static_cast<int32>(line.size()));
		layout.Replace(layout.Length(), layout.Length(), "\n", 1);
		// Text and newline go in as two edits, and together they may shape one paragraph at most;
		// the earlier ones must be left alone.
		EXPECT_LE(layout.LayoutsMade() - before, 1) << "line " << i;
	}
	EXPECT_EQ(layout.CountLines(), 501);
	EXPECT_EQ(layout.CountParagraphs(), 501);

	const int64 before = layout.LayoutsMade();
	const int32 cut = layout.LineStart(32);
	layout.Replace(0, cut, nullptr, 0);
	EXPECT_EQ(layout.LayoutsMade(), before) << "a cut at a paragraph start re-laid out text";
	EXPECT_EQ(layout.CountLines(), 469);
	EXPECT_EQ(std::string(layout.Text(), 10), "Index = 32");
	EXPECT_EQ(layout.LineAt(0), 0);
	EXPECT_EQ(layout.LineStart(1), static_cast<int32>(std::string("Index = 32  Length = 1234\n").size()));
}

TEST(TextLayout, CutsFromTheFrontKeepLinesAndOffsetsRight)
{
	TextLayout layout;
	layout.SetWrap(false, 300);
	// The first cut comes at 129 lines and leaves 97, and from then on every 32 rounds bring
	// another. That makes 90 cuts, enough for an error in the kept offsets to add up.
	for (int round = 0; round < 3000; round++) {
		const std::string line = "line " + std::to_string(round) + "\n";
		layout.Replace(layout.Length(), layout.Length(), line.data(), static_cast<int32>(line.size()));
		if (layout.CountLines() > 128)
			layout.Replace(0, layout.LineStart(32), nullptr, 0);
	}
	EXPECT_LE(layout.CountLines(), 128);
	const std::string text = layout.Text();
	int32 expectedLine = 0;
	for (int32 offset = 0; offset < layout.Length(); offset++) {
		ASSERT_EQ(layout.LineAt(offset), expectedLine);
		if (offset == 0 || text[offset - 1] == '\n') {
			ASSERT_EQ(layout.LineStart(expectedLine), offset);
		}
		// Counted after the checks, because the newline itself is still on the line it ends.
		if (text[offset] == '\n')
			expectedLine++;
	}
}

// Every edit, anywhere, must leave the same lines as laying out the
// resulting text from scratch.
TEST(TextLayout, RandomEditsMatchAFreshLayout)
{
	// The seed is fixed, so a failing step number can be reached again.
	std::mt19937 random(1234);
	const std::vector<std::string> pieces = {"a", "word ", "\n", "two words\n", "\xc3\xa9\xc3\xa9 ",
		"a longer run of text that wraps\n", "\n\n", "x"};
	TextLayout layout;
	layout.SetWrap(true, 70);
	std::string model;
	for (int step = 0; step < 400; step++) {
		const int32 length = static_cast<int32>(model.size());
		int32 start = length == 0 ? 0 : static_cast<int32>(random() % (length + 1));
		int32 end = start + (random() % 3 == 0 ? static_cast<int32>(random() % 12) : 0);
		end = std::min(end, length);
		// The start moves back and the end forward until both are on character boundaries. An
		// insertion at offset 1 of a lone "\xc3\xa9" thus becomes a replacement of bytes 0 to 2.
		while (start > 0 && start < length && !IsCharacterBoundary(model, start))
			start--;
		while (end < length && !IsCharacterBoundary(model, end))
			end++;
		const std::string& piece = pieces[random() % pieces.size()];
		const bool insert = random() % 4 != 0;
		const std::string text = insert ? piece : std::string();
		layout.Replace(start, end, text.data(), static_cast<int32>(text.size()));
		model.replace(start, end - start, text);
		ASSERT_EQ(std::string(layout.Text()), model) << "step " << step;

		// Two references are used: the fresh layout shows errors in keeping lines across edits,
		// and the shaped one shows errors in the width table.
		TextLayout fresh;
		fresh.SetWrap(true, 70);
		SetText(fresh, model);
		ASSERT_EQ(LineStarts(layout), LineStarts(fresh)) << "step " << step;
		TextLayout shaped;
		shaped.UseWidthTable(false);
		shaped.SetWrap(true, 70);
		SetText(shaped, model);
		ASSERT_EQ(LineStarts(layout), LineStarts(shaped)) << "step " << step;
		// The length is that from before the edit, so after a deletion some offsets lie past the
		// end and must be handled alike by both layouts.
		for (int32 offset = 0; offset <= length; offset += 7)
			ASSERT_EQ(layout.LineAt(offset), fresh.LineAt(offset)) << "step " << step;
	}
}

TEST(TextLayout, InvalidUtf8AndNulBytesKeepTheirOffsets)
{
	TextLayout layout;
	// The literal is split because c is a hex digit and would be read as part of the \xfe escape.
	// Its own terminator is left out of the length, which gives 9 bytes.
	const char text[] = "ab\xff\xfe" "c\0d\ne";
	layout.Replace(0, 0, text, sizeof(text) - 1);
	EXPECT_EQ(layout.Length(), static_cast<int32>(sizeof(text) - 1));
	EXPECT_EQ(layout.CountLines(), 2);
	EXPECT_EQ(layout.LineStart(1), 8);
	EXPECT_EQ(layout.ByteAt(2), '\xff');
	EXPECT_GT(layout.XAt(5), layout.XAt(1));
}

TEST(TextLayout, CharacterStepsNeverSplitASequence)
{
	TextLayout layout;
	const std::string text = "a\xc3\xa9\xe6\x97\xa5\xf0\x9f\x98\x80z";
	SetText(layout, text);
	// The characters take 1, 2, 3, 4 and 1 bytes, so these sums are the only offsets a step may
	// stop at.
	const std::vector<int32> forward = {0, 1, 3, 6, 10, 11};
	int32 offset = 0;
	for (size_t i = 1; i < forward.size(); i++) {
		offset = layout.NextCharacter(offset);
		EXPECT_EQ(offset, forward[i]);
	}
	EXPECT_EQ(layout.NextCharacter(offset), 11);
	for (size_t i = forward.size() - 1; i > 0; i--) {
		offset = layout.PreviousCharacter(offset);
		EXPECT_EQ(offset, forward[i - 1]);
	}
	// Offset 8 is inside the four-byte character that begins at 6.
	EXPECT_EQ(layout.CharacterStart(8), 6);
}

TEST(TextLayout, WordAtSelectsTheWordUnderAnOffset)
{
	TextLayout layout;
	SetText(layout, "hello, wide world");
	int32 start = -1;
	int32 end = -1;
	// The end is exclusive: "wide" covers bytes 7 to 10, so the word is 7 to 11.
	layout.WordAt(9, &start, &end);
	EXPECT_EQ(start, 7);
	EXPECT_EQ(end, 11);
	layout.WordAt(5, &start, &end);   // the comma alone
	EXPECT_EQ(start, 5);
	EXPECT_EQ(end, 6);
}

TEST(TextLayout, HitTestingRoundTrips)
{
	TextLayout layout;
	SetText(layout, "abcdef\nxyz");
	for (int32 offset = 0; offset <= 6; offset++) {
		const float x = layout.XAt(offset);
		// Half a unit to the right puts the point just inside the character that starts at the
		// offset, clear of rounding at its edge.
		EXPECT_EQ(layout.OffsetAtX(0, x + 0.5f), offset);
	}
	EXPECT_EQ(layout.OffsetAtX(0, 5000), 6);   // past the end: before the newline
	EXPECT_EQ(layout.OffsetAtX(1, -20), 7);
	EXPECT_GT(layout.LineHeight(), 10);
	EXPECT_LT(layout.LineHeight(), 20);
}
