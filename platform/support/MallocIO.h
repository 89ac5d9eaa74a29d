// A growable memory buffer used as a BPositionIO.
#pragma once

#include "PositionIO.h"

// Owns one realloc'd block that the destructor frees; a member-wise copy would free it twice,
// hence the deleted copy operations.
class BMallocIO : public BPositionIO {
public:
	BMallocIO();
	~BMallocIO() override;

	ssize_t ReadAt(off_t position, void* buffer, size_t size) override;
	ssize_t WriteAt(off_t position, const void* buffer, size_t size) override;
	off_t Seek(off_t position, uint32 seekMode) override;
	off_t Position() const override;
	status_t SetSize(off_t size) override;
	status_t GetSize(off_t* size) const override;

	void SetBlockSize(size_t blockSize);
	// Null until something is first stored; a later call that grows the buffer may move it and
	// leave this pointer dangling.
	const void* Buffer() const;
	size_t BufferLength() const;

	BMallocIO(const BMallocIO&) = delete;
	BMallocIO& operator=(const BMallocIO&) = delete;

private:
	status_t Reserve(size_t capacity);

	char* fData = nullptr;
	// Never more than fCapacity.
	size_t fLength = 0;
	size_t fCapacity = 0;
	size_t fBlockSize = 256;
	off_t fPosition = 0;
};
