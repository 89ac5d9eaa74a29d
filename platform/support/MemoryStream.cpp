/*
 * Holds stateless seek and read arithmetic; callers pass in their own position and length and
 * store the result themselves.
 */
#include "detail/MemoryStream.h"

#include <cstdio>
#include <cstring>
#include <limits>

namespace platform::detail {

off_t SeekTarget(off_t position, uint32 seekMode, off_t current, off_t length)
{
	off_t base;
	switch (seekMode) {
		case SEEK_SET: base = 0; break;
		case SEEK_CUR: base = current; break;
		case SEEK_END: base = length; break;
		default: return B_BAD_VALUE;
	}
	// Tested by subtraction before adding, because signed overflow is undefined.
	if (position > 0 && base > std::numeric_limits<off_t>::max() - position)
		return B_BAD_VALUE;
	off_t target = base + position;
	return target < 0 ? off_t(B_BAD_VALUE) : target;
}

ssize_t ReadFromMemory(const char* data, size_t length, off_t position, void* buffer,
	size_t size)
{
	if (position < 0 || (buffer == nullptr && size > 0))
		return B_BAD_VALUE;
	if (static_cast<uint64>(position) >= length)
		return 0;
	size_t available = length - static_cast<size_t>(position);
	// A read across the end is shortened: with length 10, asking for 8 at position 6 copies 4.
	size_t count = size < available ? size : available;
	memcpy(buffer, data + position, count);
	return static_cast<ssize_t>(count);
}

}  // namespace platform::detail
