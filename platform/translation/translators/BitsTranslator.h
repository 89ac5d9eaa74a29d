// The platform's own bitmap stream form stored in a file: a 'bits' header
// and the pixels, passed through after the header has been checked.
#pragma once

#include "../Translator.h"

namespace platform::detail {

class BitsTranslator : public Translator {
public:
	const char* Name() const override { return "Bitmap stream images"; }
	const char* Info() const override { return "Reads files in the bitmap stream form"; }
	bool Identify(const uint8* header, size_t length, translator_info* info) const override;
	status_t Translate(BPositionIO* source, BPositionIO* destination) const override;
};

}  // namespace platform::detail
