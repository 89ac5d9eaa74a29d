#include "Bitmap.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <sys/mman.h>

#include <new>

#include "../app/Message.h"
#include "../support/SharedPiece.h"
#include "../support/TypeConstants.h"
#include "BitmapLimits.h"
#include "BitmapPixels.h"
#include "ColourRows.h"

namespace {

// Width or height of an edge pair, or 0 when the edges make no bitmap.
int64 EdgeSpan(float low, float high)
{
	// The finite test comes first because a NaN edge would slip past the comparison.
	if (!std::isfinite(low) || !std::isfinite(high) || high < low)
		return 0;
	double span = static_cast<double>(high) - static_cast<double>(low);
	// Capping the span before the cast keeps the value within int64. Edges are inclusive: 0 and 99
	// give 100.
	if (span >= static_cast<double>(platform::detail::kMaxImportPixels))
		return 0;
	return static_cast<int64>(span) + 1;
}

int32 BitsPerPixel(color_space space)
{
	switch (space) {
		case B_RGB32:
		case B_RGBA32:
			return 32;
		case B_RGB24:
			return 24;
		case B_RGB16:
		case B_RGB15:
		case B_RGBA15:
			return 16;
		case B_CMAP8:
		case B_GRAY8:
			return 8;
		case B_GRAY1:
			return 1;
		default:
			return 0;
	}
}

// Large bitmaps get pages of their own, in huge pages where the system
// allows: decoding an image into them then takes a few hundred page faults
// instead of tens of thousands.
constexpr size_t kOwnPagesFrom = size_t(4) << 20;

// Both ways return zeroed memory. FreeBits chooses between free and munmap by the same length, so
// it must be given exactly the length used here.
uint8* AllocateBits(size_t length)
{
	if (length < kOwnPagesFrom)
		return static_cast<uint8*>(std::calloc(length, 1));
	void* pages = mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
	if (pages == MAP_FAILED)
		return nullptr;
	// Only a hint: if it is refused, the mapping still works with ordinary pages, so the result is
	// ignored.
	madvise(pages, length, MADV_HUGEPAGE);
	return static_cast<uint8*>(pages);
}

void FreeBits(uint8* bits, size_t length)
{
	if (bits == nullptr)
		return;
	if (length < kOwnPagesFrom)
		std::free(bits);
	else
		munmap(bits, length);
}

// Whoever lets go last frees the pixels the way they were allocated.
std::shared_ptr<const char> OwnBits(uint8* bits, size_t length)
{
	try {
		// The deleter carries the length itself because the buffer may outlive the bitmap that
		// allocated it.
		return std::shared_ptr<const char>(reinterpret_cast<const char*>(bits),
			[length](const char* owned) {
				FreeBits(reinterpret_cast<uint8*>(const_cast<char*>(owned)), length);
			});
	} catch (const std::bad_alloc&) {
		// The shared pointer has freed the bits already.
		return nullptr;
	}
}

bool IsThirtyTwoBit(color_space space)
{
	return space == B_RGB32 || space == B_RGBA32;
}

}  // namespace

BBitmap::BBitmap(BRect bounds, uint32 flags, color_space colorSpace, int32 bytesPerRow)
	: fFlags(flags)
{
	fStatus = Allocate(bounds, colorSpace, bytesPerRow);
}

BBitmap::BBitmap(BRect bounds, color_space colorSpace, bool acceptsViews, bool needsContiguous)
	: fFlags((acceptsViews ? B_BITMAP_ACCEPTS_VIEWS : 0)
		| (needsContiguous ? B_BITMAP_IS_CONTIGUOUS : 0))
{
	fStatus = Allocate(bounds, colorSpace, B_ANY_BYTES_PER_ROW);
}

BBitmap::BBitmap(const BMessage* archive)
{
	if (archive == nullptr) {
		fStatus = B_BAD_VALUE;
		return;
	}
	const char* className = nullptr;
	if (archive->FindString("class", &className) == B_OK
		&& std::strcmp(className, "BBitmap") != 0) {
		fStatus = B_BAD_TYPE;
		return;
	}

	BRect frame;
	int32 space = 0;
	int32 flags = 0;
	if (archive->FindRect("_frame", &frame) != B_OK
		|| archive->FindInt32("_cspace", &space) != B_OK) {
		fStatus = B_BAD_VALUE;
		return;
	}
	// Archives of the older layout carry neither the row size nor the flags.
	// Their rows are padded as this bitmap pads them, and with nothing else
	// to say how the pixels lie, "_data" must hold exactly those rows.
	int32 rowBytes = 0;
	const bool olderLayout = archive->FindInt32("_rowbytes", &rowBytes) != B_OK;
	if (olderLayout)
		rowBytes = B_ANY_BYTES_PER_ROW;
	if (archive->FindInt32("_bmflags", &flags) != B_OK)
		flags = 0;

	const void* data = nullptr;
	ssize_t dataSize = 0;
	if (archive->FindData("_data", B_RAW_TYPE, &data, &dataSize) != B_OK) {
		fStatus = B_BAD_VALUE;
		return;
	}

	fFlags = static_cast<uint32>(flags);
	size_t length = 0;
	status_t status = Lay(frame, static_cast<color_space>(space), rowBytes, &length);
	if (status != B_OK) {
		fStatus = status;
		return;
	}
	if (dataSize < 0 || static_cast<size_t>(dataSize) < length
		|| (olderLayout && static_cast<size_t>(dataSize) != length)) {
		fStatus = B_BAD_DATA;
		return;
	}
	// Pixels the archive holds shared are shared again; whoever writes to
	// them first gets a copy (Bits()).
	shared_piece piece;
	if ((fFlags & B_BITMAP_ACCEPTS_VIEWS) == 0
		&& archive->FindSharedData("_data", B_RAW_TYPE, &piece) == B_OK && piece.size >= length) {
		fOwner = std::move(piece.bytes);
		fBits = reinterpret_cast<uint8*>(const_cast<char*>(fOwner.get()));
		fBitsLength = length;
		fStatus = B_OK;
		return;
	}
	status = Allocate(frame, static_cast<color_space>(space), rowBytes);
	if (status != B_OK) {
		fStatus = status;
		return;
	}
	std::memcpy(fBits, data, fBitsLength);
	fStatus = B_OK;
}

BBitmap::~BBitmap()
{
	// The view host goes first; the pixels are released afterwards, when fOwner is destroyed as a
	// member.
	if (fViewHost != nullptr && fViewHostDeleter != nullptr)
		fViewHostDeleter(fViewHost);
}

// Bounds and colour space are recorded even when the check fails; the row length and the output
// length are set only on success.
status_t BBitmap::Lay(BRect bounds, color_space space, int32 bytesPerRow, size_t* length)
{
	fBounds = bounds;
	fColorSpace = space;

	int64 width = EdgeSpan(bounds.left, bounds.right);
	int64 height = EdgeSpan(bounds.top, bounds.bottom);
	if (width == 0 || height == 0 || width > INT32_MAX)
		return B_BAD_VALUE;

	int32 minimum = BytesPerRowFor(space, static_cast<int32>(width));
	if (minimum < 0)
		return B_BAD_VALUE;
	// The placeholder is negative, so it must be replaced before the comparison with the minimum.
	// Longer rows than the minimum are allowed.
	if (bytesPerRow == B_ANY_BYTES_PER_ROW)
		bytesPerRow = minimum;
	if (bytesPerRow < minimum)
		return B_BAD_VALUE;

	uint64 bytes = static_cast<uint64>(bytesPerRow) * static_cast<uint64>(height);
	// A 32-bit bitmap of 16384 by 16384 with unpadded rows meets both limits exactly, 2^28 pixels
	// and 2^30 bytes; one more row is refused.
	if (!platform::detail::WithinImportLimit(width, height, bytes))
		return B_NO_MEMORY;
	fBytesPerRow = bytesPerRow;
	*length = static_cast<size_t>(bytes);
	return B_OK;
}

status_t BBitmap::Allocate(BRect bounds, color_space space, int32 bytesPerRow)
{
	size_t length = 0;
	if (status_t status = Lay(bounds, space, bytesPerRow, &length); status != B_OK)
		return status;

	// Zeroed either way; the pages of a large bitmap are only touched when written.
	uint8* bits = AllocateBits(length);
	if (bits == nullptr)
		return B_NO_MEMORY;
	if ((fFlags & B_BITMAP_CLEAR_TO_WHITE) != 0)
		std::memset(bits, 0xff, length);
	// OwnBits takes charge of the buffer even when it fails, so freeing it here would free it
	// twice.
	std::shared_ptr<const char> owner = OwnBits(bits, length);
	if (owner == nullptr)
		return B_NO_MEMORY;

	fOwner = std::move(owner);
	fBits = bits;
	fBitsLength = length;
	return B_OK;
}

void BBitmap::ReleasePixels()
{
	// Drops only this bitmap's hold; an archive that shares the buffer keeps it alive.
	fOwner.reset();
	fBits = nullptr;
	fBitsLength = 0;
	fStatus = B_NO_INIT;
}

// Gives this bitmap pixels of its own when others hold them too.
status_t BBitmap::Unshare() const
{
	// A sole holder may write in place, so no copy is needed.
	if (fOwner == nullptr || fOwner.use_count() == 1)
		return B_OK;
	uint8* bits = AllocateBits(fBitsLength);
	if (bits == nullptr)
		return B_NO_MEMORY;
	std::memcpy(bits, fBits, fBitsLength);
	std::shared_ptr<const char> owner = OwnBits(bits, fBitsLength);
	if (owner == nullptr)
		return B_NO_MEMORY;
	// The old owner is let go only after the copy, since fBits pointed into its buffer. On failure
	// the bitmap keeps its shared pixels.
	fOwner = std::move(owner);
	fBits = bits;
	return B_OK;
}

void* BBitmap::Bits() const
{
	if (Unshare() != B_OK)
		return nullptr;
	// Later writes through this pointer bypass Unshare, so BitmapPixels::Share refuses the bitmap
	// from now on.
	fExposed = true;
	return fBits;
}

void BBitmap::SetBits(const void* data, int32 length, int32 offset, color_space colorSpace)
{
	// Unshare is tested last so that bad arguments do not cost a copy.
	if (!IsValid() || data == nullptr || length <= 0 || offset < 0 || Unshare() != B_OK)
		return;
	// The two 32-bit spaces are interchangeable here and bytes are copied unconverted; any other
	// mismatch is silently ignored.
	bool sameLayout = colorSpace == fColorSpace
		|| (IsThirtyTwoBit(colorSpace) && IsThirtyTwoBit(fColorSpace));
	if (!sameLayout)
		return;
	if (static_cast<size_t>(offset) >= fBitsLength)
		return;
	// Clips to the buffer's end: with 1000 bytes, offset 900 and length 200, 100 bytes are copied.
	// The check above keeps the subtraction from wrapping.
	size_t count = std::min(static_cast<size_t>(length), fBitsLength - offset);
	std::memcpy(fBits + offset, data, count);
}

status_t BBitmap::ImportBits(const void* data, int32 length, int32 bpr, int32 offset,
	color_space colorSpace)
{
	if (!IsValid())
		return fStatus;
	int32 width = fBounds.IntegerWidth() + 1;
	int32 height = fBounds.IntegerHeight() + 1;
	int32 minimum = BytesPerRowFor(colorSpace, width);
	if (bpr == B_ANY_BYTES_PER_ROW)
		bpr = minimum;
	if (data == nullptr || offset != 0 || !IsThirtyTwoBit(fColorSpace)
		|| !platform::detail::ReadsColourSpace(colorSpace) || minimum < 0 || bpr < minimum
		|| length < 0)
		return B_BAD_VALUE;
	// Every row the bitmap has must be there; the last needs only its pixels.
	if (static_cast<uint64>(length)
		< static_cast<uint64>(bpr) * static_cast<uint64>(height - 1) + uint64(minimum))
		return B_BAD_VALUE;
	if (status_t status = Unshare(); status != B_OK)
		return status;
	platform::detail::RowsToRGBA32(static_cast<const uint8*>(data), bpr, colorSpace, width,
		height, fBits, fBytesPerRow);
	return B_OK;
}

status_t BBitmap::Archive(BMessage* archive, bool /*deep*/) const
{
	if (archive == nullptr)
		return B_BAD_VALUE;
	if (!IsValid())
		return fStatus;
	status_t status = AddFields(archive);
	if (status == B_OK) {
		// Reads fBits directly, as Bits() would copy shared pixels and mark the bitmap as exposed.
		status = archive->AddData("_data", B_RAW_TYPE, fBits,
			static_cast<ssize_t>(fBitsLength), true, 1);
	}
	return status;
}

status_t BBitmap::ArchiveHandingOver(BMessage* archive)
{
	if (archive == nullptr)
		return B_BAD_VALUE;
	if (!IsValid())
		return fStatus;
	if (fViewHost != nullptr)
		return Archive(archive, true);
	status_t status = AddFields(archive);
	if (status != B_OK)
		return status;
	shared_piece piece{fOwner, fBitsLength};
	status = archive->AddSharedData("_data", B_RAW_TYPE, &piece, 1);
	// The pixels are released only once the archive holds them, so a failure leaves the bitmap
	// usable.
	if (status == B_OK)
		ReleasePixels();
	return status;
}

// Every field of the archive but the pixels, in the archive's order.
status_t BBitmap::AddFields(BMessage* archive) const
{
	// Stops at the first failure; fields added before it stay in the message.
	status_t status = archive->AddString("class", "BBitmap");
	if (status == B_OK)
		status = archive->AddRect("_frame", fBounds);
	if (status == B_OK)
		status = archive->AddInt32("_cspace", static_cast<int32>(fColorSpace));
	if (status == B_OK)
		status = archive->AddInt32("_bmflags", static_cast<int32>(fFlags));
	if (status == B_OK)
		status = archive->AddInt32("_rowbytes", fBytesPerRow);
	return status;
}

int32 BBitmap::BytesPerRowFor(color_space space, int32 width)
{
	// Five pixels of B_RGB24 take 120 bits, which round up to four words, or 16 bytes. The sum is
	// done in 64 bits so that a huge width reaches the range check without overflowing.
	int32 bits = BitsPerPixel(space);
	if (bits == 0 || width <= 0)
		return -1;
	// Rows are whole 32-bit words, as the platform lays them out.
	int64 bytes = (static_cast<int64>(width) * bits + 31) / 32 * 4;
	if (bytes > INT32_MAX)
		return -1;
	return static_cast<int32>(bytes);
}

namespace platform::detail {

const uint8* BitmapPixels::Read(const BBitmap* bitmap)
{
	// For reading only: the buffer may be shared, and the pointer lasts only while something holds
	// it.
	return bitmap->fBits;
}

bool BitmapPixels::Share(const BBitmap* bitmap, shared_piece* piece)
{
	// The flag is tested as well as the host, because views may still be added later. On refusal
	// the piece is left untouched.
	if (!bitmap->IsValid() || bitmap->fExposed || bitmap->fViewHost != nullptr
		|| (bitmap->fFlags & B_BITMAP_ACCEPTS_VIEWS) != 0 || bitmap->fOwner == nullptr)
		return false;
	// This extra hold makes the bitmap's next Bits or SetBits copy first, so the receiver's pixels
	// stay as they are.
	piece->bytes = bitmap->fOwner;
	piece->size = bitmap->fBitsLength;
	return true;
}

}  // namespace platform::detail
