// One named field of a message: its type and its items, kept in a single
// contiguous byte buffer so that flattening a field is one copy out of it and
// unflattening one copy into it, however large its items are.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "../../support/detail/SharedPiece.h"
#include "../../support/SupportDefs.h"

namespace platform::detail {

// Large blocks go back to a small cache rather than to the system.
struct FreeBytes {
	size_t capacity = 0;
	void operator()(char* bytes) const;
};
using ByteBlock = std::unique_ptr<char, FreeBytes>;

class MessageField {
public:
	MessageField(std::string name, type_code type, bool fixedSize);
	MessageField(const MessageField& other);
	MessageField& operator=(const MessageField& other);
	MessageField(MessageField&& other) noexcept = default;
	MessageField& operator=(MessageField&& other) noexcept = default;
	~MessageField() = default;

	const std::string& Name() const { return fName; }
	type_code Type() const { return fType; }
	bool IsFixedSize() const { return fFixedSize; }
	int32 CountItems() const;
	// Bytes of all items together, without any framing.
	size_t DataSize() const { return fSize; }
	// All items in one run. A field made of shared pieces is joined into a
	// block of its own on first call (null when that fails).
	const char* Data() const;

	// The items' bytes as they are held, in order: one piece, or the
	// shared pieces of a field that refers to bytes held elsewhere.
	int32 CountPieces() const;
	const char* PieceAt(int32 index, size_t* size) const;
	// A field of one item held as one shared piece gives that piece.
	bool SharedPieceOf(shared_piece* piece) const;

	// The bytes of one item, or null when index is out of range.
	const char* ItemAt(int32 index, size_t* size) const;

	// A fixed-size field takes only items of the size of its first one.
	status_t AddItem(const void* data, size_t size);
	status_t ReplaceItem(int32 index, const void* data, size_t size);
	status_t RemoveItem(int32 index);

	// Makes room up front for fields whose final size is known, so that
	// filling them never moves the bytes already added.
	status_t Reserve(size_t bytes, size_t items);
	// Adds count fixed-size items of itemSize bytes each, back to back in data.
	status_t AddFixedItems(const void* data, size_t itemSize, size_t count);

	// Makes an empty fixed-size field hold one item made of these pieces,
	// one after another, referred to rather than copied.
	status_t AdoptPieces(const shared_piece* pieces, int32 count);

	bool HasSameData(const MessageField& other) const;

private:
	status_t EnsureCapacity(size_t bytes);
	// Copies shared pieces into a block of its own, before anything changes
	// the items or needs them in one run.
	status_t Join() const;
	size_t ItemOffset(int32 index) const;

	std::string fName;
	type_code fType;
	bool fFixedSize;
	mutable ByteBlock fData;
	mutable std::vector<shared_piece> fShared;   // instead of fData, until joined
	size_t fSize = 0;
	mutable size_t fCapacity = 0;
	size_t fItemSize = 0;           // fixed-size fields: every item's size
	size_t fFixedCount = 0;         // fixed-size fields: number of items
	std::vector<size_t> fOffsets;   // variable-size fields: where each item starts
};

}  // namespace platform::detail
