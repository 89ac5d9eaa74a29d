// A stream of bytes that can be read or written.
#pragma once

#include <sys/types.h>

#include "SupportDefs.h"

class BDataIO {
public:
	virtual ~BDataIO();
	// Both return the number of bytes moved, or a negative status.
	virtual ssize_t Read(void* buffer, size_t size) = 0;
	virtual ssize_t Write(const void* buffer, size_t size) = 0;

	// Loop until all size bytes are moved; B_IO_ERROR / B_BAD_DATA on a short count.
	status_t ReadExactly(void* buffer, size_t size);
	status_t WriteExactly(const void* buffer, size_t size);
};
