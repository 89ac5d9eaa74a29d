// What an image file's first bytes state, before anything is decoded: its
// format, its width and height, and what decoding it will cost in memory.
#pragma once

#include <support/SupportDefs.h>

#include <cstddef>

class BPositionIO;

struct ImageHeader {
	const char* format = nullptr;   // "PNG", "JPEG", "GIF", "BMP" or "WebP"
	uint64 width = 0;
	uint64 height = 0;
	// Its decoder keeps a whole second image beside the bitmap (progressive
	// JPEG's coefficients, WebP's own pixel buffer).
	bool decoderHoldsImage = false;
};

// False when the header is of no format read here or states no size.
bool ReadImageHeader(BPositionIO* source, ImageHeader* header);

// The bytes a decode of source takes at its height: the bitmap (4 bytes a
// pixel) and what that format's decoder keeps beside it. 0 when the header
// is of no format counted here or states no size: then nothing is known.
size_t DecodeCost(BPositionIO* source);
