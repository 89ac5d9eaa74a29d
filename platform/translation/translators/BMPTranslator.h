// Windows and OS/2 bitmaps ("BM"). The translator checks the headers, the
// sizes against the file and the run-length data against the picture, so
// that a damaged file is refused instead of coming out clipped or partly
// blank. It decodes uncompressed files itself, a row at a time into the
// bitmap; SDL's loader decodes the run-length ones.
#pragma once

#include "../Translator.h"

namespace platform::detail {

class BMPTranslator : public Translator {
public:
	const char* Name() const override { return "BMP images"; }
	const char* Info() const override { return "Reads Windows and OS/2 bitmaps"; }
	bool Identify(const uint8* header, size_t length, translator_info* info) const override;
	status_t Translate(BPositionIO* source, BPositionIO* destination) const override;
};

}  // namespace platform::detail
