// Bytes that are read as one run but lie in pieces: small pieces are copied
// into blocks of its own, large ones are referred to where they lie, so that
// a large message can go to a file without a flattened copy of it. A piece
// referred to must stay unchanged, and alive, for as long as this object is
// used.
#pragma once

#include <sys/uio.h>

#include <memory>
#include <vector>

#include "SupportDefs.h"

class BGatheredData {
public:
	BGatheredData();
	~BGatheredData();

	// Copies the bytes in.
	status_t Append(const void* data, size_t size);
	// Refers to the bytes where they lie.
	status_t AppendReference(const void* data, size_t size);
	void MakeEmpty();

	size_t Size() const { return fSize; }
	int32 CountPieces() const { return static_cast<int32>(fPieces.size()); }
	const iovec* Pieces() const { return fPieces.data(); }

	// Copies all the bytes, in order, into buffer (Size() bytes).
	void CopyTo(void* buffer) const;

	BGatheredData(const BGatheredData&) = delete;
	BGatheredData& operator=(const BGatheredData&) = delete;

private:
	status_t AddPiece(const void* data, size_t size);

	std::vector<iovec> fPieces;
	std::vector<std::unique_ptr<char[]>> fBlocks;
	size_t fBlockUsed = 0;
	size_t fBlockCapacity = 0;
	size_t fSize = 0;
};
