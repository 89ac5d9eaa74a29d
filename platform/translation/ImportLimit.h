// The import limit: the largest image the translators turn into a bitmap.
// A translator refuses a larger one with B_IMAGE_TOO_LARGE, judged from the
// image's header before anything that size is allocated, and notes on the
// calling thread the size the header claimed, so that a caller can say it.
#pragma once

#include "../support/SupportDefs.h"

inline constexpr uint64 B_IMPORT_MAX_PIXELS = uint64(1) << 28;
inline constexpr uint64 B_IMPORT_MAX_BYTES = uint64(1) << 30;

// The width and height claimed by the image that the last translation on
// this thread refused with B_IMAGE_TOO_LARGE. False when none was refused.
bool get_refused_import_size(uint64* width, uint64* height);
