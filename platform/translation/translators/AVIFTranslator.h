// AVIF through libavif: 8 to 12 bits per channel, with or without alpha, the
// clean aperture, rotation and mirror the file asks for applied; of an image
// sequence, the first frame.
#pragma once

#include "../Translator.h"

namespace platform::detail {

class AVIFTranslator : public Translator {
public:
	const char* Name() const override { return "AVIF images"; }
	const char* Info() const override { return "Reads AVIF images with libavif"; }
	bool Identify(const uint8* header, size_t length, translator_info* info) const override;
	status_t Translate(BPositionIO* source, BPositionIO* destination) const override;
};

}  // namespace platform::detail
