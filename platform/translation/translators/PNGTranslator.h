// PNG through libpng: every colour type and bit depth, interlaced or not.
// Palettes and tRNS become alpha, 16-bit samples keep their high byte, and
// the file's gamma is not applied: pixels come out as stored. Plain 8-bit
// RGB files, the common case, are read by PNGTruecolourReader instead, to
// the same pixels.
#pragma once

#include "../Translator.h"

namespace platform::detail {

class PNGTranslator : public Translator {
public:
	const char* Name() const override { return "PNG images"; }
	const char* Info() const override { return "Reads PNG images with libpng"; }
	bool Identify(const uint8* header, size_t length, translator_info* info) const override;
	status_t Translate(BPositionIO* source, BPositionIO* destination) const override;
};

}  // namespace platform::detail
