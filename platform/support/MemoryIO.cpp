/*
 * Serves reads and writes from a block of memory that the caller supplies and that is neither
 * copied nor freed here. fBufferLength is the fixed capacity, and fLength, which never exceeds it,
 * marks how much counts as content. Reads stop at fLength, while writes and SetSize can move it
 * within the capacity. The read-only constructor casts const away, so the fReadOnly checks are
 * what keep that memory unchanged.
 */
#include "MemoryIO.h"

#include <cstring>

#include "detail/MemoryStream.h"

BMemoryIO::BMemoryIO(void* data, size_t length)
	: fData(static_cast<char*>(data)), fBufferLength(data ? length : 0),
	  fLength(fBufferLength), fReadOnly(false)
{
}

BMemoryIO::BMemoryIO(const void* data, size_t length)
	: fData(static_cast<char*>(const_cast<void*>(data))), fBufferLength(data ? length : 0),
	  fLength(fBufferLength), fReadOnly(true)
{
}

BMemoryIO::~BMemoryIO() = default;

ssize_t BMemoryIO::ReadAt(off_t position, void* buffer, size_t size)
{
	return platform::detail::ReadFromMemory(fData, fLength, position, buffer, size);
}

ssize_t BMemoryIO::WriteAt(off_t position, const void* buffer, size_t size)
{
	if (fReadOnly)
		return B_NOT_ALLOWED;
	if (position < 0 || (buffer == nullptr && size > 0))
		return B_BAD_VALUE;
	if (size == 0)
		return 0;
	if (static_cast<uint64>(position) >= fBufferLength)
		return B_DEVICE_FULL;   // the caller's buffer cannot grow
	size_t start = static_cast<size_t>(position);
	size_t room = fBufferLength - start;
	size_t count = size < room ? size : room;
	// Zeroes the gap so that stale bytes never become content. With capacity 10 and fLength 4,
	// writing 5 bytes at 7 clears bytes 4 to 6, copies 3 bytes, sets fLength to 10 and returns 3.
	if (start > fLength)
		memset(fData + fLength, 0, start - fLength);
	memcpy(fData + start, buffer, count);
	if (start + count > fLength)
		fLength = start + count;
	return static_cast<ssize_t>(count);
}

off_t BMemoryIO::Seek(off_t position, uint32 seekMode)
{
	off_t target = platform::detail::SeekTarget(position, seekMode, fPosition,
		static_cast<off_t>(fLength));
	if (target >= 0)
		fPosition = target;
	return target;
}

off_t BMemoryIO::Position() const
{
	return fPosition;
}

status_t BMemoryIO::SetSize(off_t size)
{
	if (fReadOnly)
		return B_NOT_ALLOWED;
	if (size < 0)
		return B_BAD_VALUE;
	if (static_cast<uint64>(size) > fBufferLength)
		return B_NOT_ALLOWED;
	size_t length = static_cast<size_t>(size);
	if (length > fLength)
		memset(fData + fLength, 0, length - fLength);
	fLength = length;
	return B_OK;
}

status_t BMemoryIO::GetSize(off_t* size) const
{
	if (size == nullptr)
		return B_BAD_VALUE;
	*size = static_cast<off_t>(fLength);
	return B_OK;
}
