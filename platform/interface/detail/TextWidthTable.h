// The width Pango gives a paragraph of printable ASCII, found by adding up
// table entries instead of shaping it. In a font whose shaping of these
// characters changes nothing but the advance of a glyph according to the
// glyph after it (pair kerning), each glyph's width is fixed by that pair,
// so a table of every pair gives the exact width of any such text. The
// table is measured from Pango's own layouts of texts holding every pair,
// and is used only when the font's layout tables show that nothing beyond
// pairs can act on these characters; characters at which a substitution
// can begin, and pairs that begin a ligature, are left out, and a text
// holding one is shaped as before.
#pragma once

#include <memory>
#include <vector>

#include "../../support/SupportDefs.h"

struct _PangoAnalysis;
struct _PangoContext;
struct _PangoFontDescription;

namespace platform::detail {

class TextWidthTable {
public:
	// The table for the font on the context, measured once per font and
	// shared by every text that uses it.
	static std::shared_ptr<const TextWidthTable> For(_PangoContext* context,
		const _PangoFontDescription* font);

	bool Usable() const { return fUsable; }
	// The width in Pango units of the text laid out on one line as a
	// paragraph of its own, or -1 when it holds a byte outside printable
	// ASCII or the table is not usable.
	int64 Width(const char* text, int32 length) const;

	TextWidthTable(_PangoContext* context, const _PangoFontDescription* font);

private:
	static constexpr int32 kFirst = 0x20;
	static constexpr int32 kCount = 0x7F - 0x20;   // printable ASCII
	static constexpr int32 kEnd = kCount;         // "followed by nothing"

	static int32 Index(int32 first, int32 second) { return first * (kCount + 1) + second; }
	bool Measure(_PangoContext* context, const _PangoFontDescription* font, bool letters);
	// Records a width; false when the pair was known as another.
	bool Record(bool letters, char first, int32 second, int32 width);
	// Shapes each character alone, and each pair with one that begins a
	// ligature (but the ligature's own), as the layout shapes a run.
	bool MeasureShaped(_PangoContext* context, const _PangoAnalysis* analysis,
		const std::string& alphabet, const std::vector<bool>& ligatureStart,
		const std::vector<bool>& ligaturePair, bool letters);
	bool Verify(_PangoContext* context, const _PangoFontDescription* font) const;

	bool fUsable = false;
	// Width of the first character followed by the second (or by nothing),
	// in a paragraph with a letter (Latin) and in one without (Common):
	// Pango shapes the two with different scripts.
	std::vector<int32> fLatin;
	std::vector<int32> fCommon;
	// The pairs each table holds: none with a character at which a
	// substitution can begin, nor the first two of a ligature; a text with
	// any other is shaped instead.
	std::vector<bool> fLatinKnown;
	std::vector<bool> fCommonKnown;
};

}  // namespace platform::detail
