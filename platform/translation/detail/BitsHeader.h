// The 32-byte header of the bitmap stream: reading it from and writing it to
// its big-endian byte form, and judging whether it describes a bitmap the
// kit will build.
#pragma once

#include "../../support/SupportDefs.h"
#include "../TranslatorFormats.h"

namespace platform::detail {

class BitsHeader {
public:
	static constexpr size_t kSize = 32;

	// A header for a bitmap of width x height pixels, top-left at 0, 0.
	static TranslatorBitmap For(uint32 width, uint32 height, color_space space);

	static void Write(const TranslatorBitmap& header, uint8* bytes);
	static TranslatorBitmap Read(const uint8* bytes);

	// B_OK when the magic, the sizes and the import limit all agree.
	static status_t Check(const TranslatorBitmap& header);

	// Pixel width and height of a header that passed Check.
	static uint32 Width(const TranslatorBitmap& header);
	static uint32 Height(const TranslatorBitmap& header);
};

}  // namespace platform::detail
