// WebP through libwebp: lossy, lossless and with alpha; of an animation, the
// first frame.
#pragma once

#include "../Translator.h"

namespace platform::detail {

class WebPTranslator : public Translator {
public:
	const char* Name() const override { return "WebP images"; }
	const char* Info() const override { return "Reads WebP images with libwebp"; }
	bool Identify(const uint8* header, size_t length, translator_info* info) const override;
	status_t Translate(BPositionIO* source, BPositionIO* destination) const override;
};

}  // namespace platform::detail
