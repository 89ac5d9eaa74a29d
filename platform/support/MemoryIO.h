// A fixed memory buffer, owned by the caller, used as a BPositionIO.
#pragma once

#include "PositionIO.h"

class BMemoryIO : public BPositionIO {
public:
	BMemoryIO(void* data, size_t length);          // read and write
	BMemoryIO(const void* data, size_t length);    // read only
	~BMemoryIO() override;

	ssize_t ReadAt(off_t position, void* buffer, size_t size) override;
	ssize_t WriteAt(off_t position, const void* buffer, size_t size) override;
	off_t Seek(off_t position, uint32 seekMode) override;
	off_t Position() const override;
	status_t SetSize(off_t size) override;   // may shrink, or grow back up to the buffer's length
	status_t GetSize(off_t* size) const override;

private:
	char* fData;
	size_t fBufferLength;
	size_t fLength;
	off_t fPosition = 0;
	bool fReadOnly;
};
