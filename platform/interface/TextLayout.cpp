/*
 * Keeps an editable UTF-8 text, lays it out with Pango and converts between byte offsets, lines
 * and x positions. The text is split into paragraphs at newlines, and at least one paragraph
 * always exists. Their start and line are virtual numbers; taking off fOffsetBase and fLineBase
 * gives the real ones. Replace passes an Edit through BeginEdit, ReplaceBytes, MakeParagraphs and
 * PlaceParagraphs, in that order. Queries search for the paragraph, then for the line in it, and
 * make a missing PangoLayout on demand.
 */
#include "detail/TextLayout.h"

#include <pango/pangocairo.h>

#include "detail/TextWidthTable.h"

#include <algorithm>
#include <cmath>

namespace platform::detail {

namespace {

// Paragraph layouts kept for drawing and hit testing; past this, a layout is
// made again when needed, so a huge text does not hold one per paragraph.
constexpr int32 kMaxCachedLayouts = 1024;

// Continuation bytes have the form 10xxxxxx: in C3 A9 (é) the second byte matches and the first
// does not.
bool IsContinuationByte(char byte)
{
	return (static_cast<unsigned char>(byte) & 0xC0) == 0x80;
}

bool IsWordByte(char byte)
{
	// Every byte of a multi-byte character counts as part of a word, so accented letters do not
	// split one; neither does punctuation outside ASCII.
	const unsigned char c = static_cast<unsigned char>(byte);
	return c >= 0x80 || c == '_' || (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z')
		|| (c >= 'A' && c <= 'Z');
}

// Pango wants valid UTF-8 without NULs and would start a paragraph of its
// own at a carriage return; replacing such bytes one for one keeps every
// byte offset the same.
bool NeedsCleaning(const char* text, int32 length)
{
	// Any byte from 0x80 up asks for the slower path, since only validation can tell whether it is
	// good UTF-8. Plain ASCII is spared the copy.
	for (int32 i = 0; i < length; i++) {
		const unsigned char c = static_cast<unsigned char>(text[i]);
		if (c == 0 || c == '\r' || c >= 0x80)
			return true;
	}
	return false;
}

std::string CleanForPango(const char* text, int32 length)
{
	std::string clean(text, length);
	// NULs go first, because g_utf8_validate with a length rejects them and they would turn into
	// question marks below.
	for (char& c : clean) {
		if (c == '\0' || c == '\r')
			c = ' ';
	}
	const char* begin = clean.data();
	const char* end = begin + clean.size();
	const char* cursor = begin;
	// Each round replaces the first invalid byte and resumes behind it: 61 FF 62 becomes "a?b".
	// Writing in place does not move the string's buffer, so the pointers stay valid.
	while (cursor < end) {
		const char* bad = nullptr;
		if (g_utf8_validate(cursor, end - cursor, &bad))
			break;
		clean[bad - begin] = '?';
		cursor = bad + 1;
	}
	return clean;
}

}  // namespace

void TextLayoutDeleter::operator()(PangoLayout* layout) const
{
	g_object_unref(layout);
	// The count drops with every layout freed here, so whoever hands a layout to a LayoutPtr must
	// raise it by one.
	--*count;
}

TextLayout::TextLayout()
	: fScratch(nullptr, TextLayoutDeleter{&fCachedLayouts})
{
	fFontMap = pango_cairo_font_map_new();
	fContext = pango_font_map_create_context(fFontMap);
	cairo_font_options_t* options = cairo_font_options_create();
	// Unhinted metrics keep widths the same at every scale and offset.
	cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
	cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
	pango_cairo_context_set_font_options(fContext, options);
	cairo_font_options_destroy(options);
	fFont = pango_font_description_new();
	// An empty text is one empty paragraph. The lookups use fParagraphs.back() without a check and
	// rely on this.
	fParagraphs.emplace_back();
	fParagraphs.back().layout = LayoutPtr(nullptr, TextLayoutDeleter{&fCachedLayouts});
	// Comes last, as it needs the context, the font description and a paragraph to lay out.
	SetFont("DejaVu Sans", 12, false);
}

TextLayout::~TextLayout()
{
	// The deleter writes to fCachedLayouts, so the layouts are freed here, while that member still
	// exists.
	fParagraphs.clear();
	fScratch.reset();
	pango_font_description_free(fFont);
	g_object_unref(fContext);
	g_object_unref(fFontMap);
}

char TextLayout::ByteAt(int32 offset) const
{
	if (offset < 0 || offset >= Length())
		return '\0';
	return fText[fFront + offset];
}

// ---- settings --------------------------------------------------------------

void TextLayout::SetFont(const char* family, float size, bool bold)
{
	pango_font_description_set_family(fFont, family != nullptr && *family ? family : "DejaVu Sans");
	pango_font_description_set_absolute_size(fFont, std::max(1.0f, size) * PANGO_SCALE);
	pango_font_description_set_weight(fFont, bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
	UpdateMetrics();
	// The table belongs to the former font. It must be gone before RelayoutAll, which measures
	// through Widths().
	fWidths.reset();
	fWidthsLooked = false;
	RelayoutAll();
}

void TextLayout::UseWidthTable(bool use)
{
	fUseWidths = use;
	fWidths.reset();
	fWidthsLooked = false;
	RelayoutAll();
}

const TextWidthTable* TextLayout::Widths()
{
	// Measuring a font takes milliseconds: a view that never holds text
	// never pays for it.
	if (!fWidthsLooked && fUseWidths) {
		fWidths = TextWidthTable::For(fContext, fFont);
		if (!fWidths->Usable())
			fWidths.reset();
	}
	// Set even when no table results, so a font that cannot use one is not measured again for each
	// paragraph.
	fWidthsLooked = true;
	return fWidths.get();
}

void TextLayout::SetWrap(bool wrap, float width)
{
	width = std::max(1.0f, width);
	// Without wrapping the width does not affect any layout, so it is only stored for when
	// wrapping is turned on.
	if (wrap == fWrap && (!wrap || width == fWidth)) {
		fWidth = width;
		return;
	}
	fWrap = wrap;
	fWidth = width;
	RelayoutAll();
}

void TextLayout::UpdateMetrics()
{
	PangoFontMetrics* metrics = pango_context_get_metrics(fContext, fFont, nullptr);
	const double ascent = pango_font_metrics_get_ascent(metrics) / double(PANGO_SCALE);
	const double descent = pango_font_metrics_get_descent(metrics) / double(PANGO_SCALE);
	pango_font_metrics_unref(metrics);
	// Rows are a whole number of units high, rounded up so that glyphs fit: ascent 11.1 and
	// descent 2.8 give a height of 14 and an ascent of 11.
	fLineHeight = static_cast<float>(std::ceil(ascent + descent));
	fAscent = static_cast<float>(std::round(ascent));
	if (fLineHeight < 1)
		fLineHeight = 1;
}

// ---- laying out ------------------------------------------------------------

PangoLayout* TextLayout::MakeLayout(const char* text, int32 length) const
{
	// The caller owns the reference returned and has to count it in fCachedLayouts if a LayoutPtr
	// is to free it.
	PangoLayout* layout = pango_layout_new(fContext);
	pango_layout_set_font_description(layout, fFont);
	// The base direction does not follow the paragraph's content.
	pango_layout_set_auto_dir(layout, FALSE);
	if (fWrap) {
		pango_layout_set_width(layout, static_cast<int>(fWidth * PANGO_SCALE));
		pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
	}
	if (NeedsCleaning(text, length)) {
		const std::string clean = CleanForPango(text, length);
		pango_layout_set_text(layout, clean.data(), static_cast<int>(clean.size()));
	} else {
		pango_layout_set_text(layout, text, length);
	}
	++fLayoutsMade;
	return layout;
}

void TextLayout::LayOut(Paragraph& paragraph, const char* text, int32 length)
{
	// Dropping the old layout first also frees its place in the cache count for the new one.
	paragraph.layout.reset();
	paragraph.wraps.clear();
	// A negative width means that the table has not measured this text.
	paragraph.width = -1;
	if (length == 0)
		return;
	// When the table can measure the text and it fits on one line, no Pango layout is made now;
	// LayoutFor makes it if the line is drawn or hit.
	if (const TextWidthTable* widths = Widths(); widths != nullptr) {
		paragraph.width = widths->Width(text, length);
		// Pango breaks a paragraph only where it is wider than the layout.
		if (paragraph.width >= 0
			&& (!fWrap || paragraph.width <= static_cast<int64>(static_cast<int>(fWidth * PANGO_SCALE))))
			return;
	}
	PangoLayout* layout = MakeLayout(text, length);
	for (GSList* item = pango_layout_get_lines_readonly(layout); item != nullptr; item = item->next) {
		const auto* line = static_cast<PangoLayoutLine*>(item->data);
		// Only the starts of later lines are kept: lines at 0, 40 and 85 give wraps of 40 and 85,
		// and an unwrapped paragraph has none.
		if (line->start_index > 0)
			paragraph.wraps.push_back(line->start_index);
	}
	// With the cache full the layout is dropped, but the wraps stay, so line counts and offsets
	// need no new layout.
	if (fCachedLayouts < kMaxCachedLayouts) {
		paragraph.layout = LayoutPtr(layout, TextLayoutDeleter{&fCachedLayouts});
		++fCachedLayouts;
	} else {
		g_object_unref(layout);
	}
}

void TextLayout::RelayoutAll()
{
	// The scratch layout was made with the former font or width, and its start offset alone would
	// not show that.
	fScratch.reset();
	fScratchStart = -1;
	int64 line = fLineBase;
	for (Paragraph& paragraph : fParagraphs) {
		LayOut(paragraph, Text() + RealStart(paragraph), VisibleLength(paragraph));
		paragraph.line = line;
		line += LinesOf(paragraph);
	}
}

int32 TextLayout::VisibleLength(const Paragraph& paragraph) const
{
	const int32 start = RealStart(paragraph);
	// The newline counts in the paragraph's length but is not laid out: "ab\n" has length 3 and
	// visible length 2.
	if (paragraph.length > 0 && fText[fFront + start + paragraph.length - 1] == '\n')
		return paragraph.length - 1;
	return paragraph.length;
}

PangoLayout* TextLayout::LayoutFor(const Paragraph& paragraph) const
{
	if (paragraph.layout)
		return paragraph.layout.get();
	// Fills the cache from a const method: the layout is only a stored result, and the paragraph's
	// lines stay the same.
	if (fCachedLayouts < kMaxCachedLayouts) {
		paragraph.layout.reset(MakeLayout(Text() + RealStart(paragraph), VisibleLength(paragraph)));
		++fCachedLayouts;
		return paragraph.layout.get();
	}
	// One scratch layout serves all paragraphs beyond the cache limit. A pointer to it is good
	// only until another such paragraph is asked for.
	if (fScratch && fScratchStart == paragraph.start)
		return fScratch.get();
	fScratch.reset();
	++fCachedLayouts;   // the deleter counts every layout it frees
	fScratch.reset(MakeLayout(Text() + RealStart(paragraph), VisibleLength(paragraph)));
	fScratchStart = paragraph.start;
	return fScratch.get();
}

// ---- editing ---------------------------------------------------------------

void TextLayout::CompactFront()
{
	// Cut bytes at the front stay in the buffer until they are at least 4096 and half of it, so
	// trimming a log line by line does not move the whole text each time. With 10000 bytes, the
	// erase comes once fFront reaches 5000.
	if (fFront < 4096 || fFront < fText.size() / 2)
		return;
	fText.erase(0, fFront);
	fFront = 0;
}

// An edit replaces the whole paragraphs it touches with the ones its text
// now makes; the paragraphs behind them keep their layouts and only move.
void TextLayout::Replace(int32 start, int32 end, const char* text, int32 length)
{
	const int32 total = Length();
	start = std::clamp(start, 0, total);
	end = std::clamp(end, 0, total);
	if (start > end)
		std::swap(start, end);
	if (text == nullptr || length < 0)
		length = 0;
	if (start == end && length == 0)
		return;

	// The order matters: BeginEdit reads the old bytes and paragraphs, MakeParagraphs reads the
	// new bytes, and fParagraphs does not match the text again until PlaceParagraphs is done.
	Edit edit = BeginEdit(start, end, text, length);
	ReplaceBytes(start, end, text, length, edit);
	MakeParagraphs(edit);
	PlaceParagraphs(edit);
}

TextLayout::Edit TextLayout::BeginEdit(int32 start, int32 end, const char* text, int32 length)
{
	Edit edit;
	// An offset on a boundary belongs to the paragraph that begins there, so text inserted at a
	// line's start touches that line and not the one before.
	edit.first = ParagraphAt(start);
	edit.last = ParagraphAt(end);
	edit.regionStart = RealStart(fParagraphs[edit.first]);
	// A deletion that ends exactly where a paragraph begins need not touch
	// that paragraph when what is left before it ends a paragraph itself.
	if (end > start && edit.last > edit.first && end == RealStart(fParagraphs[edit.last])) {
		// In "a\nb\nc", deleting 0 to 2 ends where "b" begins and leaves nothing before it, so
		// only the first paragraph is replaced and "b\n" keeps its layout.
		const bool emptyRegion = start == edit.regionStart && length == 0;
		const char lastByte = length > 0 ? text[length - 1]
			: (start > edit.regionStart ? fText[fFront + start - 1] : '\0');
		if (emptyRegion || lastByte == '\n')
			edit.last--;
	}
	edit.isTail = edit.last == CountParagraphs() - 1;
	edit.oldRegionEnd = RealStart(fParagraphs[edit.last]) + fParagraphs[edit.last].length;
	// Kept head, new text and kept tail: typing X at 4 in "ab\ncd\n" has its region at 3 to 6, and
	// 1 + 1 + 2 gives the 4 bytes of "cXd\n".
	edit.newRegionLength = (start - edit.regionStart) + length + (edit.oldRegionEnd - end);

	// The first paragraph keeps its lines when its own text does not change
	// (a newline typed at its end, for instance): the edit begins past its
	// visible text, which is therefore still in place, and the new first
	// paragraph is as long.
	Paragraph& first = fParagraphs[edit.first];
	edit.oldFirstVisible = VisibleLength(first);
	edit.firstKept = start >= edit.regionStart + edit.oldFirstVisible;
	edit.oldFirstLayout = std::move(first.layout);
	edit.oldFirstWidth = first.width;
	edit.oldFirstWraps = std::move(first.wraps);
	edit.oldFirstStart = first.start;
	edit.oldFirstLine = first.line;
	// The first paragraph's wraps have just been moved out, so its lines are counted from the Edit
	// and the loop starts at the next one.
	edit.oldLines = 1 + static_cast<int64>(edit.oldFirstWraps.size());
	for (int32 i = edit.first + 1; i <= edit.last; i++)
		edit.oldLines += LinesOf(fParagraphs[i]);
	return edit;
}

void TextLayout::ReplaceBytes(int32 start, int32 end, const char* text, int32 length,
	const Edit& edit)
{
	// A cut at the very front only moves fFront, without shifting the bytes behind it.
	if (start == 0 && length == 0) {
		fFront += end;
		CompactFront();
	} else {
		fText.replace(fFront + start, end - start, text != nullptr ? text : "", length);
	}
	// A scratch layout from the edited paragraph on may show old text or stand under a start that
	// now changes. One before it stays valid.
	if (fScratchStart >= edit.oldFirstStart) {
		fScratch.reset();
		fScratchStart = -1;
	}
}

void TextLayout::MakeParagraphs(Edit& edit)
{
	std::vector<Paragraph>& made = fMade;
	made.clear();
	const char* region = Text() + edit.regionStart;
	const int32 newRegionLength = edit.newRegionLength;
	int32 pieceStart = 0;
	// Runs one step past the last byte, so that the text after the final newline becomes a piece
	// too. At the tail, "ab\n" gives "ab\n" and an empty paragraph, the line a caret can stand on.
	for (int32 i = 0; i <= newRegionLength; i++) {
		const bool atNewline = i < newRegionLength && region[i] == '\n';
		const bool atEnd = i == newRegionLength;
		if (!atNewline && !atEnd)
			continue;
		const int32 pieceLength = (atNewline ? i + 1 : i) - pieceStart;
		// Away from the tail the next paragraph already follows the newline, and an empty piece
		// would add a line that is not in the text.
		if (atEnd && pieceLength == 0 && !edit.isTail)
			break;
		Paragraph paragraph;
		paragraph.length = pieceLength;
		paragraph.layout = LayoutPtr(nullptr, TextLayoutDeleter{&fCachedLayouts});
		const int32 visible = atNewline ? pieceLength - 1 : pieceLength;
		if (made.empty() && edit.firstKept && visible > 0 && visible == edit.oldFirstVisible) {
			// Wraps are relative to the paragraph's start, so they hold even if the paragraph
			// moves.
			paragraph.wraps = std::move(edit.oldFirstWraps);
			paragraph.layout = std::move(edit.oldFirstLayout);
			paragraph.width = edit.oldFirstWidth;
		} else {
			LayOut(paragraph, region + pieceStart, visible);
		}
		made.push_back(std::move(paragraph));
		pieceStart = i + 1;
		if (atEnd)
			break;
	}
}

void TextLayout::PlaceParagraphs(const Edit& edit)
{
	std::vector<Paragraph>& made = fMade;
	int64 newLines = 0;
	for (const Paragraph& paragraph : made)
		newLines += LinesOf(paragraph);

	// Place the new paragraphs in virtual coordinates. Cutting the front
	// moves the bases instead of every paragraph behind the cut.
	int64 placeStart = edit.oldFirstStart;
	int64 placeLine = edit.oldFirstLine;
	const int64 byteDelta = static_cast<int64>(edit.newRegionLength)
		- (edit.oldRegionEnd - edit.regionStart);
	const int64 lineDelta = newLines - edit.oldLines;
	if (edit.first == 0 && !edit.isTail) {
		const Paragraph& next = fParagraphs[edit.last + 1];
		placeStart = next.start - edit.newRegionLength;
		placeLine = next.line - newLines;
		fOffsetBase = placeStart;
		fLineBase = placeLine;
	} else if (!edit.isTail) {
		// An edit in the middle has to shift each paragraph behind it. At the tail there are none,
		// so appending skips this.
		for (int32 i = edit.last + 1; i < CountParagraphs(); i++) {
			fParagraphs[i].start += byteDelta;
			fParagraphs[i].line += lineDelta;
		}
	}
	for (Paragraph& paragraph : made) {
		paragraph.start = placeStart;
		paragraph.line = placeLine;
		placeStart += paragraph.length;
		placeLine += LinesOf(paragraph);
	}

	// The last index is inclusive, hence the + 1. Erasing does not change edit.first, so it still
	// marks where to insert.
	fParagraphs.erase(fParagraphs.begin() + edit.first, fParagraphs.begin() + edit.last + 1);
	// An empty range must not reach deque::insert: it move-assigns elements
	// onto themselves, which empties their line tables.
	if (!made.empty()) {
		fParagraphs.insert(fParagraphs.begin() + edit.first,
			std::make_move_iterator(made.begin()), std::make_move_iterator(made.end()));
	}
	made.clear();
}

// ---- lines -----------------------------------------------------------------

// The last paragraph whose key (start offset or first line) is at or
// before target; the first paragraph when none is.
int32 TextLayout::LastParagraphFrom(int64 target, int64 Paragraph::*key) const
{
	// Keys must not decrease along the deque. With starts 0, 3 and 6, targets 3 to 5 all give
	// paragraph 1.
	auto it = std::upper_bound(fParagraphs.begin(), fParagraphs.end(), target,
		[key](int64 value, const Paragraph& paragraph) { return value < paragraph.*key; });
	if (it == fParagraphs.begin())
		return 0;
	return static_cast<int32>(it - fParagraphs.begin()) - 1;
}

int32 TextLayout::ParagraphAt(int32 offset) const
{
	// Most questions are about the end, where the log grows.
	if (static_cast<int64>(offset) + fOffsetBase >= fParagraphs.back().start)
		return CountParagraphs() - 1;
	return LastParagraphFrom(static_cast<int64>(offset) + fOffsetBase, &Paragraph::start);
}

int32 TextLayout::ParagraphOfLine(int32 line) const
{
	if (static_cast<int64>(line) + fLineBase >= fParagraphs.back().line)
		return CountParagraphs() - 1;
	return LastParagraphFrom(static_cast<int64>(line) + fLineBase, &Paragraph::line);
}

int32 TextLayout::CountLines() const
{
	const Paragraph& last = fParagraphs.back();
	// Taken from the last paragraph alone, so it costs the same for any length of text.
	return static_cast<int32>(last.line - fLineBase + LinesOf(last));
}

int32 TextLayout::LineAt(int32 offset) const
{
	offset = std::clamp(offset, 0, Length());
	const Paragraph& paragraph = fParagraphs[ParagraphAt(offset)];
	const int32 relative = offset - RealStart(paragraph);
	auto it = std::upper_bound(paragraph.wraps.begin(), paragraph.wraps.end(), relative);
	const int64 index = it - paragraph.wraps.begin();
	return static_cast<int32>(paragraph.line - fLineBase + index);
}

int32 TextLayout::LineStart(int32 line) const
{
	if (line <= 0)
		return 0;
	if (line >= CountLines())
		return Length();
	const Paragraph& paragraph = fParagraphs[ParagraphOfLine(line)];
	const int64 index = line - (paragraph.line - fLineBase);
	return RealStart(paragraph) + LineOffsetIn(paragraph, index);
}

int32 TextLayout::LineEnd(int32 line) const
{
	if (line < 0)
		return 0;
	// This end includes the newline. For the last line, LineStart returns the text's length.
	return LineStart(line + 1);
}

int32 TextLayout::LineTextEnd(int32 line) const
{
	const int32 start = LineStart(line);
	int32 end = LineEnd(line);
	// Only a newline is taken off. A wrapped line has none, so its text end equals the next line's
	// start, and callers must tell the two apart.
	if (end > start && fText[fFront + end - 1] == '\n')
		end--;
	return end;
}

PangoLayout* TextLayout::LineOf(int32 line, int32* indexInParagraph,
	const Paragraph** paragraphOut) const
{
	if (line < 0 || line >= CountLines())
		return nullptr;
	const Paragraph& paragraph = fParagraphs[ParagraphOfLine(line)];
	*indexInParagraph = static_cast<int32>(line - (paragraph.line - fLineBase));
	*paragraphOut = &paragraph;
	// An empty paragraph has no layout, yet the index and paragraph are already set; callers take
	// null as width and x of 0.
	if (VisibleLength(paragraph) == 0)
		return nullptr;
	return LayoutFor(paragraph);
}

float TextLayout::AlignedLeft(int32 line, float width, alignment align) const
{
	if (align == B_ALIGN_LEFT)
		return 0;
	// A line wider than the view starts at 0 under any alignment, so its beginning stays in reach.
	// Centring rounds down: 7 spare units give 3.
	const float room = width - LineWidth(line);
	if (room <= 0)
		return 0;
	return align == B_ALIGN_RIGHT ? room : std::floor(room / 2);
}

float TextLayout::LineWidth(int32 line) const
{
	if (line >= 0 && line < CountLines()) {
		const Paragraph& known = fParagraphs[ParagraphOfLine(line)];
		// The stored width is that of the whole paragraph, so it stands for a line only when there
		// are no wraps.
		if (known.width >= 0 && known.wraps.empty())
			return known.width / float(PANGO_SCALE);
	}
	int32 index = 0;
	const Paragraph* paragraph = nullptr;
	PangoLayout* layout = LineOf(line, &index, &paragraph);
	if (layout == nullptr)
		return 0;
	PangoLayoutLine* layoutLine = pango_layout_get_line_readonly(layout, index);
	if (layoutLine == nullptr)
		return 0;
	PangoRectangle logical;
	pango_layout_line_get_extents(layoutLine, nullptr, &logical);
	return logical.width / float(PANGO_SCALE);
}

float TextLayout::WidestLine() const
{
	float widest = 0;
	const int32 count = CountLines();
	// Visits every line, and those without a known width may need their layout made again, so the
	// cost grows with the text.
	for (int32 line = 0; line < count; line++)
		widest = std::max(widest, LineWidth(line));
	return widest;
}

float TextLayout::XAt(int32 offset) const
{
	offset = std::clamp(offset, 0, Length());
	const int32 line = LineAt(offset);
	int32 index = 0;
	const Paragraph* paragraph = nullptr;
	PangoLayout* layout = LineOf(line, &index, &paragraph);
	if (layout == nullptr)
		return 0;
	PangoLayoutLine* layoutLine = pango_layout_get_line_readonly(layout, index);
	if (layoutLine == nullptr)
		return 0;
	// The layout's text lacks the newline, so the index may not go past the visible length.
	const int32 relative = std::min(offset - RealStart(*paragraph), VisibleLength(*paragraph));
	int x = 0;
	pango_layout_line_index_to_x(layoutLine, relative, FALSE, &x);
	return x / float(PANGO_SCALE);
}

int32 TextLayout::OffsetAtX(int32 line, float x) const
{
	if (line < 0)
		return 0;
	if (line >= CountLines())
		return Length();
	int32 index = 0;
	const Paragraph* paragraph = nullptr;
	PangoLayout* layout = LineOf(line, &index, &paragraph);
	const int32 lineStart = LineStart(line);
	const int32 textEnd = LineTextEnd(line);
	if (layout == nullptr)
		return lineStart;
	PangoLayoutLine* layoutLine = pango_layout_get_line_readonly(layout, index);
	if (layoutLine == nullptr)
		return lineStart;
	int hitIndex = 0;
	int trailing = 0;
	pango_layout_line_x_to_index(layoutLine, static_cast<int>(x * PANGO_SCALE), &hitIndex, &trailing);
	int32 offset = RealStart(*paragraph) + hitIndex;
	// Pango gives the start of the character hit and, for a hit on its far half, how many
	// characters to step over to reach its other edge.
	for (int i = 0; i < trailing; i++)
		offset = NextCharacter(offset);
	offset = std::clamp(offset, lineStart, textEnd);
	// The end of a line that wraps is where the next one begins; a hit past
	// it stays on this line, before the character it broke after.
	if (offset == textEnd && offset > lineStart && line + 1 < CountLines()
		&& offset == LineStart(line + 1))
		offset = PreviousCharacter(offset);
	return offset;
}

// ---- characters ------------------------------------------------------------

int32 TextLayout::NextCharacter(int32 offset) const
{
	const int32 length = Length();
	if (offset >= length)
		return length;
	// Steps off the lead byte, then over continuation bytes: from 0 in "é" (C3 A9) it goes to 2.
	offset = std::max(0, offset) + 1;
	while (offset < length && IsContinuationByte(fText[fFront + offset]))
		offset++;
	return offset;
}

int32 TextLayout::PreviousCharacter(int32 offset) const
{
	if (offset <= 0)
		return 0;
	offset = std::min(offset, Length()) - 1;
	while (offset > 0 && IsContinuationByte(fText[fFront + offset]))
		offset--;
	return offset;
}

int32 TextLayout::CharacterStart(int32 offset) const
{
	offset = std::clamp(offset, 0, Length());
	// Unlike PreviousCharacter, this leaves an offset that already begins a character where it is.
	while (offset > 0 && offset < Length() && IsContinuationByte(fText[fFront + offset]))
		offset--;
	return offset;
}

void TextLayout::WordAt(int32 offset, int32* start, int32* end) const
{
	const int32 length = Length();
	offset = CharacterStart(offset);
	// Off a word the range is that single character, and at the end of the text it is empty.
	if (offset >= length || !IsWordByte(fText[fFront + offset])) {
		*start = offset;
		*end = NextCharacter(offset);
		return;
	}
	int32 first = offset;
	while (first > 0 && IsWordByte(fText[fFront + first - 1]))
		first--;
	int32 last = offset;
	while (last < length && IsWordByte(fText[fFront + last]))
		last++;
	*start = CharacterStart(first);
	*end = last;
}

// ---- drawing ---------------------------------------------------------------

void TextLayout::DrawLine(cairo_t* cairo, int32 line, double x, double baseline) const
{
	int32 index = 0;
	const Paragraph* paragraph = nullptr;
	PangoLayout* layout = LineOf(line, &index, &paragraph);
	if (layout == nullptr)
		return;
	PangoLayoutLine* layoutLine = pango_layout_get_line_readonly(layout, index);
	if (layoutLine == nullptr)
		return;
	// Pango draws the line from its baseline, so the y given is the baseline and not the top of
	// the row.
	cairo_move_to(cairo, x, baseline);
	pango_cairo_show_layout_line(cairo, layoutLine);
}

}  // namespace platform::detail
