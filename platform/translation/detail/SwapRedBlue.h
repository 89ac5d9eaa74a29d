// Pixels of four bytes, red first, turned blue first in place (or back):
// for decoders that give red first what the bitmap holds blue first.
#pragma once

#include <cstddef>

#include "../../support/ByteOrder.h"
#include "../../support/SupportDefs.h"

namespace platform::detail {

inline void SwapRedBlue(uint8* row, size_t count)
{
	for (size_t i = 0; i < count; i++) {
		uint32 pixel = ReadLE32(row + i * 4);
		WriteLE32(row + i * 4,
			(pixel & 0xff00ff00u) | ((pixel >> 16) & 0xffu) | ((pixel & 0xffu) << 16));
	}
}

}  // namespace platform::detail
