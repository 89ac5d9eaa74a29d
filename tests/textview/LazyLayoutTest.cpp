// Lines found from the width table, without shaping, must be the lines
// Pango makes: every case here holds a layout that uses the table against
// one that shapes every paragraph.
#include <interface/ScrollView.h>
#include <interface/detail/TextLayout.h>
#include <interface/TextView.h>
#include <interface/detail/TextWidthTable.h>

#include <pango/pangocairo.h>

#include <gtest/gtest.h>

#include <cairo.h>

#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

using platform::detail::TextLayout;
using platform::detail::TextWidthTable;

namespace {

void SetText(TextLayout& layout, const std::string& text)
{
	layout.Replace(0, layout.Length(), text.data(), static_cast<int32>(text.size()));
}

void Append(TextLayout& layout, const std::string& text)
{
	layout.Replace(layout.Length(), layout.Length(), text.data(), static_cast<int32>(text.size()));
}

std::vector<int32> LineStarts(const TextLayout& layout)
{
	std::vector<int32> starts;
	for (int32 line = 0; line < layout.CountLines(); line++)
		starts.push_back(layout.LineStart(line));
	return starts;
}

// A layout of the text that shapes every paragraph with Pango.
std::vector<int32> ShapedLineStarts(const std::string& text, float width)
{
	TextLayout shaped;
	shaped.UseWidthTable(false);
	shaped.SetWrap(true, width);
	SetText(shaped, text);
	return LineStarts(shaped);
}

// Pango's own width of a text on one line, in Pango units.
int64 ShapedWidth(const std::string& text)
{
	TextLayout shaped;
	shaped.UseWidthTable(false);
	SetText(shaped, text);
	return static_cast<int64>(shaped.LineWidth(0) * PANGO_SCALE);
}

std::shared_ptr<const TextWidthTable> LogFontTable()
{
	PangoFontMap* map = pango_cairo_font_map_new();
	PangoContext* context = pango_font_map_create_context(map);
	cairo_font_options_t* options = cairo_font_options_create();
	cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
	cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
	pango_cairo_context_set_font_options(context, options);
	cairo_font_options_destroy(options);
	PangoFontDescription* font = pango_font_description_new();
	pango_font_description_set_family(font, "DejaVu Sans");
	pango_font_description_set_absolute_size(font, 12 * PANGO_SCALE);
	auto table = TextWidthTable::For(context, font);
	pango_font_description_free(font);
	g_object_unref(context);
	g_object_unref(map);
	return table;
}

std::string RandomPrintable(std::mt19937& random, int32 length, bool letters)
{
	std::string text;
	while (static_cast<int32>(text.size()) < length) {
		const char c = static_cast<char>(0x20 + random() % 95);
		if (!letters && ((c | 0x20) >= 'a' && (c | 0x20) <= 'z'))
			continue;
		text += c;
	}
	return text;
}

}  // namespace

// The log's own lines are what the table is for: it must know them, and
// to the Pango unit.
TEST(WidthTable, KnowsTheLogsLinesToThePangoUnit)
{
	const auto table = LogFontTable();
	ASSERT_TRUE(table->Usable());
	const std::vector<std::string> lines = {"Index =   1  Length = 64", "Type  = B_RAW_TYPE",
		"ID    = ", "Name  = resource 9999", "ID    = ABCD", "Resources Found In: list10000.rsrc",
		"Error Code = -5", "New BBitmap Added:", "New BPicture Added:", "Created File: Untitled.rsrc",
		"Name  = leaf of a tree", "  ", "=", "0123456789", "AV To Wa yo LT 11 ..", "~`!@#$%^&*()_+-={}[]|\\:;\"'<>,.?/"};
	for (const std::string& line : lines) {
		const int64 width = table->Width(line.data(), static_cast<int32>(line.size()));
		ASSERT_GE(width, 0) << line;
		EXPECT_EQ(width, ShapedWidth(line)) << line;
	}
	EXPECT_EQ(table->Width("", 0), 0);
}

TEST(WidthTable, LeavesTextItDoesNotHoldToPango)
{
	const auto table = LogFontTable();
	ASSERT_TRUE(table->Usable());
	for (const char* text : {"caf\xc3\xa9", "tab\there", "nul\x01", "del\x7f", "\xe6\x97\xa5"})
		EXPECT_EQ(table->Width(text, static_cast<int32>(strlen(text))), -1) << text;
}

// Random texts of every printable character, with letters (shaped as Latin)
// and without (shaped as common characters), measured or left to Pango but
// never measured wrong.
TEST(WidthTable, RandomTextsMeasureAsPangoShapesThem)
{
	const auto table = LogFontTable();
	ASSERT_TRUE(table->Usable());
	std::mt19937 random(77);
	int32 measured = 0;
	for (int32 round = 0; round < 300; round++) {
		const std::string text = RandomPrintable(random, 1 + static_cast<int32>(random() % 60),
			round % 3 != 0);
		const int64 width = table->Width(text.data(), static_cast<int32>(text.size()));
		if (width < 0)
			continue;
		measured++;
		ASSERT_EQ(width, ShapedWidth(text)) << "\"" << text << "\"";
	}
	EXPECT_GT(measured, 100);
}

struct WrapCase {
	const char* name;
	std::string text;
};

void PrintTo(const WrapCase& wrapCase, std::ostream* out)
{
	*out << wrapCase.name;
}

class WrapAtTheEdge : public testing::TestWithParam<WrapCase> {};

// A paragraph exactly as wide as the layout stays on one line; one Pango
// unit narrower, it wraps; at half the width it wraps more. The table's
// answer must match Pango's at each.
TEST_P(WrapAtTheEdge, LinesMatchPangoAtAndAroundTheTextsWidth)
{
	const std::string& text = GetParam().text;
	const int64 width = ShapedWidth(text);
	ASSERT_GT(width, 0);
	for (int64 units : {width, width - 1, width + 1, width / 2, width / 3}) {
		const float wrap = static_cast<float>(units) / PANGO_SCALE;
		TextLayout layout;
		layout.SetWrap(true, wrap);
		SetText(layout, text + "\n" + text);
		EXPECT_EQ(LineStarts(layout), ShapedLineStarts(text + "\n" + text, wrap))
			<< "at " << units << " of " << width << " units";
	}
}

INSTANTIATE_TEST_SUITE_P(Texts, WrapAtTheEdge,
	testing::Values(WrapCase{"index_line", "Index = 123  Length = 4096"},
		WrapCase{"trailing_blanks", "Name  = resource 12   "},
		WrapCase{"one_word", "B_RAW_TYPE"},
		WrapCase{"digits_only", "1234567890 0987654321"},
		WrapCase{"kerned_pairs", "AVAVAV To Wa Yo LT"},
		WrapCase{"ligature_starts", "fifteen office flows"},
		WrapCase{"f_without_ligature", "leaf of a tree, half a loaf"},
		WrapCase{"accents", "r\xc3\xa9sum\xc3\xa9 na\xc3\xafve caf\xc3\xa9"}));

// The log's life: lines appended at the end, some too wide for one line,
// a quarter cut off the front whenever there are more than 128 lines -
// the cut lands inside a wrapped paragraph as often as not - and the
// window resized now and then. After every step the lines are those of a
// fresh layout that shapes everything.
TEST(LazyLayout, TrimsAndResizesKeepThePangoLines)
{
	std::mt19937 random(2024);
	const std::vector<std::string> words = {"Index", "=", "1234", "Length", "B_RAW_TYPE",
		"resource", "office", "\xc3\xa9t\xc3\xa9", "\xe6\x97\xa5\xe6\x9c\xac", "AV", "Wa", "  ", "~"};
	std::vector<float> widths = {286, 120, 283, 60.5f, 400};
	size_t widthIndex = 0;
	TextLayout layout;
	layout.SetWrap(true, widths[0]);
	for (int32 step = 0; step < 700; step++) {
		std::string line;
		const int32 count = 1 + static_cast<int32>(random() % (step % 5 == 0 ? 30 : 6));
		for (int32 i = 0; i < count; i++)
			line += (i > 0 ? " " : "") + words[random() % words.size()];
		Append(layout, line);
		Append(layout, "\n");
		if (layout.CountLines() > 128)
			layout.Replace(0, layout.LineStart(32), nullptr, 0);
		if (step % 97 == 96) {
			widthIndex = (widthIndex + 1) % widths.size();
			layout.SetWrap(true, widths[widthIndex]);
		}
		if (step % 7 == 0 || step % 97 == 96) {
			ASSERT_EQ(LineStarts(layout), ShapedLineStarts(layout.Text(), widths[widthIndex]))
				<< "step " << step;
		}
	}
}

// Drawing and hit testing make a paragraph's Pango layout when they first
// need it; that must not move its lines, and its positions must be those
// of the shaped layout.
TEST(LazyLayout, DrawingLaysOutWithoutMovingLines)
{
	const std::string text = "Index =   1  Length = 64\nType  = B_RAW_TYPE\nName  = resource 1 "
		"with a name long enough to wrap once or twice at this width\n\nID    = ABCD\n";
	TextLayout lazy;
	lazy.SetWrap(true, 150);
	SetText(lazy, text);
	TextLayout shaped;
	shaped.UseWidthTable(false);
	shaped.SetWrap(true, 150);
	SetText(shaped, text);
	const std::vector<int32> before = LineStarts(lazy);
	ASSERT_EQ(before, LineStarts(shaped));

	cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 200, 200);
	cairo_t* cairo = cairo_create(surface);
	for (int32 line = 0; line < lazy.CountLines(); line++)
		lazy.DrawLine(cairo, line, 0, (line + 1) * lazy.LineHeight());
	cairo_destroy(cairo);
	cairo_surface_destroy(surface);

	EXPECT_EQ(LineStarts(lazy), before);
	EXPECT_EQ(lazy.CountLines(), shaped.CountLines());
	for (int32 offset = 0; offset <= lazy.Length(); offset++) {
		ASSERT_EQ(lazy.LineAt(offset), shaped.LineAt(offset)) << "offset " << offset;
		ASSERT_EQ(lazy.XAt(offset), shaped.XAt(offset)) << "offset " << offset;
	}
	for (int32 line = 0; line < lazy.CountLines(); line++)
		EXPECT_EQ(lazy.LineWidth(line), shaped.LineWidth(line)) << "line " << line;
}

// A line of the log laid out from the table is not shaped at all until it
// is drawn.
TEST(LazyLayout, AppendingALogLineShapesNothing)
{
	TextLayout layout;
	layout.SetWrap(true, 286);
	const int64 before = layout.LayoutsMade();
	for (int32 i = 0; i < 300; i++)
		Append(layout, "Index = " + std::to_string(i) + "  Length = 64\n");
	EXPECT_EQ(layout.LayoutsMade(), before);
	EXPECT_EQ(layout.CountLines(), 301);
	EXPECT_EQ(layout.LineStart(300), layout.Length());
}

// The log as its window drives it - appends with the 128-line trim, some
// lines too wide for the text rect, the text rect narrowed and widened as
// the window is resized - counts the lines Pango makes at the text rect's
// width, and each line begins where Pango begins it.
TEST(LazyLayout, TheLogsLinesAreThoseOfItsTextRectsWidth)
{
	const BRect frame(0, 20, 299 - B_V_SCROLL_BAR_WIDTH, 219);
	BRect textRect = frame;
	textRect.OffsetTo(0, 0);
	auto* text = new BTextView(frame, "text_view", textRect, B_FOLLOW_ALL_SIDES,
		B_WILL_DRAW | B_PULSE_NEEDED);
	BScrollView scroll("scroll_view", text, B_FOLLOW_ALL_SIDES, 0, false, true, B_NO_BORDER);
	text->MakeSelectable(false);
	text->MakeEditable(false);
	auto append = [text](const std::string& line) {
		text->Select(text->TextLength(), text->TextLength());
		text->Insert(line.c_str());
		if (text->CountLines() > 128) {
			text->Delete(0, text->OffsetAt(32));
			text->Select(text->TextLength(), text->TextLength());
		}
		text->ScrollToSelection();
		text->Insert("\n");
	};
	const float rights[] = {285, 283, 150, 400, 60};
	for (int32 round = 0; round < 5; round++) {
		BRect rect = text->TextRect();
		rect.right = rect.left + rights[round];
		text->SetTextRect(rect);
		for (int32 i = 0; i < 90; i++) {
			std::string line = "Index = " + std::to_string(round * 100 + i) + "  Length = 64";
			if (i % 9 == 0)
				line += "  Name  = a resource whose name runs on past the edge of the log";
			append(line);
		}
		const std::vector<int32> shaped = ShapedLineStarts(text->Text(), text->TextRect().Width());
		ASSERT_EQ(text->CountLines(), static_cast<int32>(shaped.size())) << "round " << round;
		for (int32 line = 0; line < text->CountLines(); line++)
			ASSERT_EQ(text->OffsetAt(line), shaped[line]) << "round " << round << " line " << line;
	}
}
