#include "detail/TextShaping.h"

#include <hb-aat.h>
#include <hb-ot.h>

#include <algorithm>

namespace platform::detail {

namespace {

// Big-endian reads from a font table; a read past its end clears ok.
class TableReader {
public:
	explicit TableReader(hb_blob_t* blob)
	{
		unsigned int size = 0;
		fData = hb_blob_get_data(blob, &size);
		fSize = size;
	}

	uint32 U16(uint32 at)
	{
		if (fData == nullptr || static_cast<uint64>(at) + 2 > fSize) {
			fOk = false;
			return 0;
		}
		return (static_cast<uint8>(fData[at]) << 8) | static_cast<uint8>(fData[at + 1]);
	}
	uint32 U32(uint32 at) { return (U16(at) << 16) | U16(at + 2); }
	bool Ok() const { return fOk; }

	// The lookup's type (with extensions resolved per subtable, so the
	// type given is the lookup's own) and the offsets of its subtables.
	bool Lookup(uint32 index, uint32 extensionType, uint32* type, uint32* flags,
		std::vector<std::pair<uint32, uint32>>* subtables)
	{
		const uint32 list = U16(8);
		if (!fOk || index >= U16(list))
			return false;
		const uint32 lookup = list + U16(list + 2 + 2 * index);
		*type = U16(lookup);
		*flags = U16(lookup + 2);
		const uint32 count = U16(lookup + 4);
		subtables->clear();
		for (uint32 i = 0; fOk && i < count; i++) {
			uint32 subtable = lookup + U16(lookup + 6 + 2 * i);
			uint32 subtableType = *type;
			if (*type == extensionType) {
				subtableType = U16(subtable + 2);
				subtable += U32(subtable + 4);
			}
			subtables->emplace_back(subtableType, subtable);
		}
		return fOk;
	}

	// Adds the glyphs of the coverage table at the offset.
	void Coverage(uint32 at, hb_set_t* glyphs)
	{
		const uint32 format = U16(at);
		const uint32 count = U16(at + 2);
		for (uint32 i = 0; fOk && i < count; i++) {
			if (format == 1) {
				hb_set_add(glyphs, U16(at + 4 + 2 * i));
			} else if (format == 2) {
				const uint32 first = U16(at + 4 + 6 * i);
				const uint32 last = U16(at + 6 + 6 * i);
				if (first <= last)
					hb_set_add_range(glyphs, first, last);
			} else {
				fOk = false;
			}
		}
	}

	// The glyphs of the coverage table at the offset, in coverage order.
	void CoverageList(uint32 at, std::vector<uint32>* glyphs)
	{
		glyphs->clear();
		const uint32 format = U16(at);
		const uint32 count = U16(at + 2);
		for (uint32 i = 0; fOk && i < count; i++) {
			if (format == 1) {
				glyphs->push_back(U16(at + 4 + 2 * i));
			} else if (format == 2) {
				for (uint32 glyph = U16(at + 4 + 6 * i); fOk && glyph <= U16(at + 6 + 6 * i); glyph++)
					glyphs->push_back(glyph);
			} else {
				fOk = false;
			}
		}
	}

	// The glyph's class under the class definition at the offset; 0 for
	// a glyph it does not list.
	uint32 ClassOf(uint32 at, uint32 glyph)
	{
		const uint32 format = U16(at);
		if (format == 1) {
			const uint32 start = U16(at + 2);
			if (glyph >= start && glyph - start < U16(at + 4))
				return U16(at + 6 + 2 * (glyph - start));
			return 0;
		}
		if (format != 2) {
			fOk = false;
			return 0;
		}
		const uint32 count = U16(at + 2);
		for (uint32 i = 0; fOk && i < count; i++) {
			if (glyph >= U16(at + 4 + 6 * i) && glyph <= U16(at + 6 + 6 * i))
				return U16(at + 8 + 6 * i);
		}
		return 0;
	}

	// The classes the glyphs fall in under the class definition.
	void ClassesOf(uint32 at, const hb_set_t* glyphs, hb_set_t* classes)
	{
		hb_codepoint_t glyph = HB_SET_VALUE_INVALID;
		while (fOk && hb_set_next(glyphs, &glyph))
			hb_set_add(classes, ClassOf(at, glyph));
	}

	// Whether each of the count values at the offset is in the set.
	bool AllIn(uint32 at, uint32 count, const hb_set_t* values)
	{
		for (uint32 i = 0; fOk && i < count; i++) {
			if (!hb_set_has(values, U16(at + 2 * i)))
				return false;
		}
		return fOk;
	}

private:
	const char* fData = nullptr;
	uint64 fSize = 0;
	bool fOk = true;
};

// Whether a contextual subtable given by glyphs (format 1) or by classes
// (format 2) has a rule that a text of the given glyphs could match: each
// glyph or class a rule asks for must be one the text can have. The
// dotless i that only an accent after it calls for is such a rule.
bool ContextCanMatch(TableReader& gsub, uint32 subtable, bool chained, const hb_set_t* textGlyphs)
{
	const uint32 format = gsub.U16(subtable);
	// What each part of a rule is drawn from: glyphs, or the text's classes
	// under the backtrack, input and lookahead class definitions.
	hb_set_t* sets[3] = {hb_set_create(), hb_set_create(), hb_set_create()};
	uint32 setCountAt = subtable + 4;
	if (format == 1) {
		for (hb_set_t* set : sets)
			hb_set_union(set, textGlyphs);
	} else if (chained) {
		for (int32 i = 0; i < 3; i++)
			gsub.ClassesOf(subtable + gsub.U16(subtable + 4 + 2 * i), textGlyphs, sets[i]);
		setCountAt = subtable + 10;
	} else {
		for (hb_set_t* set : sets)
			gsub.ClassesOf(subtable + gsub.U16(subtable + 4), textGlyphs, set);
		setCountAt = subtable + 6;
	}
	bool canMatch = false;
	const uint32 setCount = gsub.U16(setCountAt);
	for (uint32 i = 0; gsub.Ok() && !canMatch && i < setCount; i++) {
		const uint32 setOffset = gsub.U16(setCountAt + 2 + 2 * i);
		// A class set serves the first glyphs of its class alone.
		if (setOffset == 0 || (format == 2 && !hb_set_has(sets[1], i)))
			continue;
		const uint32 ruleSet = subtable + setOffset;
		const uint32 ruleCount = gsub.U16(ruleSet);
		for (uint32 r = 0; gsub.Ok() && !canMatch && r < ruleCount; r++) {
			const uint32 rule = ruleSet + gsub.U16(ruleSet + 2 + 2 * r);
			if (chained) {
				const uint32 backtrack = rule;
				const uint32 input = backtrack + 2 + 2 * gsub.U16(backtrack);
				const uint32 inputCount = gsub.U16(input);
				const uint32 lookahead = input + 2 + 2 * (inputCount > 0 ? inputCount - 1 : 0);
				canMatch = gsub.AllIn(backtrack + 2, gsub.U16(backtrack), sets[0])
					&& gsub.AllIn(input + 2, inputCount > 0 ? inputCount - 1 : 0, sets[1])
					&& gsub.AllIn(lookahead + 2, gsub.U16(lookahead), sets[2]);
			} else {
				const uint32 inputCount = gsub.U16(rule);
				canMatch = gsub.AllIn(rule + 4, inputCount > 0 ? inputCount - 1 : 0, sets[1]);
			}
		}
	}
	for (hb_set_t* set : sets)
		hb_set_destroy(set);
	return canMatch || !gsub.Ok();
}

// Adds the glyphs at which a substitution lookup can begin to act on a
// text of the given glyphs: every kind of substitution, contextual ones
// too, starts at a glyph of the subtable's (first input) coverage, so a
// text without any of them goes through the lookup unchanged. A context
// that such a text cannot match adds nothing, and a ligature of two or
// more glyphs adds the pair it begins with instead of its first glyph:
// fi forms only where f stands before i.
bool AddSubstitutionStarts(TableReader& gsub, uint32 lookup, const hb_set_t* textGlyphs,
	hb_set_t* starts, std::vector<std::pair<uint32, uint32>>* ligaturePairs)
{
	constexpr uint32 kLigature = 4;
	constexpr uint32 kIgnoreBaseGlyphs = 0x0002;
	constexpr uint32 kContext = 5;
	constexpr uint32 kChainedContext = 6;
	constexpr uint32 kExtension = 7;
	uint32 type = 0;
	uint32 flags = 0;
	std::vector<std::pair<uint32, uint32>> subtables;
	if (!gsub.Lookup(lookup, kExtension, &type, &flags, &subtables))
		return false;
	hb_set_t* coverage = hb_set_create();
	// Whether every coverage of a list (count, then offsets from the
	// subtable) holds a glyph of the text.
	auto allMet = [&](uint32 subtable, uint32 countAt, uint32 offsetsAt) {
		const uint32 count = gsub.U16(countAt);
		for (uint32 i = 0; gsub.Ok() && i < count; i++) {
			hb_set_clear(coverage);
			gsub.Coverage(subtable + gsub.U16(offsetsAt + 2 * i), coverage);
			hb_set_intersect(coverage, textGlyphs);
			if (hb_set_is_empty(coverage))
				return false;
		}
		return true;
	};
	bool ok = true;
	std::vector<uint32> firstGlyphs;
	for (const auto& [subtableType, subtable] : subtables) {
		const uint32 format = gsub.U16(subtable);
		uint32 first = subtable + gsub.U16(subtable + 2);
		if (subtableType == kLigature && format == 1 && (flags & kIgnoreBaseGlyphs) == 0) {
			gsub.CoverageList(first, &firstGlyphs);
			for (uint32 i = 0; gsub.Ok() && i < firstGlyphs.size() && i < gsub.U16(subtable + 4); i++) {
				if (!hb_set_has(textGlyphs, firstGlyphs[i]))
					continue;
				const uint32 set = subtable + gsub.U16(subtable + 6 + 2 * i);
				const uint32 count = gsub.U16(set);
				for (uint32 j = 0; gsub.Ok() && j < count; j++) {
					const uint32 ligature = set + gsub.U16(set + 2 + 2 * j);
					if (gsub.U16(ligature + 2) < 2)
						hb_set_add(starts, firstGlyphs[i]);
					else
						ligaturePairs->emplace_back(firstGlyphs[i], gsub.U16(ligature + 4));
				}
			}
			continue;
		}
		const bool contextual = subtableType == kContext || subtableType == kChainedContext;
		if (contextual && format == 3) {
			if (subtableType == kContext) {
				if (gsub.U16(subtable + 2) == 0) {
					ok = false;
					break;
				}
				if (!allMet(subtable, subtable + 2, subtable + 6))
					continue;
				first = subtable + gsub.U16(subtable + 6);
			} else {
				const uint32 backtrack = subtable + 2;
				const uint32 input = backtrack + 2 + 2 * gsub.U16(backtrack);
				const uint32 lookahead = input + 2 + 2 * gsub.U16(input);
				if (gsub.U16(input) == 0) {
					ok = false;
					break;
				}
				if (!allMet(subtable, backtrack, backtrack + 2) || !allMet(subtable, input, input + 2)
					|| !allMet(subtable, lookahead, lookahead + 2))
					continue;
				first = subtable + gsub.U16(input + 2);
			}
		} else if (contextual && (format == 1 || format == 2)) {
			if (!ContextCanMatch(gsub, subtable, subtableType == kChainedContext, textGlyphs))
				continue;
		} else if (contextual || subtableType < 1 || subtableType > 8 || subtableType == kExtension) {
			ok = false;
			break;
		}
		gsub.Coverage(first, starts);
	}
	hb_set_destroy(coverage);
	return ok && gsub.Ok();
}

// Whether a positioning lookup acts on glyphs that are not marks only by
// adjacent pairs: pair adjustment that moves only the first glyph's
// advance and does not skip base glyphs, or attachment of marks (which
// does nothing in a text without marks).
bool ActsOnPairsOnly(TableReader& gpos, uint32 lookup)
{
	constexpr uint32 kIgnoreBaseGlyphs = 0x0002;
	constexpr uint32 kPair = 2;
	constexpr uint32 kMarkToBase = 4;
	constexpr uint32 kMarkToMark = 6;
	constexpr uint32 kExtension = 9;
	uint32 type = 0;
	uint32 flags = 0;
	std::vector<std::pair<uint32, uint32>> subtables;
	if (!gpos.Lookup(lookup, kExtension, &type, &flags, &subtables))
		return false;
	for (const auto& [subtableType, subtable] : subtables) {
		if (subtableType >= kMarkToBase && subtableType <= kMarkToMark)
			continue;
		if (subtableType != kPair || (flags & kIgnoreBaseGlyphs) != 0)
			return false;
		// The second value record: anything in it moves the second glyph,
		// and makes the lookup skip that glyph as the first of the next pair.
		if (gpos.U16(subtable + 6) != 0)
			return false;
	}
	return gpos.Ok();
}

}  // namespace

TextShaping::TextShaping(PangoItem* item, hb_script_t script)
{
	fFont = pango_font_get_hb_font(item->analysis.font);
	if (fFont == nullptr)
		return;
	fFace = hb_font_get_face(fFont);
	hb_feature_t features[64];
	guint featureCount = 0;
	pango_font_get_features(item->analysis.font, features, G_N_ELEMENTS(features),
		&featureCount);
	hb_segment_properties_t properties = HB_SEGMENT_PROPERTIES_DEFAULT;
	properties.direction = HB_DIRECTION_LTR;
	properties.script = script;
	const char* language = pango_language_to_string(item->analysis.language);
	properties.language = language != nullptr ? hb_language_from_string(language, -1)
		: HB_LANGUAGE_INVALID;
	fPlan = hb_shape_plan_create_cached(fFace, &properties, features, featureCount, nullptr);
}

TextShaping::~TextShaping()
{
	if (fPlan != nullptr)
		hb_shape_plan_destroy(fPlan);
}

bool TextShaping::Glyph(char c, hb_codepoint_t* glyph) const
{
	return hb_font_get_nominal_glyph(fFont, static_cast<unsigned char>(c), glyph);
}

bool TextShaping::RemoveSubstitutionStarts(std::string* alphabet,
	std::vector<std::pair<char, char>>* ligaturePairs) const
{
	hb_blob_t* blob = hb_face_reference_table(fFace, HB_OT_TAG_GSUB);
	TableReader gsub(blob);
	hb_set_t* lookups = hb_set_create();
	hb_set_t* starts = hb_set_create();
	hb_set_t* textGlyphs = hb_set_create();
	std::vector<std::pair<uint32, uint32>> glyphPairs;
	hb_ot_shape_plan_collect_lookups(fPlan, HB_OT_TAG_GSUB, lookups);
	bool ok = true;
	// Leaving characters out can only keep more contexts from matching,
	// so this settles in a few rounds.
	for (bool changed = true; ok && changed;) {
		hb_set_clear(textGlyphs);
		for (char c : *alphabet) {
			hb_codepoint_t glyph = 0;
			if (!Glyph(c, &glyph))
				ok = false;
			hb_set_add(textGlyphs, glyph);
		}
		hb_set_clear(starts);
		glyphPairs.clear();
		hb_codepoint_t lookup = HB_SET_VALUE_INVALID;
		while (ok && hb_set_next(lookups, &lookup))
			ok = AddSubstitutionStarts(gsub, lookup, textGlyphs, starts, &glyphPairs);
		std::string kept;
		for (char c : *alphabet) {
			hb_codepoint_t glyph = 0;
			if (Glyph(c, &glyph) && !hb_set_has(starts, glyph))
				kept += c;
		}
		changed = kept != *alphabet;
		*alphabet = kept;
	}
	ligaturePairs->clear();
	for (char first : *alphabet) {
		for (char second : *alphabet) {
			hb_codepoint_t firstGlyph = 0;
			hb_codepoint_t secondGlyph = 0;
			Glyph(first, &firstGlyph);
			Glyph(second, &secondGlyph);
			for (const auto& [a, b] : glyphPairs) {
				if (a == firstGlyph && b == secondGlyph) {
					ligaturePairs->emplace_back(first, second);
					break;
				}
			}
		}
	}
	hb_set_destroy(textGlyphs);
	hb_set_destroy(starts);
	hb_set_destroy(lookups);
	hb_blob_destroy(blob);
	return ok;
}

bool TextShaping::ShapesByPairs(const std::string& alphabet) const
{
	if (hb_aat_layout_has_substitution(fFace) || hb_aat_layout_has_positioning(fFace)
		|| hb_aat_layout_has_tracking(fFace))
		return false;
	hb_set_t* glyphs = hb_set_create();
	bool ok = true;
	for (char c : alphabet) {
		hb_codepoint_t glyph = 0;
		if (!Glyph(c, &glyph)) {
			ok = false;
			break;
		}
		const hb_ot_layout_glyph_class_t glyphClass = hb_ot_layout_get_glyph_class(fFace, glyph);
		if (glyphClass != HB_OT_LAYOUT_GLYPH_CLASS_UNCLASSIFIED
			&& glyphClass != HB_OT_LAYOUT_GLYPH_CLASS_BASE_GLYPH)
			ok = false;
		hb_set_add(glyphs, glyph);
	}
	hb_blob_t* blob = hb_face_reference_table(fFace, HB_OT_TAG_GPOS);
	TableReader gpos(blob);
	hb_set_t* lookups = hb_set_create();
	hb_ot_shape_plan_collect_lookups(fPlan, HB_OT_TAG_GPOS, lookups);
	hb_set_t* sets[4] = {hb_set_create(), hb_set_create(), hb_set_create(), hb_set_create()};
	hb_codepoint_t lookup = HB_SET_VALUE_INVALID;
	while (ok && hb_set_next(lookups, &lookup)) {
		for (hb_set_t* set : sets)
			hb_set_clear(set);
		hb_ot_layout_lookup_collect_glyphs(fFace, HB_OT_TAG_GPOS, lookup, sets[0], sets[1],
			sets[2], sets[3]);
		for (int32 i = 1; i < 4; i++)
			hb_set_union(sets[0], sets[i]);
		hb_set_intersect(sets[0], glyphs);
		if (!hb_set_is_empty(sets[0]) && !ActsOnPairsOnly(gpos, lookup))
			ok = false;
	}
	for (hb_set_t* set : sets)
		hb_set_destroy(set);
	hb_set_destroy(lookups);
	hb_blob_destroy(blob);
	hb_set_destroy(glyphs);
	return ok;
}

}  // namespace platform::detail
