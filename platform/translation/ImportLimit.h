// The import limit: the largest image the translators turn into a bitmap.
// A translator refuses a larger one with B_IMAGE_TOO_LARGE, judged from the
// image's header before anything that size is allocated, and notes on the
// calling thread the size the header claimed, so that a caller can say it.
// Within the limit, a decoder holds at most a quarter of the bitmap's size
// beside the bitmap, and B_IMPORT_DECODER_ALLOWANCE more: an image whose
// decoder would need more (a progressive JPEG's coefficients, a lossless
// WebP's own image, the surfaces an SVG filter draws on) is refused before
// its decode starts, with B_IMAGE_TOO_LARGE_TO_DECODE.
#pragma once

#include "../support/SupportDefs.h"

inline constexpr uint64 B_IMPORT_MAX_PIXELS = uint64(1) << 28;
inline constexpr uint64 B_IMPORT_MAX_BYTES = uint64(1) << 30;
inline constexpr uint64 B_IMPORT_DECODER_ALLOWANCE = uint64(128) << 20;

// The width and height claimed by the image that the last translation on
// this thread refused with B_IMAGE_TOO_LARGE or B_IMAGE_TOO_LARGE_TO_DECODE.
// False when none was refused.
bool get_refused_import_size(uint64* width, uint64* height);
