// Every other image format: whatever the installed gdk-pixbuf loaders read
// (GIF, TIFF, TGA, ICO, PNM, XPM, SVG, ...). Of an animation, the first
// frame. Formats the kit reads natively are left to their own translators.
#pragma once

#include <string>
#include <vector>

#include "../Translator.h"

namespace platform::detail {

class PixbufTranslator : public Translator {
public:
	PixbufTranslator();
	~PixbufTranslator() override;

	const char* Name() const override { return "gdk-pixbuf images"; }
	const char* Info() const override { return "Reads the formats of the installed gdk-pixbuf loaders"; }
	bool Identify(const uint8* header, size_t length, translator_info* info) const override;
	status_t Translate(BPositionIO* source, BPositionIO* destination) const override;

private:
	struct Format;

	// The loader whose signature fits the header best, or null.
	const Format* Match(const uint8* header, size_t length) const;

	std::vector<Format> fFormats;
};

}  // namespace platform::detail
