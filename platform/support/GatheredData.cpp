/*
 * Builds a list of pieces that form one run of bytes when read in order. Append copies into the
 * newest block and lengthens the last piece or adds one, while AppendReference adds a piece that
 * points at the caller's memory. A block is not resized once made, so pieces can point into it
 * until MakeEmpty or destruction.
 */
#include "GatheredData.h"

#include <cstring>
#include <new>

#include "Errors.h"

namespace {

constexpr size_t kBlockSize = 64 * 1024;

}  // namespace

BGatheredData::BGatheredData() = default;

BGatheredData::~BGatheredData() = default;

status_t BGatheredData::Append(const void* data, size_t size)
{
	if (size == 0)
		return B_OK;
	if (data == nullptr)
		return B_BAD_VALUE;
	// A block's unused end is given up when the next bytes do not fit: with 65000 of 65536 bytes
	// used, a 1000-byte append starts a new block.
	if (fBlocks.empty() || fBlockCapacity - fBlockUsed < size) {
		size_t capacity = size > kBlockSize ? size : kBlockSize;
		std::unique_ptr<char[]> block(new (std::nothrow) char[capacity]);
		if (block == nullptr)
			return B_NO_MEMORY;
		try {
			// If the vector has to grow, only the owning pointers move; the blocks' bytes stay
			// where the pieces point.
			fBlocks.push_back(std::move(block));
		} catch (const std::bad_alloc&) {
			return B_NO_MEMORY;
		}
		fBlockUsed = 0;
		fBlockCapacity = capacity;
	}
	char* at = fBlocks.back().get() + fBlockUsed;
	memcpy(at, data, size);
	// Bytes copied right after the last piece's extend it.
	if (!fPieces.empty()
		&& static_cast<char*>(fPieces.back().iov_base) + fPieces.back().iov_len == at) {
		fPieces.back().iov_len += size;
		fBlockUsed += size;
		fSize += size;
		return B_OK;
	}
	if (status_t status = AddPiece(at, size); status != B_OK)
		return status;
	// Counted only once the piece is listed, so after a failed AddPiece the next append reuses
	// this space.
	fBlockUsed += size;
	return B_OK;
}

status_t BGatheredData::AppendReference(const void* data, size_t size)
{
	if (size == 0)
		return B_OK;
	if (data == nullptr)
		return B_BAD_VALUE;
	return AddPiece(data, size);
}

status_t BGatheredData::AddPiece(const void* data, size_t size)
{
	try {
		// iovec has no const form; nothing in this class writes through the pointer.
		fPieces.push_back({const_cast<void*>(data), size});
	} catch (const std::bad_alloc&) {
		return B_NO_MEMORY;
	}
	fSize += size;
	return B_OK;
}

void BGatheredData::MakeEmpty()
{
	fPieces.clear();
	fBlocks.clear();
	fBlockUsed = 0;
	fBlockCapacity = 0;
	fSize = 0;
}

void BGatheredData::CopyTo(void* buffer) const
{
	char* out = static_cast<char*>(buffer);
	for (const iovec& piece : fPieces) {
		memcpy(out, piece.iov_base, piece.iov_len);
		out += piece.iov_len;
	}
}
