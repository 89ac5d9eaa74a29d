/*
 * Writes the bitmap header to a destination and then takes decoded pixels, a row at a time or as
 * one image. Begin has to succeed first, because it sets the sizes and picks the path: straight
 * into the bitmap that a stream holds, or into a scratch buffer that the commits write out.
 */
#include "detail/BitmapSink.h"

#include <new>

#include "../interface/Bitmap.h"
#include "../support/PositionIO.h"
#include "BitmapStream.h"
#include "detail/BitmapStreamAccess.h"
#include "detail/BitsHeader.h"
#include "detail/ImportRefusal.h"

namespace platform::detail {

namespace {

// Pixels between two edges of a header past the limit, as far as a count
// of pixels can say them.
uint64 Side(float low, float high)
{
	// Both edges are inclusive, so 0 to 99 gives 99 - 0 + 1 = 100.
	double span = static_cast<double>(high) - static_cast<double>(low) + 1;
	// The negated test also catches a NaN edge, since comparisons with NaN are false.
	if (!(span >= 0))
		return 0;
	// A double past the uint64 range has no defined conversion, so huge spans saturate just below
	// 2^64.
	return span >= 1.8e19 ? UINT64_MAX : static_cast<uint64>(span);
}

}  // namespace

BitmapSink::BitmapSink(BPositionIO* destination)
	: fDestination(destination)
{
}

BitmapSink::~BitmapSink() = default;

status_t BitmapSink::Begin(uint32 width, uint32 height, color_space space)
{
	return Begin(BitsHeader::For(width, height, space));
}

status_t BitmapSink::Begin(const TranslatorBitmap& header)
{
	if (fDestination == nullptr)
		return B_BAD_VALUE;
	status_t status = BitsHeader::Check(header);
	// Only a refusal for size notes the claimed width and height for the caller.
	if (status == B_NO_MEMORY)
		return RefuseTooLarge(Side(header.bounds.left, header.bounds.right),
			Side(header.bounds.top, header.bounds.bottom));
	if (status != B_OK)
		return B_ILLEGAL_DATA;

	uint8 bytes[BitsHeader::kSize];
	BitsHeader::Write(header, bytes);
	status = fDestination->WriteExactly(bytes, sizeof(bytes));
	if (status != B_OK)
		return status;

	fWidth = BitsHeader::Width(header);
	fHeight = BitsHeader::Height(header);
	fRowBytes = header.rowBytes;

	// Looked up only after the header went out, since that write may be what builds the bitmap.
	auto* stream = dynamic_cast<BBitmapStream*>(fDestination);
	BBitmap* bitmap = BitmapStreamAccess::Bitmap(stream);
	// Rows are addressed by the header's row length, so a bitmap laid out differently takes the
	// scratch path.
	if (bitmap != nullptr && static_cast<size_t>(bitmap->BytesPerRow()) == fRowBytes
		&& bitmap->BitsSize() == header.dataSize) {
		fDirect = static_cast<uint8*>(bitmap->Bits());
	}
	return B_OK;
}

uint8* BitmapSink::Row(uint32 y)
{
	if (y >= fHeight)
		return nullptr;
	if (fDirect != nullptr)
		return fDirect + static_cast<size_t>(y) * fRowBytes;
	if (fScratch == nullptr) {
		fScratch.reset(new (std::nothrow) uint8[fRowBytes]());
		fScratchSize = fRowBytes;
	}
	return fScratch.get();
}

status_t BitmapSink::CommitRow(uint32 y)
{
	if (y != fRowsCommitted || y >= fHeight)
		return B_BAD_VALUE;
	fRowsCommitted++;
	if (fDirect != nullptr) {
		// Direct rows bypass the stream's position; the last one moves it past all the pixels at
		// once.
		if (fRowsCommitted == fHeight)
			fDestination->Seek(static_cast<off_t>(fRowBytes) * fHeight, SEEK_CUR);
		return B_OK;
	}
	if (fScratch == nullptr)
		return B_NO_MEMORY;
	return fDestination->WriteExactly(fScratch.get(), fRowBytes);
}

uint8* BitmapSink::Image()
{
	if (fDirect != nullptr)
		return fDirect;
	size_t size = fRowBytes * fHeight;
	if (fScratchSize != size || fScratch == nullptr) {
		fScratch.reset(new (std::nothrow) uint8[size]());
		fScratchSize = fScratch != nullptr ? size : 0;
	}
	return fScratch.get();
}

status_t BitmapSink::CommitImage()
{
	if (fRowsCommitted != 0)
		return B_BAD_VALUE;
	fRowsCommitted = fHeight;
	size_t size = fRowBytes * fHeight;
	if (fDirect != nullptr) {
		fDestination->Seek(static_cast<off_t>(size), SEEK_CUR);
		return B_OK;
	}
	if (fScratch == nullptr || fScratchSize != size)
		return B_NO_MEMORY;
	return fDestination->WriteExactly(fScratch.get(), size);
}

}  // namespace platform::detail
