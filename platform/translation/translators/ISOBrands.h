// The brands of an ISO base media file (HEIF, AVIF): its leading 'ftyp' box
// names a major brand and the compatible ones, and a reader knows a file by
// them rather than by its name.
#pragma once

#include <cstring>

#include "../../support/ByteOrder.h"
#include "../../support/SupportDefs.h"

namespace platform::detail {

// Whether the 'ftyp' box at the start of header names one of brands (each
// four characters) as the major or a compatible brand.
inline bool HasBrand(const uint8* header, size_t length, const char* const* brands,
	size_t brandCount)
{
	if (length < 16 || std::memcmp(header + 4, "ftyp", 4) != 0)
		return false;
	uint32 boxSize = ReadBE32(header);
	if (boxSize < 16 || boxSize % 4 != 0)
		return false;
	size_t end = boxSize < length ? boxSize : length;
	for (size_t at = 8; at + 4 <= end; at += 4) {
		if (at == 12)
			continue;   // the minor version
		for (size_t i = 0; i < brandCount; i++) {
			if (std::memcmp(header + at, brands[i], 4) == 0)
				return true;
		}
	}
	return false;
}

}  // namespace platform::detail
