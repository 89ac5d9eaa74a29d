// HEIC and other HEIF images through libheif (HEVC through libde265): 8 to
// 12 bits per channel, with or without alpha, libheif applying the clean
// aperture, rotation and mirror; the primary image of the file (the first
// frame of a sequence, the whole picture of a grid).
#pragma once

#include "../Translator.h"

namespace platform::detail {

class HEIFTranslator : public Translator {
public:
	const char* Name() const override { return "HEIF images"; }
	const char* Info() const override { return "Reads HEIC and HEIF images with libheif"; }
	bool Identify(const uint8* header, size_t length, translator_info* info) const override;
	status_t Translate(BPositionIO* source, BPositionIO* destination) const override;
};

}  // namespace platform::detail
