// The text of a text view broken into paragraphs (text up to and including a
// newline) and each paragraph into the lines Pango wraps it into. An edit
// lays out again only the paragraphs it touches; lines and offsets are
// found by binary search over the paragraphs, whose positions are kept
// relative to moving bases so that cutting the front of a long text does
// not renumber what stays. A paragraph of printable ASCII that the width
// table shows to fit on one line is not shaped at all until it is drawn
// or hit-tested: its lines are known without Pango.
#pragma once

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "../../support/SupportDefs.h"
#include "../InterfaceDefs.h"

struct _PangoContext;
struct _PangoFontDescription;
struct _PangoLayout;
struct _PangoFontMap;
struct _cairo;

namespace platform::detail {

class TextWidthTable;

// Frees a paragraph's Pango layout and keeps the count of those alive.
struct TextLayoutDeleter {
	int32* count = nullptr;
	void operator()(_PangoLayout* layout) const;
};

class TextLayout {
public:
	TextLayout();
	~TextLayout();
	TextLayout(const TextLayout&) = delete;
	TextLayout& operator=(const TextLayout&) = delete;

	// The text, NUL-terminated; valid until the next change.
	const char* Text() const { return fText.c_str() + fFront; }
	int32 Length() const { return static_cast<int32>(fText.size() - fFront); }
	char ByteAt(int32 offset) const;
	// Replaces the bytes [start, end) by text; offsets are clamped.
	void Replace(int32 start, int32 end, const char* text, int32 length);

	void SetFont(const char* family, float size, bool bold);
	// Lines wrap at width when wrapping is on; a width below one unit counts
	// as one unit.
	void SetWrap(bool wrap, float width);
	bool Wraps() const { return fWrap; }
	float WrapWidth() const { return fWidth; }

	int32 CountLines() const;
	int32 LineAt(int32 offset) const;
	int32 LineStart(int32 line) const;     // Length() past the last line
	int32 LineEnd(int32 line) const;       // where the next line starts
	int32 LineTextEnd(int32 line) const;   // LineEnd less a final newline
	float LineHeight() const { return fLineHeight; }
	float Ascent() const { return fAscent; }
	float LineWidth(int32 line) const;
	// Where a line starts within width, for the alignment.
	float AlignedLeft(int32 line, float width, alignment align) const;
	float WidestLine() const;   // visits every line: for unwrapped text only
	float XAt(int32 offset) const;   // from the left end of the offset's line
	int32 OffsetAtX(int32 line, float x) const;

	int32 NextCharacter(int32 offset) const;
	int32 PreviousCharacter(int32 offset) const;
	// Start of the character holding offset (never splits a UTF-8 sequence).
	int32 CharacterStart(int32 offset) const;
	void WordAt(int32 offset, int32* start, int32* end) const;

	// Shows one line with its baseline's left end at (x, baseline).
	void DrawLine(_cairo* cairo, int32 line, double x, double baseline) const;

	// How many paragraphs, and how many Pango layouts were made so far: lets
	// tests see that an edit re-lays out only what it touches.
	int32 CountParagraphs() const { return static_cast<int32>(fParagraphs.size()); }
	int64 LayoutsMade() const { return fLayoutsMade; }
	// Off, every paragraph is shaped by Pango to find its lines: lets tests
	// hold the table's answers against Pango's own.
	void UseWidthTable(bool use);

private:
	using LayoutPtr = std::unique_ptr<_PangoLayout, TextLayoutDeleter>;

	struct Paragraph {
		int64 start = 0;   // virtual byte offset; real = start - fOffsetBase
		int64 line = 0;    // virtual first line; real = line - fLineBase
		int32 length = 0;  // bytes, with the final newline
		int64 width = -1;   // on one line, in Pango units, when the table knows it
		// Where the lines after the first begin, relative to start: empty
		// for the one-line paragraphs that most are, so they allocate nothing.
		std::vector<int32> wraps;
		mutable LayoutPtr layout;           // made when first needed; null past the cache
	};

	// One edit's bookkeeping, from the paragraphs it touches to those it makes.
	struct Edit {
		int32 first = 0;   // the paragraphs replaced, first to last
		int32 last = 0;
		int32 regionStart = 0;      // real offset of the first
		int32 oldRegionEnd = 0;
		int32 newRegionLength = 0;
		bool isTail = false;        // last is the final paragraph
		int64 oldLines = 0;
		// The first paragraph as it was, reused when its visible text stays.
		bool firstKept = false;
		int32 oldFirstVisible = 0;
		LayoutPtr oldFirstLayout;
		int64 oldFirstWidth = -1;
		std::vector<int32> oldFirstWraps;
		int64 oldFirstStart = 0;
		int64 oldFirstLine = 0;
	};

	static int64 LinesOf(const Paragraph& paragraph)
	{
		return 1 + static_cast<int64>(paragraph.wraps.size());
	}
	static int32 LineOffsetIn(const Paragraph& paragraph, int64 index)
	{
		return index <= 0 ? 0 : paragraph.wraps[index - 1];
	}
	int32 LastParagraphFrom(int64 target, int64 Paragraph::*key) const;
	int32 ParagraphAt(int32 offset) const;
	int32 ParagraphOfLine(int32 line) const;
	int32 RealStart(const Paragraph& paragraph) const
	{
		return static_cast<int32>(paragraph.start - fOffsetBase);
	}
	int32 VisibleLength(const Paragraph& paragraph) const;
	Edit BeginEdit(int32 start, int32 end, const char* text, int32 length);
	void ReplaceBytes(int32 start, int32 end, const char* text, int32 length, const Edit& edit);
	void MakeParagraphs(Edit& edit);
	void PlaceParagraphs(const Edit& edit);
	void LayOut(Paragraph& paragraph, const char* text, int32 length);
	_PangoLayout* MakeLayout(const char* text, int32 length) const;
	_PangoLayout* LayoutFor(const Paragraph& paragraph) const;
	_PangoLayout* LineOf(int32 line, int32* indexInParagraph, const Paragraph** paragraph) const;
	void RelayoutAll();
	const TextWidthTable* Widths();
	void UpdateMetrics();
	void CompactFront();

	std::shared_ptr<const TextWidthTable> fWidths;   // null: shape every paragraph
	bool fUseWidths = true;
	bool fWidthsLooked = false;   // fWidths is set for the current font
	std::vector<Paragraph> fMade;   // reused by each edit for the paragraphs it makes
	std::string fText;
	size_t fFront = 0;   // bytes cut from the front but not yet moved
	mutable int32 fCachedLayouts = 0;
	mutable int64 fLayoutsMade = 0;
	std::deque<Paragraph> fParagraphs;
	int64 fOffsetBase = 0;
	int64 fLineBase = 0;
	mutable LayoutPtr fScratch;   // a layout made for a paragraph the cache had no room for
	mutable int64 fScratchStart = -1;

	_PangoFontMap* fFontMap = nullptr;
	_PangoContext* fContext = nullptr;
	_PangoFontDescription* fFont = nullptr;
	bool fWrap = false;
	float fWidth = 1;   // wrapping stays off until a width is given
	float fLineHeight = 14;
	float fAscent = 11;
};

}  // namespace platform::detail
