/*
 * Turns the partial transfers that Read and Write may make into complete ones by asking again for
 * the rest until done reaches size. A failure does not undo or report the bytes already moved, and
 * a size of 0 succeeds without calling the stream.
 */
#include "DataIO.h"

BDataIO::~BDataIO() = default;

status_t BDataIO::ReadExactly(void* buffer, size_t size)
{
	char* out = static_cast<char*>(buffer);
	size_t done = 0;
	while (done < size) {
		ssize_t moved = Read(out + done, size - done);
		if (moved < 0)
			return static_cast<status_t>(moved);
		if (moved == 0)
			return B_BAD_DATA;   // the stream ended early
		done += static_cast<size_t>(moved);
	}
	return B_OK;
}

status_t BDataIO::WriteExactly(const void* buffer, size_t size)
{
	const char* in = static_cast<const char*>(buffer);
	size_t done = 0;
	while (done < size) {
		ssize_t moved = Write(in + done, size - done);
		if (moved < 0)
			return static_cast<status_t>(moved);
		if (moved == 0)
			return B_IO_ERROR;   // the stream took nothing; retrying would spin
		done += static_cast<size_t>(moved);
	}
	return B_OK;
}
