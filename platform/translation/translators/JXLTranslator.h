// JPEG XL through libjxl: lossy and lossless, 8 to 16 bits per channel
// rounded to eight, grey or colour, with or without alpha, in the
// orientation the file gives; of an animation, the first frame as shown.
#pragma once

#include "../Translator.h"

namespace platform::detail {

class JXLTranslator : public Translator {
public:
	const char* Name() const override { return "JPEG XL images"; }
	const char* Info() const override { return "Reads JPEG XL images with libjxl"; }
	bool Identify(const uint8* header, size_t length, translator_info* info) const override;
	status_t Translate(BPositionIO* source, BPositionIO* destination) const override;
};

}  // namespace platform::detail
