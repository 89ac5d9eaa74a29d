// The largest bitmap the platform makes, and so the largest image the
// translators turn into one. The translators check it against the image's
// own header, before any pixel memory is taken, so that a small file
// claiming a huge picture cannot exhaust memory.
#pragma once

#include "../support/SupportDefs.h"

namespace platform::detail {

inline constexpr uint64 kMaxImportPixels = uint64(1) << 28;
inline constexpr uint64 kMaxImportBytes = uint64(1) << 30;

inline bool WithinImportLimit(uint64 width, uint64 height, uint64 bytes)
{
	if (width == 0 || height == 0)
		return false;
	if (width > kMaxImportPixels || height > kMaxImportPixels)
		return false;
	return width * height <= kMaxImportPixels && bytes <= kMaxImportBytes;
}

}  // namespace platform::detail
