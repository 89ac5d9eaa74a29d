/*
 * Keeps a growable heap block with a length, a capacity and a position. WriteAt and SetSize call
 * Reserve before they touch any bytes and change the length last, so a failed growth leaves the
 * contents as they were. ReadAt and WriteAt take their own position and leave fPosition to Seek.
 * Bytes between the length and the capacity hold leftovers, so they are zeroed when a gap or a
 * larger size brings them into the contents.
 */
#include "MallocIO.h"

#include <cstdlib>
#include <cstring>
#include <limits>

#include "detail/MemoryStream.h"

namespace {

// Beyond this a single buffer is refused rather than attempted; it keeps the
// size arithmetic below far from overflow.
constexpr size_t kMaxLength = std::numeric_limits<size_t>::max() / 4;

}  // namespace

BMallocIO::BMallocIO() = default;

BMallocIO::~BMallocIO()
{
	free(fData);
}

status_t BMallocIO::Reserve(size_t capacity)
{
	if (capacity <= fCapacity)
		return B_OK;
	if (capacity > kMaxLength)
		return B_NO_MEMORY;
	// Rounds up to whole blocks: with 256-byte blocks, 300 becomes 512. Growing from 4096 to 4100
	// gives 4352 here, which the geometric rule then raises to 6144.
	size_t rounded = (capacity + fBlockSize - 1) / fBlockSize * fBlockSize;
	// Grow at least geometrically so that a stream of small writes stays linear.
	if (rounded < fCapacity + fCapacity / 2)
		rounded = fCapacity + fCapacity / 2;
	// The result is held apart from fData because a failed realloc leaves the old block allocated
	// and still owned here.
	char* data = static_cast<char*>(realloc(fData, rounded));
	if (data == nullptr)
		return B_NO_MEMORY;
	fData = data;
	fCapacity = rounded;
	return B_OK;
}

ssize_t BMallocIO::ReadAt(off_t position, void* buffer, size_t size)
{
	return platform::detail::ReadFromMemory(fData, fLength, position, buffer, size);
}

ssize_t BMallocIO::WriteAt(off_t position, const void* buffer, size_t size)
{
	if (position < 0 || (buffer == nullptr && size > 0))
		return B_BAD_VALUE;
	// A write of no bytes past the end therefore does not lengthen the buffer.
	if (size == 0)
		return 0;
	// The position is tested first, so the subtraction cannot wrap around.
	if (static_cast<uint64>(position) > kMaxLength || size > kMaxLength - static_cast<size_t>(position))
		return B_NO_MEMORY;
	size_t start = static_cast<size_t>(position);
	size_t end = start + size;
	status_t status = Reserve(end);
	if (status != B_OK)
		return status;
	// With a length of 10, a write at 16 clears bytes 10 to 15 first.
	if (start > fLength)
		memset(fData + fLength, 0, start - fLength);   // a gap reads as zeros, as in a file
	memcpy(fData + start, buffer, size);
	if (end > fLength)
		fLength = end;
	return static_cast<ssize_t>(size);
}

off_t BMallocIO::Seek(off_t position, uint32 seekMode)
{
	off_t target = platform::detail::SeekTarget(position, seekMode, fPosition, static_cast<off_t>(fLength));
	// A negative target is an error for the caller and leaves the position unchanged.
	if (target >= 0)
		fPosition = target;
	return target;
}

off_t BMallocIO::Position() const
{
	return fPosition;
}

status_t BMallocIO::SetSize(off_t size)
{
	if (size < 0)
		return B_BAD_VALUE;
	if (static_cast<uint64>(size) > kMaxLength)
		return B_NO_MEMORY;
	size_t length = static_cast<size_t>(size);
	// Shrinking keeps the block and its capacity. Growing again clears from the shorter length, so
	// the cut-off bytes do not come back. The position is not adjusted and may end up past the
	// end.
	if (length > fLength) {
		status_t status = Reserve(length);
		if (status != B_OK)
			return status;
		memset(fData + fLength, 0, length - fLength);
	}
	fLength = length;
	return B_OK;
}

status_t BMallocIO::GetSize(off_t* size) const
{
	if (size == nullptr)
		return B_BAD_VALUE;
	*size = static_cast<off_t>(fLength);
	return B_OK;
}

void BMallocIO::SetBlockSize(size_t blockSize)
{
	// Reserve divides by the block size, so 0 becomes 1.
	fBlockSize = blockSize == 0 ? 1 : blockSize;
}

const void* BMallocIO::Buffer() const
{
	return fData;
}

size_t BMallocIO::BufferLength() const
{
	return fLength;
}
