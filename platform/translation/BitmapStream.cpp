/*
 * Keeps a 32-byte header and a bitmap behind one run of byte positions, header first. Header bytes
 * are gathered with one bit noted for each; the write that completes them builds the bitmap, and
 * later bytes are copied into its pixels. A helper may fault in a large new bitmap's pages
 * meanwhile, so it is stopped before the bitmap is handed out or dropped. Detaching ends writing
 * until Discard resets the stream.
 */
#include "BitmapStream.h"

#include <algorithm>
#include <cstring>

#include "../interface/Bitmap.h"
#include "detail/BitsHeader.h"
#include "detail/PagePopulator.h"

using platform::detail::BitsHeader;

namespace {

constexpr uint32 kWholeHeader = 0xffffffffu;

}  // namespace

BBitmapStream::BBitmapStream(BBitmap* bitmap)
	: fBitmap(bitmap)
{
	if (fBitmap != nullptr && fBitmap->IsValid())
		TakeHeaderFrom(*fBitmap);
}

BBitmapStream::~BBitmapStream() = default;

// Marks the whole header as seen, so a stream made around a bitmap can be read at once and later
// header writes may only repeat it.
void BBitmapStream::TakeHeaderFrom(const BBitmap& bitmap)
{
	TranslatorBitmap header{};
	header.magic = B_TRANSLATOR_BITMAP;
	header.bounds = bitmap.Bounds();
	header.rowBytes = static_cast<uint32>(bitmap.BytesPerRow());
	header.colors = bitmap.ColorSpace();
	header.dataSize = static_cast<uint32>(bitmap.BitsSize());
	BitsHeader::Write(header, fHeader);
	fHeaderBytesSeen = kWholeHeader;
}

off_t BBitmapStream::StreamSize() const
{
	if (fBitmap != nullptr && fHeaderBytesSeen == kWholeHeader)
		return static_cast<off_t>(kHeaderSize + fBitmap->BitsSize());
	// __builtin_clz is undefined for 0, so the empty case returns first. With bytes 0 to 3 in, the
	// mask is 0xf, 28 leading zeros are counted and the size is 32 - 28 = 4.
	if (fHeaderBytesSeen == 0)
		return 0;
	// The furthest header byte written so far.
	return static_cast<off_t>(32 - __builtin_clz(fHeaderBytesSeen));
}

ssize_t BBitmapStream::ReadAt(off_t position, void* buffer, size_t size)
{
	if (position < 0 || (buffer == nullptr && size > 0))
		return B_BAD_VALUE;
	if (fBitmap == nullptr || fHeaderBytesSeen != kWholeHeader)
		return 0;
	off_t end = StreamSize();
	if (position >= end)
		return 0;
	size = static_cast<size_t>(std::min<off_t>(static_cast<off_t>(size), end - position));

	uint8* out = static_cast<uint8*>(buffer);
	size_t done = 0;
	if (position < static_cast<off_t>(kHeaderSize)) {
		// A read of 100 bytes at position 20 takes 12 from the header, then 88 from pixel offset
		// 20 + 12 - 32 = 0.
		size_t count = std::min(size, kHeaderSize - static_cast<size_t>(position));
		std::memcpy(out, fHeader + position, count);
		done = count;
	}
	if (done < size) {
		size_t offset = static_cast<size_t>(position) + done - kHeaderSize;
		std::memcpy(out + done, static_cast<const uint8*>(fBitmap->Bits()) + offset, size - done);
	}
	return static_cast<ssize_t>(size);
}

ssize_t BBitmapStream::WriteAt(off_t position, const void* buffer, size_t size)
{
	if (position < 0 || (buffer == nullptr && size > 0))
		return B_BAD_VALUE;
	if (fDetached)
		return B_ERROR;
	if (size == 0)
		return 0;

	const uint8* in = static_cast<const uint8*>(buffer);
	size_t done = 0;
	// The header part goes first, so one write can complete the header and carry pixels for the
	// bitmap it has just built.
	if (position < static_cast<off_t>(kHeaderSize)) {
		size_t count = std::min(size, kHeaderSize - static_cast<size_t>(position));
		status_t status = WriteHeaderBytes(position, in, count);
		if (status != B_OK)
			return status;
		done = count;
	}
	if (done == size)
		return static_cast<ssize_t>(size);

	// Pixels only land in a bitmap that a whole header has described.
	if (fBitmap == nullptr || fHeaderBytesSeen != kWholeHeader)
		return B_ERROR;
	size_t offset = static_cast<size_t>(position) + done - kHeaderSize;
	size_t length = fBitmap->BitsSize();
	// Compared by subtraction, so no sum can wrap; the first test keeps length - offset from going
	// below zero.
	if (offset > length || size - done > length - offset)
		return B_BAD_VALUE;
	std::memcpy(static_cast<uint8*>(fBitmap->Bits()) + offset, in + done, size - done);
	return static_cast<ssize_t>(size);
}

status_t BBitmapStream::WriteHeaderBytes(off_t position, const uint8* bytes, size_t size)
{
	if (fBitmap != nullptr && fHeaderBytesSeen == kWholeHeader) {
		// The bitmap exists: the header may be written again, but not changed.
		if (std::memcmp(fHeader + position, bytes, size) != 0)
			return B_NOT_ALLOWED;
		return B_OK;
	}
	std::memcpy(fHeader + position, bytes, size);
	// Tracking bytes singly lets the header arrive in pieces, in any order or with repeats.
	for (size_t i = 0; i < size; i++)
		fHeaderBytesSeen |= 1u << (static_cast<size_t>(position) + i);
	if (fHeaderBytesSeen != kWholeHeader)
		return B_OK;

	status_t status = BuildBitmap();
	if (status != B_OK) {
		// A rejected header is forgotten entirely, so another can be written from scratch.
		fHeaderBytesSeen = 0;
		std::memset(fHeader, 0, sizeof(fHeader));
	}
	return status;
}

status_t BBitmapStream::BuildBitmap()
{
	TranslatorBitmap header = BitsHeader::Read(fHeader);
	status_t status = BitsHeader::Check(header);
	if (status != B_OK)
		return status;
	auto bitmap = std::make_unique<BBitmap>(header.bounds, 0, header.colors,
		static_cast<int32>(header.rowBytes));
	if (!bitmap->IsValid())
		return B_NO_MEMORY;
	// The assignment below frees any bitmap held before, so the helper must be off its pages by
	// then.
	StopPopulating();
	fBitmap = std::move(bitmap);
	if (fPopulating && fBitmap->BitsSize() >= platform::detail::PagePopulator::kWorthFrom) {
		if (fPopulator == nullptr)
			fPopulator = std::make_unique<platform::detail::PagePopulator>();
		fPopulator->Start(fBitmap->Bits(), fBitmap->BitsSize());
	}
	return B_OK;
}

void BBitmapStream::StopPopulating()
{
	if (fPopulator != nullptr)
		fPopulator->Finish();
}

// A refused seek leaves the position alone. A target past the end is accepted, and ReadAt there
// returns 0.
off_t BBitmapStream::Seek(off_t position, uint32 seekMode)
{
	off_t base = 0;
	switch (seekMode) {
		case SEEK_SET:
			break;
		case SEEK_CUR:
			base = fPosition;
			break;
		case SEEK_END:
			base = StreamSize();
			break;
		default:
			return B_BAD_VALUE;
	}
	off_t target = base + position;
	if (target < 0)
		return B_BAD_VALUE;
	fPosition = target;
	return fPosition;
}

off_t BBitmapStream::Position() const
{
	return fPosition;
}

status_t BBitmapStream::SetSize(off_t size)
{
	if (size != StreamSize())
		return B_NOT_ALLOWED;
	return B_OK;
}

status_t BBitmapStream::GetSize(off_t* size) const
{
	if (size == nullptr)
		return B_BAD_VALUE;
	*size = StreamSize();
	return B_OK;
}

status_t BBitmapStream::DetachBitmap(BBitmap** outBitmap)
{
	if (outBitmap == nullptr)
		return B_BAD_VALUE;
	if (fBitmap == nullptr || fDetached)
		return B_ERROR;
	// The caller may delete the bitmap as soon as it has it, so the helper is joined first.
	StopPopulating();
	*outBitmap = fBitmap.release();
	fDetached = true;
	return B_OK;
}

void BBitmapStream::Discard()
{
	StopPopulating();
	fBitmap.reset();
	fHeaderBytesSeen = 0;
	std::memset(fHeader, 0, sizeof(fHeader));
	fDetached = false;
	fPosition = 0;
}
