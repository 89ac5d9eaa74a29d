// The whole of a source in memory, for the decoders that parse a container
// from a buffer. A file larger than the biggest bitmap the kit accepts cannot
// hold an image it would take, so such a file is refused unread.
#pragma once

#include <memory>
#include <new>

#include "../../interface/BitmapLimits.h"
#include "../../support/PositionIO.h"

namespace platform::detail {

struct SourceBytes {
	std::unique_ptr<uint8[]> data;
	size_t size = 0;
};

inline status_t ReadSource(BPositionIO* source, SourceBytes* bytes)
{
	off_t start = source->Position();
	off_t end = 0;
	if (start < 0 || source->GetSize(&end) != B_OK || end < start)
		return B_IO_ERROR;
	uint64 size = static_cast<uint64>(end - start);
	if (size > kMaxImportBytes)
		return B_NO_TRANSLATOR;
	bytes->data.reset(new (std::nothrow) uint8[size == 0 ? 1 : size]);
	if (bytes->data == nullptr)
		return B_NO_MEMORY;
	bytes->size = static_cast<size_t>(size);
	if (source->ReadExactly(bytes->data.get(), bytes->size) != B_OK)
		return B_ILLEGAL_DATA;
	return B_OK;
}

}  // namespace platform::detail
