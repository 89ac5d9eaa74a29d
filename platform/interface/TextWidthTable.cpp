#include "detail/TextWidthTable.h"

#include <hb.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <map>
#include <mutex>
#include <string>

#include "detail/TextShaping.h"

namespace platform::detail {

namespace {

bool IsAsciiLetter(unsigned char c)
{
	return (c | 0x20) >= 'a' && (c | 0x20) <= 'z';
}

// A text in which every ordered pair of the alphabet's characters stands
// side by side exactly once (a de Bruijn sequence of order two).
std::string EveryPair(const std::string& alphabet)
{
	const int32 k = static_cast<int32>(alphabet.size());
	std::string text;
	for (int32 i = 0; i < k; i++) {
		text += alphabet[i];
		for (int32 j = i + 1; j < k; j++) {
			text += alphabet[i];
			text += alphabet[j];
		}
	}
	// That is the Lyndon words of length one and two in order, which joined
	// make a cycle; closing it adds the pair from the last back to the first.
	text += alphabet[0];
	return text;
}

// The one run of the one line of a paragraph, or null when Pango made
// more than that of it.
PangoGlyphItem* OnlyRun(PangoLayout* layout)
{
	if (pango_layout_get_line_count(layout) != 1)
		return nullptr;
	PangoLayoutLine* line = pango_layout_get_line_readonly(layout, 0);
	if (line == nullptr || line->runs == nullptr || line->runs->next != nullptr)
		return nullptr;
	return static_cast<PangoGlyphItem*>(line->runs->data);
}

PangoLayout* LayOutLine(PangoContext* context, const PangoFontDescription* font,
	const std::string& text)
{
	PangoLayout* layout = pango_layout_new(context);
	pango_layout_set_font_description(layout, font);
	pango_layout_set_auto_dir(layout, FALSE);
	pango_layout_set_text(layout, text.data(), static_cast<int>(text.size()));
	return layout;
}

// The glyph widths of a text shaped as one run, glyph for character, in
// order, with no glyph moved off its pen position; false otherwise.
bool GlyphWidths(PangoLayout* layout, int32 length, std::vector<int32>* widths,
	PangoItem** item)
{
	PangoGlyphItem* run = OnlyRun(layout);
	if (run == nullptr || run->item->offset != 0 || run->item->length != length
		|| run->glyphs->num_glyphs != length)
		return false;
	widths->clear();
	for (int32 i = 0; i < length; i++) {
		const PangoGlyphInfo& glyph = run->glyphs->glyphs[i];
		if (run->glyphs->log_clusters[i] != i || glyph.geometry.x_offset != 0
			|| glyph.geometry.y_offset != 0)
			return false;
		widths->push_back(glyph.geometry.width);
	}
	*item = run->item;
	return true;
}

}  // namespace

std::shared_ptr<const TextWidthTable> TextWidthTable::For(PangoContext* context,
	const PangoFontDescription* font)
{
	static std::mutex lock;
	static std::map<std::string, std::shared_ptr<const TextWidthTable>> tables;
	char* description = pango_font_description_to_string(font);
	const char* language = pango_language_to_string(pango_context_get_language(context));
	const cairo_font_options_t* options = pango_cairo_context_get_font_options(context);
	const std::string key = std::string(description) + "|" + (language != nullptr ? language : "")
		+ "|" + std::to_string(options != nullptr ? cairo_font_options_hash(options) : 0);
	g_free(description);
	std::lock_guard<std::mutex> hold(lock);
	std::shared_ptr<const TextWidthTable>& table = tables[key];
	if (!table)
		table = std::make_shared<const TextWidthTable>(context, font);
	return table;
}

TextWidthTable::TextWidthTable(PangoContext* context, const PangoFontDescription* font)
	: fLatin(Index(kCount, 0), 0),
	  fCommon(Index(kCount, 0), 0),
	  fLatinKnown(Index(kCount, 0), false),
	  fCommonKnown(Index(kCount, 0), false)
{
	fUsable = Measure(context, font, true) && Measure(context, font, false);
	fUsable = fUsable && Verify(context, font);
}

bool TextWidthTable::Measure(PangoContext* context, const PangoFontDescription* font,
	bool letters)
{
	std::string alphabet;
	for (int32 c = kFirst; c < kFirst + kCount; c++) {
		if (letters || !IsAsciiLetter(static_cast<unsigned char>(c)))
			alphabet += static_cast<char>(c);
	}
	std::vector<bool>& known = letters ? fLatinKnown : fCommonKnown;
	const PangoScript script = letters ? PANGO_SCRIPT_LATIN : PANGO_SCRIPT_COMMON;
	auto code = [](char c) { return static_cast<unsigned char>(c) - kFirst; };

	// The font and plan Pango picks for such a text, what of the alphabet
	// no substitution can start at, and the pairs that begin a ligature.
	PangoLayout* sample = LayOutLine(context, font, letters ? "a" : "0");
	PangoGlyphItem* sampleRun = OnlyRun(sample);
	std::vector<std::pair<char, char>> ligaturePairs;
	bool ok = sampleRun != nullptr && sampleRun->item->analysis.script == script;
	if (ok) {
		const TextShaping shaping(sampleRun->item, letters ? HB_SCRIPT_LATIN : HB_SCRIPT_COMMON);
		ok = shaping.Valid() && shaping.RemoveSubstitutionStarts(&alphabet, &ligaturePairs)
			&& shaping.ShapesByPairs(alphabet) && !alphabet.empty();
	}
	std::vector<bool> ligatureStart(kCount, false);
	std::vector<bool> ligaturePair(Index(kCount, 0), false);
	for (const auto& [first, second] : ligaturePairs) {
		ligatureStart[code(first)] = true;
		ligaturePair[Index(code(first), code(second))] = true;
	}
	std::string core;
	for (char c : alphabet) {
		if (!ligatureStart[code(c)])
			core += c;
	}

	// Every pair of the characters that begin no ligature in one text,
	// shaped as one run in the sample's font.
	const std::string pairs = ok && !core.empty() ? EveryPair(core) : std::string();
	std::vector<int32> widths;
	PangoItem* item = nullptr;
	PangoLayout* layout = LayOutLine(context, font, pairs);
	ok = ok && GlyphWidths(layout, static_cast<int32>(pairs.size()), &widths, &item)
		&& item->analysis.script == script && item->analysis.font == sampleRun->item->analysis.font;
	for (size_t i = 0; ok && i + 1 < pairs.size(); i++)
		ok = Record(letters, pairs[i], code(pairs[i + 1]), widths[i]);
	g_object_unref(layout);

	// The rest shaped as the layout shapes a run: each character alone,
	// for the last glyph of a text, which nothing follows, and each pair
	// with a character that begins a ligature, unless it is the ligature's.
	if (ok) {
		ok = MeasureShaped(context, &sampleRun->item->analysis, alphabet, ligatureStart,
			ligaturePair, letters);
	}
	g_object_unref(sample);
	if (!ok)
		std::fill(known.begin(), known.end(), false);
	return ok;
}

bool TextWidthTable::Record(bool letters, char first, int32 second, int32 width)
{
	std::vector<int32>& table = letters ? fLatin : fCommon;
	std::vector<bool>& known = letters ? fLatinKnown : fCommonKnown;
	const int32 index = Index(static_cast<unsigned char>(first) - kFirst, second);
	if (known[index] && table[index] != width)
		return false;
	known[index] = true;
	table[index] = width;
	return true;
}

bool TextWidthTable::MeasureShaped(PangoContext* context, const PangoAnalysis* analysis,
	const std::string& alphabet, const std::vector<bool>& ligatureStart,
	const std::vector<bool>& ligaturePair, bool letters)
{
	auto code = [](char c) { return static_cast<unsigned char>(c) - kFirst; };
	bool ok = true;
	const PangoShapeFlags flags = pango_context_get_round_glyph_positions(context)
		? PANGO_SHAPE_ROUND_POSITIONS : PANGO_SHAPE_NONE;
	PangoGlyphString* glyphs = pango_glyph_string_new();
	auto shape = [&](const std::string& text) {
		pango_shape_with_flags(text.data(), static_cast<int>(text.size()), text.data(),
			static_cast<int>(text.size()), analysis, glyphs, flags);
		if (glyphs->num_glyphs != static_cast<int>(text.size()))
			return false;
		for (int32 i = 0; i < glyphs->num_glyphs; i++) {
			if (glyphs->log_clusters[i] != i || glyphs->glyphs[i].geometry.x_offset != 0
				|| glyphs->glyphs[i].geometry.y_offset != 0)
				return false;
		}
		return true;
	};
	for (size_t i = 0; ok && i < alphabet.size(); i++)
		ok = shape(alphabet.substr(i, 1))
			&& Record(letters, alphabet[i], kEnd, glyphs->glyphs[0].geometry.width);
	for (char first : alphabet) {
		for (char second : alphabet) {
			if (!ok || (!ligatureStart[code(first)] && !ligatureStart[code(second)])
				|| ligaturePair[Index(code(first), code(second))])
				continue;
			ok = shape(std::string(1, first) + second)
				&& Record(letters, first, code(second), glyphs->glyphs[0].geometry.width);
		}
	}
	pango_glyph_string_free(glyphs);
	return ok;
}

// A few texts laid out whole must come out as wide as the table says.
bool TextWidthTable::Verify(PangoContext* context, const PangoFontDescription* font) const
{
	uint32 state = 12345;
	auto next = [&state] {
		state = state * 1103515245 + 12345;
		return (state >> 16) & 0x7FFF;
	};
	for (int32 round = 0; round < 16; round++) {
		const std::vector<bool>& known = round % 2 == 0 ? fLatinKnown : fCommonKnown;
		std::string pool;
		for (int32 c = 0; c < kCount; c++) {
			if (known[Index(c, kEnd)])
				pool += static_cast<char>(kFirst + c);
		}
		std::string text;
		const int32 length = 1 + static_cast<int32>(next() % 90);
		for (int32 i = 0; i < length; i++)
			text += pool[next() % pool.size()];
		const int64 width = Width(text.data(), static_cast<int32>(text.size()));
		PangoLayout* layout = LayOutLine(context, font, text);
		PangoRectangle logical;
		pango_layout_line_get_extents(pango_layout_get_line_readonly(layout, 0), nullptr, &logical);
		g_object_unref(layout);
		if (width >= 0 && logical.width != width)
			return false;
	}
	return true;
}

int64 TextWidthTable::Width(const char* text, int32 length) const
{
	if (!fUsable || text == nullptr)
		return -1;
	int64 latin = 0;
	int64 common = 0;
	bool letter = false;
	bool latinKnown = true;
	bool commonKnown = true;
	for (int32 i = 0; i < length; i++) {
		const int32 current = static_cast<unsigned char>(text[i]) - kFirst;
		if (current < 0 || current >= kCount)
			return -1;
		int32 next = kEnd;
		if (i + 1 < length) {
			next = static_cast<unsigned char>(text[i + 1]) - kFirst;
			if (next < 0 || next >= kCount)
				return -1;
		}
		letter = letter || IsAsciiLetter(static_cast<unsigned char>(text[i]));
		const int32 index = Index(current, next);
		latinKnown = latinKnown && fLatinKnown[index];
		commonKnown = commonKnown && fCommonKnown[index];
		latin += fLatin[index];
		common += fCommon[index];
	}
	if (letter)
		return latinKnown ? latin : -1;
	return commonKnown ? common : -1;
}

}  // namespace platform::detail
