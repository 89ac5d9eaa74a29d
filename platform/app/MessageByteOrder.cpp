#include "detail/MessageByteOrder.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "../support/ByteOrder.h"
#include "../support/Checksum.h"
#include "../support/TypeConstants.h"
#include "detail/MessageFormat.h"

namespace platform::detail {

namespace {

// Types whose values are as wide as the machine that wrote them: each item
// is one number, whatever its size.
constexpr size_t kWholeItem = ~size_t(0);

// The width of the numbers a type's values are made of, or 0 for a type kept
// byte for byte: text, raw data, colours, patterns, one-byte numbers, and
// every type not known here. A messenger is kept as it is too: it names a
// running program's ports, which mean nothing once read from a file.
size_t NumberWidth(type_code type)
{
	switch (type) {
		case B_INT16_TYPE:
		case B_UINT16_TYPE:
			return 2;
		case B_INT32_TYPE:
		case B_UINT32_TYPE:
		case B_FLOAT_TYPE:
		case B_POINT_TYPE:   // two floats
		case B_RECT_TYPE:    // four floats
			return 4;
		case B_INT64_TYPE:
		case B_UINT64_TYPE:
		case B_DOUBLE_TYPE:
		case B_OFF_T_TYPE:
			return 8;
		case B_SIZE_T_TYPE:
		case B_SSIZE_T_TYPE:
		case B_TIME_TYPE:
		case B_POINTER_TYPE:
		case B_OBJECT_TYPE:
			return kWholeItem;
		default:
			return 0;
	}
}

// Reverses each number of an item. An item whose size is not a whole number
// of them is not what its type says; it is kept as it is, as the
// little-endian reader keeps it.
void SwapNumbers(char* item, size_t size, size_t width)
{
	if (width == kWholeItem)
		width = size == 2 || size == 4 || size == 8 ? size : 0;
	if (width < 2 || size % width != 0)
		return;
	for (char* number = item; number < item + size; number += width)
		std::reverse(number, number + width);
}

struct Region {
	size_t offset;
	size_t size;
};

// One pass over a message's own framing, not into its nested messages. The
// checking pass only reads; the converting pass, run once the checking pass
// has found the framing sound, rewrites every number it passes and notes
// where big-endian nested messages lie (as offsets from origin). The rules
// are the little-endian reader's, so that what fails here fails there too.
class FramingPass {
public:
	FramingPass(char* data, size_t size, bool convert, std::vector<Region>* nested, size_t origin)
		: fData(data), fSize(size), fConvert(convert), fNested(nested), fOrigin(origin)
	{
	}

	status_t Run()
	{
		if (fSize < kMessageR5HeaderSize || (!fConvert && !MessageByteOrder::IsBigEndianR5(fData)))
			return B_BAD_DATA;
		const uint32 declared = ReadBE32(fData + 8);
		const size_t headerSize = R5HeaderSize(static_cast<uint8>(fData[16]));
		if (declared < headerSize + 1 || declared > kMaxFlattenedSize || declared > fSize)
			return B_BAD_DATA;
		const size_t checked = headerSize - kMessageR5ChecksumStart;
		if (!fConvert
			&& WordChecksum(fData + kMessageR5ChecksumStart, checked) != ReadBE32(fData + 4))
			return B_BAD_DATA;
		if (fConvert) {
			WriteLE32(fData, kMessageR5Magic);
			// Size, what, then the target and reply words, all 32-bit; the
			// reply's four one-byte flags after them stay as they are.
			const size_t replyFlags = fData[16] & kMessageR5HasReply ? 4 : 0;
			SwapNumbers(fData + 8, 8, 4);
			SwapNumbers(fData + kMessageR5HeaderSize,
				headerSize - kMessageR5HeaderSize - replyFlags, 4);
			WriteLE32(fData + 4, WordChecksum(fData + kMessageR5ChecksumStart, checked));
		}
		fCursor = headerSize;
		fEnd = declared;
		return Fields();
	}

private:
	size_t Left() const { return fEnd - fCursor; }

	bool Byte(uint8* value)
	{
		if (Left() < 1)
			return false;
		*value = static_cast<uint8>(fData[fCursor++]);
		return true;
	}

	bool Word(uint32* value)
	{
		if (Left() < 4)
			return false;
		*value = ReadBE32(fData + fCursor);
		if (fConvert)
			WriteLE32(fData + fCursor, *value);
		fCursor += 4;
		return true;
	}

	bool Number(bool mini, uint32* value)
	{
		uint8 small = 0;
		if (!mini)
			return Word(value);
		if (!Byte(&small))
			return false;
		*value = small;
		return true;
	}

	status_t Fields()
	{
		for (;;) {
			uint8 flags = 0;
			if (!Byte(&flags))
				return B_BAD_DATA;   // no end mark
			if (flags == 0)
				return B_OK;
			if (!(flags & kFieldValid) || (flags & 0xF0) != 0)
				return B_BAD_DATA;
			const bool mini = flags & kFieldMini;
			uint32 type = 0;
			uint32 count = 1;
			uint32 dataSize = 0;
			uint8 nameLength = 0;
			if (!Word(&type) || (!(flags & kFieldSingleItem) && !Number(mini, &count))
				|| !Number(mini, &dataSize) || !Byte(&nameLength) || Left() < nameLength)
				return B_BAD_DATA;
			fCursor += nameLength;
			if (count == 0 || count > kMaxFlattenedSize || dataSize == 0
				|| dataSize > kMaxFlattenedSize || dataSize > Left())
				return B_BAD_DATA;
			status_t status = flags & kFieldFixedSize
				? FixedItems(type, fCursor, dataSize, count)
				: VariableItems(type, fCursor, dataSize, count);
			if (status != B_OK)
				return status;
			fCursor += dataSize;
		}
	}

	status_t FixedItems(type_code type, size_t at, size_t size, size_t count)
	{
		if (size % count != 0)
			return B_BAD_DATA;
		const size_t itemSize = size / count;
		for (size_t i = 0; i < count; i++)
			Item(type, at + i * itemSize, itemSize);
		return B_OK;
	}

	status_t VariableItems(type_code type, size_t at, size_t size, size_t count)
	{
		if (count > size / sizeof(uint32))
			return B_BAD_DATA;
		const size_t end = at + size;
		for (size_t i = 0; i < count; i++) {
			if (end - at < sizeof(uint32))
				return B_BAD_DATA;
			const uint32 itemSize = ReadBE32(fData + at);
			if (itemSize > kMaxFlattenedSize || itemSize > end - at - sizeof(uint32))
				return B_BAD_DATA;
			if (fConvert)
				WriteLE32(fData + at, itemSize);
			at += sizeof(uint32);
			Item(type, at, itemSize);
			at += itemSize;
			const size_t padding = AlignItem(sizeof(uint32) + itemSize) - sizeof(uint32) - itemSize;
			at += std::min(padding, end - at);
		}
		if (at != end)
			return B_BAD_DATA;
		return B_OK;
	}

	void Item(type_code type, size_t at, size_t size)
	{
		if (!fConvert)
			return;
		if (type == B_MESSAGE_TYPE) {
			if (size >= 4 && MessageByteOrder::IsBigEndianR5(fData + at))
				fNested->push_back(Region{fOrigin + at, size});
			return;
		}
		SwapNumbers(fData + at, size, NumberWidth(type));
	}

	char* fData;
	size_t fSize;
	bool fConvert;
	std::vector<Region>* fNested;
	size_t fOrigin;
	size_t fCursor = 0;
	size_t fEnd = 0;
};

status_t Check(char* data, size_t size)
{
	return FramingPass(data, size, false, nullptr, 0).Run();
}

}  // namespace

bool MessageByteOrder::IsBigEndianR5(const char* magic)
{
	return ReadBE32(magic) == kMessageR5Magic;
}

status_t MessageByteOrder::ToLittleEndian(char* data, size_t size)
{
	if (status_t status = Check(data, size); status != B_OK)
		return status;
	// Nested messages are taken one after another rather than by recursion,
	// so that however deep they go the stack does not grow with them. Each
	// lies inside the item its parent holds, which the parent's pass leaves
	// alone.
	try {
		std::vector<Region> pending;
		FramingPass(data, size, true, &pending, 0).Run();
		while (!pending.empty()) {
			const Region nested = pending.back();
			pending.pop_back();
			char* bytes = data + nested.offset;
			if (Check(bytes, nested.size) == B_OK)
				FramingPass(bytes, nested.size, true, &pending, nested.offset).Run();
		}
	} catch (const std::bad_alloc&) {
		return B_NO_MEMORY;
	}
	return B_OK;
}

}  // namespace platform::detail
