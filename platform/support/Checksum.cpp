#include "detail/Checksum.h"

#include "ByteOrder.h"

namespace platform::detail {

uint32 WordChecksum(const void* data, size_t length)
{
	const uint8* bytes = static_cast<const uint8*>(data);
	uint32 sum = 0;
	size_t whole = length & ~size_t(3);
	for (size_t i = 0; i < whole; i += 4)
		sum += ReadBE32(bytes + i);

	// A short last group is a word of only the bytes it has.
	uint32 tail = 0;
	for (size_t i = whole; i < length; i++)
		tail = tail << 8 | bytes[i];
	return sum + tail;
}

}  // namespace platform::detail
