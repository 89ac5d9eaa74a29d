// The common PNG read without libpng: 8-bit RGB, not interlaced, no tRNS,
// inflated whole by libdeflate straight into the bitmap's own memory and
// unfiltered there. libpng streams its inflate through zlib and unfilters
// in plain C, which is most of the time an import of such a file takes.
#pragma once

#include "../../support/SupportDefs.h"

class BPositionIO;

namespace platform::detail {

class BitmapSink;

// Reads the PNG at the source's position into the sink when the file is one
// this reader takes and sets *status; otherwise leaves the source where it
// was and the sink untouched and returns false, for libpng to read it. The
// chunk order, IHDR, every checksum but the image data's and the import
// limit are checked before the sink is begun, the image data's as it is read
// into the bitmap. Anything this reader does not take as libpng would (other
// layouts, chunks libpng would warn about or refuse, compressed data too
// large to share the bitmap's memory) is left to libpng.
bool ReadTruecolourPNG(BPositionIO* source, BitmapSink& sink, status_t* status);

// Rows of 8-bit red, green, blue become blue, green, red, opaque alpha, four
// pixels (three words in, four out) at a time. In place works with the
// samples at the end of the row's memory (in = out + width): each group and
// each last pixel is read before it is written, and what is written ends
// before the next pixel's samples.
void SpreadRGB(const uint8* in, uint8* out, uint32 width);

}  // namespace platform::detail
