/*
 * Turns flattened messages, read from memory or from a stream, into a what code and a list of
 * fields. ReadFlattened collects one whole message from a stream, using HeaderSize and then
 * DeclaredSize to learn how much to read; its buffer can then be given to Unflatten. Unflatten
 * picks a reader by the first four bytes, and the big-endian form goes through a converted copy
 * into the little-endian R5 reader. Both field loops hand their item bytes to ReadItems and store
 * the finished field with AddField. Sizes and counts taken from the input are checked before
 * memory is read by them, and a failed Unflatten leaves no fields behind.
 */
#include "detail/MessageUnflattener.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string_view>
#include <unordered_set>

#include "../support/ByteOrder.h"
#include "../support/Checksum.h"
#include "detail/MessageByteOrder.h"
#include "detail/MessageFormat.h"

namespace platform::detail {

namespace {

// A cursor over bytes that refuses to step past their end.
class ByteReader {
public:
	ByteReader(const char* data, size_t size) : fData(data), fLeft(size) {}

	size_t Left() const { return fLeft; }

	// On success bytes points into the input itself, so it is valid only as long as the input is.
	// A refused request moves nothing. Size is compared with what is left rather than added to the
	// pointer, so a huge size cannot wrap around.
	bool Take(size_t size, const char** bytes)
	{
		if (size > fLeft)
			return false;
		*bytes = fData;
		fData += size;
		fLeft -= size;
		return true;
	}
	bool Skip(size_t size) { const char* ignored; return Take(size, &ignored); }
	bool UInt8(uint8* value)
	{
		const char* bytes;
		if (!Take(1, &bytes))
			return false;
		*value = static_cast<uint8>(bytes[0]);
		return true;
	}
	bool UInt16(uint16* value)
	{
		const char* bytes;
		if (!Take(2, &bytes))
			return false;
		*value = ReadLE16(bytes);
		return true;
	}
	bool UInt32(uint32* value)
	{
		const char* bytes;
		if (!Take(4, &bytes))
			return false;
		*value = ReadLE32(bytes);
		return true;
	}

private:
	const char* fData;
	size_t fLeft;
};

// Variable-size items: count items, each a size word, the item and padding.
// The padding of the last item may be cut short; nothing else may follow.
status_t ReadVariableItems(const char* data, size_t size, size_t count, bool padded,
	MessageField* field)
{
	// Every item needs its size word, which bounds count by the input.
	if (count > size / sizeof(uint32))
		return B_BAD_DATA;
	// The check above keeps this subtraction from going below zero. The result still counts any
	// padding, so it is an upper limit for the item bytes: 20 bytes holding 2 items reserve 12.
	if (status_t status = field->Reserve(size - count * sizeof(uint32), count); status != B_OK)
		return status;
	ByteReader reader(data, size);
	for (size_t i = 0; i < count; i++) {
		uint32 itemSize = 0;
		const char* item = nullptr;
		if (!reader.UInt32(&itemSize) || itemSize > kMaxFlattenedSize
			|| !reader.Take(itemSize, &item))
			return B_BAD_DATA;
		if (status_t status = field->AddItem(item, itemSize); status != B_OK)
			return status;
		if (padded) {
			// The size word is aligned together with its item, so both are taken off again to
			// leave the padding. If the data runs out here while items are still due, the next
			// size word fails to read.
			const size_t padding = AlignItem(sizeof(uint32) + itemSize) - sizeof(uint32) - itemSize;
			reader.Skip(std::min(padding, reader.Left()));
		}
	}
	if (reader.Left() != 0)
		return B_BAD_DATA;
	return B_OK;
}

status_t ReadFixedItems(const char* data, size_t size, size_t count, MessageField* field)
{
	// Count is tested before it divides. 12 bytes with a count of 3 give items of 4 bytes; a count
	// of 5 is refused, and so is any count above size, so an item has at least one byte.
	if (size == 0 || count == 0 || size % count != 0)
		return B_BAD_DATA;
	// No room for item offsets is asked for, since only variable-size fields keep them.
	if (status_t status = field->Reserve(size, 0); status != B_OK)
		return status;
	return field->AddFixedItems(data, size / count, count);
}

status_t ReadItems(const char* data, size_t size, size_t count, bool padded, MessageField* field)
{
	if (field->IsFixedSize())
		return ReadFixedItems(data, size, count, field);
	return ReadVariableItems(data, size, count, padded, field);
}

// Input larger than this is read in steps, so that a stream's declared size
// is believed only as far as its bytes have arrived.
constexpr size_t kFirstReadStep = 64 * 1024;

}  // namespace

// Needs four readable bytes. For R5 this is only the fixed part of the header; the words that
// R5HeaderSize adds according to byte 16 are read later, with the body.
status_t MessageUnflattener::HeaderSize(const char* magic, size_t* headerSize)
{
	const uint32 form = ReadLE32(magic);
	if (form == kMessageR5Magic || MessageByteOrder::IsBigEndianR5(magic)) {
		*headerSize = kMessageR5HeaderSize;
		return B_OK;
	}
	if (form == kMessageHMF1Magic) {
		*headerSize = kMessageHMF1HeaderSize;
		return B_OK;
	}
	return B_BAD_DATA;
}

status_t MessageUnflattener::DeclaredSize(const char* header, size_t headerSize, size_t* total)
{
	if (headerSize < 4)
		return B_BAD_DATA;
	const uint32 form = ReadLE32(header);
	const bool bigEndian = MessageByteOrder::IsBigEndianR5(header);
	if ((form == kMessageR5Magic || bigEndian) && headerSize >= kMessageR5HeaderSize) {
		const uint32 declared = bigEndian ? ReadBE32(header + 8) : ReadLE32(header + 8);
		// The extra byte is the end mark, which even a message without fields must have.
		const size_t minimum = R5HeaderSize(static_cast<uint8>(header[16])) + 1;
		if (declared < minimum || declared > kMaxFlattenedSize)
			return B_BAD_DATA;
		*total = declared;
		return B_OK;
	}
	if (form == kMessageHMF1Magic && headerSize >= kMessageHMF1HeaderSize) {
		// Worked out in 64 bits, so that a large field count times the field header size cannot
		// wrap to a small total and pass the limit below.
		const uint64 dataSize = ReadLE32(header + 36);
		const uint64 fieldCount = ReadLE32(header + 40);
		const uint64 declared = kMessageHMF1HeaderSize
			+ fieldCount * kMessageHMF1FieldHeaderSize + dataSize;
		if (declared > kMaxFlattenedSize)
			return B_BAD_DATA;
		*total = static_cast<size_t>(declared);
		return B_OK;
	}
	return B_BAD_DATA;
}

status_t MessageUnflattener::ReadFlattened(BDataIO* stream, std::unique_ptr<char[]>* buffer,
	size_t* size)
{
	char header[kMessageHMF1HeaderSize];
	size_t headerSize = 0;
	if (status_t status = stream->ReadExactly(header, 4); status != B_OK)
		return status;
	if (status_t status = HeaderSize(header, &headerSize); status != B_OK)
		return status;
	if (status_t status = stream->ReadExactly(header + 4, headerSize - 4); status != B_OK)
		return status;
	size_t total = 0;
	if (status_t status = DeclaredSize(header, headerSize, &total); status != B_OK)
		return status;
	// Keeps the first block, which is never larger than total, big enough for the header copied
	// into it.
	if (total < headerSize)
		return B_BAD_DATA;

	size_t capacity = std::min(total, std::max(kFirstReadStep, headerSize));
	std::unique_ptr<char[]> bytes(new (std::nothrow) char[capacity]);
	if (!bytes)
		return B_NO_MEMORY;
	memcpy(bytes.get(), header, headerSize);
	size_t have = headerSize;
	while (have < total) {
		// The block doubles only once it is full, up to total. A message of 200000 bytes is read
		// with blocks of 65536, 131072 and then 200000 bytes.
		if (have == capacity) {
			const size_t grown = std::min(total, capacity * 2);
			std::unique_ptr<char[]> larger(new (std::nothrow) char[grown]);
			if (!larger)
				return B_NO_MEMORY;
			memcpy(larger.get(), bytes.get(), have);
			bytes = std::move(larger);
			capacity = grown;
		}
		// Capacity never exceeds total, so filling the block never reads past this message into
		// whatever follows it in the stream.
		const size_t step = capacity - have;
		if (status_t status = stream->ReadExactly(bytes.get() + have, step); status != B_OK)
			return status;
		have += step;
	}
	*buffer = std::move(bytes);
	*size = total;
	return B_OK;
}

status_t MessageUnflattener::Unflatten(const char* data, size_t size)
{
	fWhat = 0;
	fFields.clear();
	if (data == nullptr)
		return B_BAD_VALUE;
	if (size < 4)
		return B_BAD_DATA;
	const uint32 form = ReadLE32(data);
	status_t status = B_BAD_DATA;
	if (form == kMessageR5Magic)
		status = UnflattenR5(data, size);
	else if (MessageByteOrder::IsBigEndianR5(data))
		status = UnflattenBigEndianR5(data, size);
	else if (form == kMessageHMF1Magic)
		status = UnflattenHMF1(data, size);
	// The readers set the what code and add fields as they go, so a fault in a late field must
	// also drop the earlier ones.
	if (status != B_OK) {
		fWhat = 0;
		fFields.clear();
	}
	return status;
}

status_t MessageUnflattener::UnflattenR5(const char* data, size_t size)
{
	if (size < kMessageR5HeaderSize)
		return B_BAD_DATA;
	size_t declared = 0;
	if (status_t status = DeclaredSize(data, size, &declared); status != B_OK)
		return status;
	// Bytes beyond the declared size are allowed and ignored.
	if (declared > size)
		return B_BAD_DATA;
	const size_t headerSize = R5HeaderSize(static_cast<uint8>(data[16]));
	// Only the header is covered, from the checksum start to the header's end; damage in the
	// fields must be caught by the loop below.
	const uint32 checksum = WordChecksum(data + kMessageR5ChecksumStart,
		headerSize - kMessageR5ChecksumStart);
	if (checksum != ReadLE32(data + 4))
		return B_BAD_DATA;
	fWhat = ReadLE32(data + 12);

	// The views point at names in the input, not in the fields, so they stay valid when a field is
	// moved into the list.
	std::unordered_set<std::string_view> names;
	ByteReader reader(data + headerSize, declared - headerSize);
	for (;;) {
		uint8 flags = 0;
		if (!reader.UInt8(&flags))
			return B_BAD_DATA;   // no end mark
		if (flags == 0)
			return B_OK;
		if (!(flags & kFieldValid) || (flags & 0xF0) != 0)
			return B_BAD_DATA;
		const bool mini = flags & kFieldMini;
		uint32 type = 0;
		uint32 count = 1;
		uint32 dataSize = 0;
		// A mini field stores its count and data size in one byte each, others in four. The type
		// is a full word in either case, and a single-item field leaves its count out, so count
		// stays 1.
		auto readNumber = [&](uint32* value) {
			uint8 small = 0;
			if (!mini)
				return reader.UInt32(value);
			if (!reader.UInt8(&small))
				return false;
			*value = small;
			return true;
		};
		if (!reader.UInt32(&type))
			return B_BAD_DATA;
		if (!(flags & kFieldSingleItem) && !readNumber(&count))
			return B_BAD_DATA;
		uint8 nameLength = 0;
		const char* name = nullptr;
		const char* items = nullptr;
		if (!readNumber(&dataSize) || !reader.UInt8(&nameLength)
			|| !reader.Take(nameLength, &name))
			return B_BAD_DATA;
		if (count == 0 || count > kMaxFlattenedSize || dataSize == 0
			|| dataSize > kMaxFlattenedSize || !reader.Take(dataSize, &items))
			return B_BAD_DATA;
		// A second field of the same name makes the whole message invalid; its items are not
		// merged.
		if (!names.emplace(name, nameLength).second)
			return B_BAD_DATA;
		MessageField field(std::string(name, nameLength), type, flags & kFieldFixedSize);
		if (status_t status = ReadItems(items, dataSize, count, true, &field); status != B_OK)
			return status;
		if (status_t status = AddField(std::move(field)); status != B_OK)
			return status;
	}
}

// Read through a little-endian copy: the same reader then checks both
// forms, and what it keeps is what a message written here would hold.
status_t MessageUnflattener::UnflattenBigEndianR5(const char* data, size_t size)
{
	size_t declared = 0;
	if (size < kMessageR5HeaderSize)
		return B_BAD_DATA;
	if (status_t status = DeclaredSize(data, size, &declared); status != B_OK)
		return status;
	if (declared > size)
		return B_BAD_DATA;
	// The conversion rewrites bytes in place, and the caller's data must stay as it is.
	std::unique_ptr<char[]> copy(new (std::nothrow) char[declared]);
	if (!copy)
		return B_NO_MEMORY;
	memcpy(copy.get(), data, declared);
	if (status_t status = MessageByteOrder::ToLittleEndian(copy.get(), declared); status != B_OK)
		return status;
	return UnflattenR5(copy.get(), declared);
}

status_t MessageUnflattener::UnflattenHMF1(const char* data, size_t size)
{
	if (size < kMessageHMF1HeaderSize)
		return B_BAD_DATA;
	size_t declared = 0;
	if (status_t status = DeclaredSize(data, size, &declared); status != B_OK)
		return status;
	if (declared > size || ReadLE32(data + 44) != 5)
		return B_BAD_DATA;
	fWhat = ReadLE32(data + 4);
	// DeclaredSize has already limited both numbers, and declared fits in size, so the field
	// headers and the data area lie wholly inside the input.
	const size_t fieldCount = ReadLE32(data + 40);
	const size_t dataSize = ReadLE32(data + 36);
	const char* fieldHeaders = data + kMessageHMF1HeaderSize;
	const char* area = fieldHeaders + fieldCount * kMessageHMF1FieldHeaderSize;

	std::unordered_set<std::string_view> names;
	ByteReader reader(fieldHeaders, fieldCount * kMessageHMF1FieldHeaderSize);
	for (size_t i = 0; i < fieldCount; i++) {
		uint16 flags = 0;
		uint16 nameLength = 0;
		uint32 type = 0;
		uint32 count = 0;
		uint32 itemBytes = 0;
		uint32 offset = 0;
		uint32 next = 0;
		if (!reader.UInt16(&flags) || !reader.UInt16(&nameLength) || !reader.UInt32(&type)
			|| !reader.UInt32(&count) || !reader.UInt32(&itemBytes) || !reader.UInt32(&offset)
			|| !reader.UInt32(&next))
			return B_BAD_DATA;
		if (!(flags & kHMF1FieldValid))
			continue;   // a removed field keeps its header but holds nothing
		// Offset, name and items must end within the data area. The sum is 64-bit because three
		// 32-bit values could wrap.
		const uint64 end = uint64(offset) + nameLength + itemBytes;
		if (nameLength == 0 || size_t(nameLength) - 1 > kMaxNameLength || end > dataSize || count == 0)
			return B_BAD_DATA;
		// The stored length counts the closing zero byte: a three-letter name has a length of 4,
		// and its items begin right after that byte.
		const char* name = area + offset;
		if (name[nameLength - 1] != '\0')
			return B_BAD_DATA;
		if (!names.emplace(name, nameLength - 1).second)
			return B_BAD_DATA;
		MessageField field(std::string(name, nameLength - 1), type, flags & kHMF1FieldFixedSize);
		status_t status = ReadItems(name + nameLength, itemBytes, count, false, &field);
		if (status != B_OK)
			return status;
		if (status = AddField(std::move(field)); status != B_OK)
			return status;
	}
	return B_OK;
}

status_t MessageUnflattener::AddField(MessageField&& field)
{
	// Running out of memory while the list grows becomes a status, like the readers' other
	// failures.
	try {
		fFields.push_back(std::move(field));
	} catch (const std::bad_alloc&) {
		return B_NO_MEMORY;
	}
	return B_OK;
}

}  // namespace platform::detail
