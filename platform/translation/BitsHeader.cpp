/*
 * Converts the bitmap header between its struct and 32 big-endian bytes, and judges whether its
 * numbers agree. Read takes whatever the bytes hold, so a header from a stream has to pass Check
 * before its sizes are used. For reports no error either: sizes it can't express leave values that
 * Check turns down. Check, Width and Height count pixels through the same helper, so they agree on
 * the size.
 */
#include "detail/BitsHeader.h"

#include <cmath>
#include <cstring>

#include "../interface/Bitmap.h"
#include "../interface/BitmapLimits.h"
#include "../support/ByteOrder.h"

namespace platform::detail {

namespace {

void WriteFloat(uint8* bytes, float value)
{
	// The float's bit pattern is copied into an integer, so it gets the same byte swap as the
	// integer fields.
	uint32 word;
	std::memcpy(&word, &value, sizeof(word));
	WriteBE32(bytes, word);
}

float ReadFloat(const uint8* bytes)
{
	uint32 word = ReadBE32(bytes);
	float value;
	std::memcpy(&value, &word, sizeof(value));
	return value;
}

// Pixels between two edges, 0 when they make no bitmap.
uint64 Span(float low, float high)
{
	if (!std::isfinite(low) || !std::isfinite(high) || high < low)
		return 0;
	// Edges are inclusive, so 0 to 99 gives 99 + 1 = 100 pixels. The subtraction is done in
	// double, and the limit is tested before the cast because converting an out-of-range double to
	// an integer is undefined.
	double span = static_cast<double>(high) - static_cast<double>(low);
	if (span >= static_cast<double>(kMaxImportPixels))
		return 0;
	return static_cast<uint64>(span) + 1;
}

}  // namespace

TranslatorBitmap BitsHeader::For(uint32 width, uint32 height, color_space space)
{
	TranslatorBitmap header{};
	header.magic = B_TRANSLATOR_BITMAP;
	header.bounds = BRect(0, 0, static_cast<float>(width) - 1, static_cast<float>(height) - 1);
	int32 rowBytes = BBitmap::BytesPerRowFor(space, static_cast<int32>(width));
	header.rowBytes = rowBytes < 0 ? 0 : static_cast<uint32>(rowBytes);
	header.colors = space;
	// The product is taken in 64 bits and capped; a capped size no longer equals rowBytes *
	// height, which Check reports as B_MISMATCHED_VALUES.
	header.dataSize = static_cast<uint32>(
		std::min<uint64>(static_cast<uint64>(header.rowBytes) * height, UINT32_MAX));
	return header;
}

void BitsHeader::Write(const TranslatorBitmap& header, uint8* bytes)
{
	WriteBE32(bytes, header.magic);
	WriteFloat(bytes + 4, header.bounds.left);
	WriteFloat(bytes + 8, header.bounds.top);
	WriteFloat(bytes + 12, header.bounds.right);
	WriteFloat(bytes + 16, header.bounds.bottom);
	WriteBE32(bytes + 20, header.rowBytes);
	WriteBE32(bytes + 24, static_cast<uint32>(header.colors));
	WriteBE32(bytes + 28, header.dataSize);
}

TranslatorBitmap BitsHeader::Read(const uint8* bytes)
{
	TranslatorBitmap header{};
	header.magic = ReadBE32(bytes);
	header.bounds = BRect(ReadFloat(bytes + 4), ReadFloat(bytes + 8), ReadFloat(bytes + 12),
		ReadFloat(bytes + 16));
	header.rowBytes = ReadBE32(bytes + 20);
	header.colors = static_cast<color_space>(ReadBE32(bytes + 24));
	header.dataSize = ReadBE32(bytes + 28);
	return header;
}

status_t BitsHeader::Check(const TranslatorBitmap& header)
{
	if (header.magic != B_TRANSLATOR_BITMAP)
		return B_BAD_TYPE;
	uint64 width = Span(header.bounds.left, header.bounds.right);
	uint64 height = Span(header.bounds.top, header.bounds.bottom);
	if (width == 0 || height == 0 || width > INT32_MAX)
		return B_BAD_VALUE;
	// Rows may be longer than the minimum, for padding, but not shorter. The width test above
	// keeps this cast in range.
	int32 minimum = BBitmap::BytesPerRowFor(header.colors, static_cast<int32>(width));
	if (minimum < 0 || header.rowBytes < static_cast<uint32>(minimum))
		return B_BAD_VALUE;
	// The match must be exact: 400 bytes a row and 50 rows need a dataSize of 20000.
	if (static_cast<uint64>(header.rowBytes) * height != header.dataSize)
		return B_MISMATCHED_VALUES;
	if (!WithinImportLimit(width, height, header.dataSize))
		return B_NO_MEMORY;
	return B_OK;
}

uint32 BitsHeader::Width(const TranslatorBitmap& header)
{
	return static_cast<uint32>(Span(header.bounds.left, header.bounds.right));
}

uint32 BitsHeader::Height(const TranslatorBitmap& header)
{
	return static_cast<uint32>(Span(header.bounds.top, header.bounds.bottom));
}

}  // namespace platform::detail
