// An item's font and shaping plan, as Pango shapes with them, and what
// the font's substitution and positioning tables do to a plain text in it:
// what lets the width table know a text's width without shaping it.
#pragma once

#include <hb.h>
#include <pango/pango.h>

#include <string>
#include <utility>
#include <vector>

#include "../../support/SupportDefs.h"

namespace platform::detail {

class TextShaping {
public:
	TextShaping(PangoItem* item, hb_script_t script);
	~TextShaping();
	TextShaping(const TextShaping&) = delete;
	TextShaping& operator=(const TextShaping&) = delete;

	bool Valid() const { return fPlan != nullptr; }

	bool Glyph(char c, hb_codepoint_t* glyph) const;
	// Removes from the alphabet every character at which a substitution
	// of the plan can begin; false when the table cannot be read.
	bool RemoveSubstitutionStarts(std::string* alphabet,
		std::vector<std::pair<char, char>>* ligaturePairs) const;
	// Whether the plan can do nothing to a text of the alphabet but
	// adjust the advances of adjacent pairs.
	bool ShapesByPairs(const std::string& alphabet) const;

private:
	hb_font_t* fFont = nullptr;
	hb_face_t* fFace = nullptr;
	hb_shape_plan_t* fPlan = nullptr;
};

}  // namespace platform::detail
