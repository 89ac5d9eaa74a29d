// JPEG through libjpeg-turbo: baseline, progressive and arithmetic-coded;
// colour, greyscale and CMYK (Adobe's inverted CMYK included). Pixels come
// out as stored: an EXIF orientation is not applied.
#pragma once

#include "../Translator.h"

namespace platform::detail {

class JPEGTranslator : public Translator {
public:
	const char* Name() const override { return "JPEG images"; }
	const char* Info() const override { return "Reads JPEG images with libjpeg-turbo"; }
	bool Identify(const uint8* header, size_t length, translator_info* info) const override;
	status_t Translate(BPositionIO* source, BPositionIO* destination) const override;
};

}  // namespace platform::detail
