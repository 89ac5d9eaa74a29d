/*
 * Stores the items of one named message field and adds, replaces, removes and compares them. The
 * bytes take one of two forms: a single owned block in fData, or a list of shared pieces in
 * fShared that is read but not written here. The item-editing calls run Join first, which turns
 * pieces into an owned block, so they work on one run of bytes. Item boundaries come from
 * fItemSize and fFixedCount in fixed-size fields and from fOffsets in the others. Blocks of 8 MiB
 * and more pass through a process-wide cache holding at most one freed block.
 */
#include "detail/MessageField.h"

#include <sys/mman.h>

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <utility>

namespace platform::detail {

namespace {

// Items are framed by an int32 size when flattened, so nothing bigger fits.
constexpr size_t kMaxFieldBytes = 0x7FFFFFF0;

// Blocks this large are what page faults cost most on: asking for huge pages
// turns thousands of faults on first touch into a few, and keeping one freed
// block for the next large field spares the kernel zeroing fresh pages when
// large messages are read one after another (glibc keeps smaller blocks in
// its heap for the same reason).
constexpr size_t kHugePage = 2 << 20;
constexpr size_t kLargeBlock = 4 * kHugePage;
constexpr size_t kMaxKeptBlock = 256 << 20;

class LargeBlockCache {
public:
	// Passes ownership of the kept block to the caller, with its real capacity, or returns null. A
	// kept 20 MiB block serves requests from 10 to 20 MiB; one for 9 MiB is refused, since 20 / 2
	// > 9.
	char* Take(size_t bytes, size_t* capacity)
	{
		std::lock_guard<std::mutex> lock(fLock);
		// Only a block that fits well, so that little of it lies unused.
		if (fBlock == nullptr || fCapacity < bytes || fCapacity / 2 > bytes)
			return nullptr;
		*capacity = fCapacity;
		return std::exchange(fBlock, nullptr);
	}

	void Give(char* block, size_t capacity)
	{
		{
			// The inner scope ends the lock before free() runs, so other threads don't wait while
			// a big block is released.
			std::lock_guard<std::mutex> lock(fLock);
			if (fBlock == nullptr && capacity <= kMaxKeptBlock) {
				fBlock = block;
				fCapacity = capacity;
				return;
			}
		}
		free(block);
	}

private:
	// Guards fBlock and fCapacity; fCapacity means something only while fBlock is set.
	std::mutex fLock;
	char* fBlock = nullptr;
	size_t fCapacity = 0;
};

// Never destroyed: fields in static objects may be freed after it would be.
LargeBlockCache& Cache()
{
	static LargeBlockCache* cache = new LargeBlockCache;
	return *cache;
}

// The deleter carries the block's real capacity, which may exceed the bytes asked for. The result
// holds null when memory runs out, so callers must test it.
ByteBlock AllocateBytes(size_t bytes)
{
	// No value-initialisation: every byte is written before it is read.
	if (bytes < kLargeBlock)
		return ByteBlock(static_cast<char*>(malloc(bytes)), FreeBytes{bytes});
	size_t capacity = 0;
	if (char* kept = Cache().Take(bytes, &capacity))
		return ByteBlock(kept, FreeBytes{capacity});
	// Rounds up to whole huge pages, as aligned_alloc wants a multiple of the alignment: 9 MiB
	// becomes 10 MiB.
	capacity = (bytes + kHugePage - 1) / kHugePage * kHugePage;
	char* block = static_cast<char*>(aligned_alloc(kHugePage, capacity));
	if (block != nullptr)
		madvise(block, capacity, MADV_HUGEPAGE);
	return ByteBlock(block, FreeBytes{capacity});
}

}  // namespace

// Uses the same threshold as AllocateBytes. Rounding up never takes a small request over it, so
// malloc'ed blocks go straight to free().
void FreeBytes::operator()(char* bytes) const
{
	if (capacity >= kLargeBlock)
		Cache().Give(bytes, capacity);
	else
		free(bytes);
}

MessageField::MessageField(std::string name, type_code type, bool fixedSize)
	: fName(std::move(name)), fType(type), fFixedSize(fixedSize)
{
}

MessageField::MessageField(const MessageField& other)
	: fName(other.fName),
	  fType(other.fType),
	  fFixedSize(other.fFixedSize),
	  fItemSize(other.fItemSize),
	  fFixedCount(other.fFixedCount),
	  fOffsets(other.fOffsets)
{
	// Shared pieces never change, so a copy shares them too.
	if (!other.fShared.empty()) {
		fShared = other.fShared;
		fSize = other.fSize;
		return;
	}
	if (other.fSize == 0)
		return;
	// Sized to the data, not to the other field's capacity, so spare room isn't copied along.
	fData = AllocateBytes(other.fSize);
	if (!fData)
		throw std::bad_alloc();
	memcpy(fData.get(), other.fData.get(), other.fSize);
	fSize = other.fSize;
	fCapacity = other.fSize;
}

MessageField& MessageField::operator=(const MessageField& other)
{
	if (this != &other) {
		// Copying first means that a failed allocation throws while this field still has its old
		// contents.
		MessageField copy(other);
		*this = std::move(copy);
	}
	return *this;
}

int32 MessageField::CountItems() const
{
	return static_cast<int32>(fFixedSize ? fFixedCount : fOffsets.size());
}

size_t MessageField::ItemOffset(int32 index) const
{
	return fFixedSize ? static_cast<size_t>(index) * fItemSize : fOffsets[index];
}

const char* MessageField::ItemAt(int32 index, size_t* size) const
{
	if (index < 0 || index >= CountItems())
		return nullptr;
	const size_t start = ItemOffset(index);
	// The last item ends at fSize. With offsets 0, 3, 3 and fSize 8, the items have sizes 3, 0 and
	// 5.
	const size_t end = index + 1 < CountItems() ? ItemOffset(index + 1) : fSize;
	*size = end - start;
	// A zero-length item still needs a valid address to hand out.
	static const char kNothing = 0;
	if (fSize == 0)
		return &kNothing;
	const char* data = Data();
	return data != nullptr ? data + start : nullptr;
}

// Gives the field's bytes as one run. A single shared piece is returned as it is; several have to
// be joined, so this can return null when memory runs out.
const char* MessageField::Data() const
{
	if (fShared.empty())
		return fData.get();
	if (fShared.size() == 1)
		return fShared.front().bytes.get();
	return Join() == B_OK ? fData.get() : nullptr;
}

// Changes the storage form but not the value, which is why it can be const. Pointers got earlier
// from PieceAt may dangle afterwards, because the field drops its hold on the pieces.
status_t MessageField::Join() const
{
	if (fShared.empty())
		return B_OK;
	ByteBlock joined = AllocateBytes(fSize);
	if (!joined)
		return B_NO_MEMORY;
	size_t at = 0;
	for (const shared_piece& piece : fShared) {
		memcpy(joined.get() + at, piece.bytes.get(), piece.size);
		at += piece.size;
	}
	// Nothing is changed before this point, so a failed allocation leaves the pieces in place.
	fData = std::move(joined);
	fCapacity = fSize;
	fShared.clear();
	return B_OK;
}

int32 MessageField::CountPieces() const
{
	if (!fShared.empty())
		return static_cast<int32>(fShared.size());
	return fSize > 0 ? 1 : 0;
}

const char* MessageField::PieceAt(int32 index, size_t* size) const
{
	if (index < 0 || index >= CountPieces())
		return nullptr;
	if (fShared.empty()) {
		*size = fSize;
		return fData.get();
	}
	*size = fShared[size_t(index)].size;
	return fShared[size_t(index)].bytes.get();
}

bool MessageField::SharedPieceOf(shared_piece* piece) const
{
	if (fShared.size() != 1 || CountItems() != 1)
		return false;
	*piece = fShared.front();
	return true;
}

// Makes all the pieces together the one item of an empty fixed-size field, without copying their
// bytes. Pieces of 10 and 20 bytes give one item of 30.
status_t MessageField::AdoptPieces(const shared_piece* pieces, int32 count)
{
	if (!fFixedSize || CountItems() != 0 || pieces == nullptr || count <= 0)
		return B_BAD_VALUE;
	size_t total = 0;
	for (int32 i = 0; i < count; i++) {
		if (pieces[i].bytes == nullptr || pieces[i].size == 0)
			return B_BAD_VALUE;
		// Comparing with the room left, rather than adding first, keeps the sum from overflowing.
		if (pieces[i].size > kMaxFieldBytes - total)
			return B_NO_MEMORY;
		total += pieces[i].size;
	}
	try {
		fShared.assign(pieces, pieces + count);
	} catch (const std::bad_alloc&) {
		return B_NO_MEMORY;
	}
	// A block reserved earlier is dropped, as the bytes now live in the pieces. Zero capacity
	// makes a later append allocate.
	fData.reset();
	fCapacity = 0;
	fSize = total;
	fItemSize = total;
	fFixedCount = 1;
	return B_OK;
}

// Makes room for a total of bytes, not for that many more. It may replace the block, so pointers
// into it don't survive the call.
status_t MessageField::EnsureCapacity(size_t bytes)
{
	if (status_t status = Join(); status != B_OK)
		return status;
	if (bytes <= fCapacity)
		return B_OK;
	if (bytes > kMaxFieldBytes)
		return B_NO_MEMORY;
	// Doubling keeps repeated appends cheap: from 32, a need of 100 goes through 64 to 128. Past
	// half the limit it jumps to the limit, so the loop ends without overflow.
	size_t capacity = fCapacity < 32 ? 32 : fCapacity;
	while (capacity < bytes)
		capacity = capacity > kMaxFieldBytes / 2 ? kMaxFieldBytes : capacity * 2;
	ByteBlock grown = AllocateBytes(capacity);
	if (!grown)
		return B_NO_MEMORY;
	if (fSize > 0)
		memcpy(grown.get(), fData.get(), fSize);
	fData = std::move(grown);
	fCapacity = capacity;
	return B_OK;
}

// Here bytes and items are amounts to add to what the field holds, unlike the total that
// EnsureCapacity takes.
status_t MessageField::Reserve(size_t bytes, size_t items)
{
	if (status_t status = Join(); status != B_OK)
		return status;
	if (bytes > kMaxFieldBytes - fSize)
		return B_NO_MEMORY;
	if (fSize + bytes > fCapacity) {
		// Exactly the size asked for: a reserved field is filled once.
		ByteBlock grown = AllocateBytes(fSize + bytes);
		if (!grown)
			return B_NO_MEMORY;
		if (fSize > 0)
			memcpy(grown.get(), fData.get(), fSize);
		fData = std::move(grown);
		fCapacity = fSize + bytes;
	}
	if (!fFixedSize)
		fOffsets.reserve(fOffsets.size() + items);
	return B_OK;
}

status_t MessageField::AddItem(const void* data, size_t size)
{
	if (fFixedSize) {
		if (size == 0)
			return B_BAD_VALUE;
		return AddFixedItems(data, size, 1);
	}
	if (size > kMaxFieldBytes - fSize)
		return B_NO_MEMORY;
	if (status_t status = EnsureCapacity(fSize + size); status != B_OK)
		return status;
	// The new item starts where the data ended so far, so this must come before fSize grows.
	fOffsets.push_back(fSize);
	if (size > 0)
		memcpy(fData.get() + fSize, data, size);
	fSize += size;
	return B_OK;
}

status_t MessageField::AddFixedItems(const void* data, size_t itemSize, size_t count)
{
	if (!fFixedSize || itemSize == 0 || count == 0)
		return B_BAD_VALUE;
	// Items must share one size, since ItemOffset multiplies by it. Once the field is emptied, a
	// new size may be chosen.
	if (fFixedCount > 0 && itemSize != fItemSize)
		return B_BAD_VALUE;
	// Dividing the room left avoids the overflow that itemSize * count could have.
	if (count > (kMaxFieldBytes - fSize) / itemSize)
		return B_NO_MEMORY;
	const size_t bytes = itemSize * count;
	if (status_t status = EnsureCapacity(fSize + bytes); status != B_OK)
		return status;
	memcpy(fData.get() + fSize, data, bytes);
	fSize += bytes;
	fItemSize = itemSize;
	fFixedCount += count;
	return B_OK;
}

status_t MessageField::ReplaceItem(int32 index, const void* data, size_t size)
{
	if (status_t status = Join(); status != B_OK)
		return status;
	size_t oldSize = 0;
	// Join has already succeeded, so null here can only mean an index out of range.
	if (ItemAt(index, &oldSize) == nullptr)
		return B_BAD_INDEX;
	if (fFixedSize && size != fItemSize)
		return B_BAD_VALUE;
	const size_t start = ItemOffset(index);
	if (size == oldSize) {
		if (size > 0)
			memcpy(fData.get() + start, data, size);
		return B_OK;
	}
	if (size > oldSize && size - oldSize > kMaxFieldBytes - fSize)
		return B_NO_MEMORY;
	const size_t newTotal = fSize - oldSize + size;
	if (status_t status = EnsureCapacity(newTotal); status != B_OK)
		return status;
	// Bytes after the item move to its new end. With offsets 0, 4, 10 and fSize 12, cutting item 1
	// from 6 bytes to 2 moves 2 bytes from 10 to 6, and the offsets become 0, 4, 6.
	const size_t tail = fSize - start - oldSize;
	if (tail > 0)
		memmove(fData.get() + start + size, fData.get() + start + oldSize, tail);
	if (size > 0)
		memcpy(fData.get() + start, data, size);
	fSize = newTotal;
	// Fixed-size fields don't get this far: their sizes match, so they returned above.
	for (size_t i = index + 1; i < fOffsets.size(); i++)
		fOffsets[i] = fOffsets[i] - oldSize + size;
	return B_OK;
}

status_t MessageField::RemoveItem(int32 index)
{
	if (status_t status = Join(); status != B_OK)
		return status;
	size_t size = 0;
	if (ItemAt(index, &size) == nullptr)
		return B_BAD_INDEX;
	const size_t start = ItemOffset(index);
	const size_t tail = fSize - start - size;
	if (tail > 0)
		memmove(fData.get() + start, fData.get() + start + size, tail);
	fSize -= size;
	if (fFixedSize) {
		fFixedCount--;
		return B_OK;
	}
	fOffsets.erase(fOffsets.begin() + index);
	// After the erase, index names the item that followed the removed one; it and its successors
	// shift down.
	for (size_t i = index; i < fOffsets.size(); i++)
		fOffsets[i] -= size;
	return B_OK;
}

bool MessageField::HasSameData(const MessageField& other) const
{
	if (fName != other.fName || fType != other.fType || fFixedSize != other.fFixedSize
		|| fSize != other.fSize || CountItems() != other.CountItems())
		return false;
	// Equal bytes may be split differently: "ab", "c" and "a", "bc" match byte for byte, but their
	// offsets 0, 2 and 0, 1 do not.
	if (fFixedSize ? fItemSize != other.fItemSize : fOffsets != other.fOffsets)
		return false;
	if (fSize == 0)
		return true;
	const char* mine = Data();
	const char* theirs = other.Data();
	return mine != nullptr && theirs != nullptr && memcmp(mine, theirs, fSize) == 0;
}

}  // namespace platform::detail
