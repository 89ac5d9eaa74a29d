// A font: family, style and size. Text is drawn and measured with Pango.
#pragma once

#include <string>

#include "../support/SupportDefs.h"

// Distances in the same units as the font size; GetHeight does not give a negative leading.
struct font_height {
	float ascent;
	float descent;
	float leading;
};

// A plain value: copies are independent, and changing one leaves the others alone.
class BFont {
public:
	BFont();   // the plain font
	BFont(const BFont& font) = default;
	BFont& operator=(const BFont& font) = default;

	void SetSize(float size);
	float Size() const { return fSize; }
	void SetBold(bool bold) { fBold = bold; }
	bool IsBold() const { return fBold; }
	// Null is stored as an empty family name.
	void SetFamily(const char* family) { fFamily = family ? family : ""; }
	// The pointer holds until the family changes or the font is destroyed.
	const char* Family() const { return fFamily.c_str(); }

	float StringWidth(const char* string) const;
	// The length counts bytes of UTF-8, not characters.
	float StringWidth(const char* string, int32 length) const;
	void GetHeight(font_height* height) const;

	// Compares the same three fields that pick a font's cached metrics.
	bool operator==(const BFont& other) const
	{
		return fSize == other.fSize && fBold == other.fBold && fFamily == other.fFamily;
	}

private:
	std::string fFamily = "DejaVu Sans";
	float fSize = 12.0f;
	bool fBold = false;
};

extern const BFont* be_plain_font;   // DejaVu Sans 12
extern const BFont* be_bold_font;
extern const BFont* be_fixed_font;
