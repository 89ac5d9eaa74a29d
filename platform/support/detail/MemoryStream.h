// The position and read arithmetic that BMallocIO and BMemoryIO share: both
// are a run of bytes in memory with a length and a position of their own.
#pragma once

#include <sys/types.h>

#include "../SupportDefs.h"

namespace platform::detail {

// The position a seek leads to from current in a stream of this length, or
// B_BAD_VALUE for an unknown mode, an overflow or a place before the start.
off_t SeekTarget(off_t position, uint32 seekMode, off_t current, off_t length);

// Copies what the first length bytes at data hold from position on, up to
// size bytes; 0 at or past the end, B_BAD_VALUE for a bad position or buffer.
ssize_t ReadFromMemory(const char* data, size_t length, off_t position, void* buffer,
	size_t size);

}  // namespace platform::detail
