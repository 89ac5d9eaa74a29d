// One row of a bitmap in any colour space the platform draws from, as
// blue, green, red, alpha bytes (the order of B_RGBA32): what drawing a
// bitmap and reading one out both start from.
#pragma once

#include "../support/GraphicsDefs.h"
#include "../support/SupportDefs.h"

namespace platform::detail {

// True for the colour spaces RowToRGBA32 reads. The colour-mapped one is
// not among them: its colours live in the system palette.
bool ReadsColourSpace(color_space space);

// Writes width pixels of the row at in, of colour space space, to out
// (width * 4 bytes). B_RGB32, and every space without alpha, come out
// opaque; B_RGBA15's one alpha bit becomes 0 or 255.
void RowToRGBA32(const uint8* in, color_space space, int32 width, uint8* out);
// The same for height rows, inBytesPerRow and outBytesPerRow apart.
void RowsToRGBA32(const uint8* in, int32 inBytesPerRow, color_space space, int32 width,
	int32 height, uint8* out, int32 outBytesPerRow);

}  // namespace platform::detail
