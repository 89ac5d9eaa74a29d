/*
 * Records drawing operations as a byte stream and replays, measures or archives them. The
 * appending methods write each operation's header and fixed part into fData, while the pixels of
 * recorded bitmaps stay outside it as entries of fReferences, tied to offsets in fData. The two
 * vectors together stand for one continuous stream, so a change to one must keep the other in
 * step. Play and Bounds walk that stream through ForEachDrawPixels; Data and Archive splice the
 * pixels back in where they belong. The first recording failure sticks in fStatus and blocks
 * archiving until Clear.
 */
#include "Picture.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "../app/Message.h"
#include "Bitmap.h"
#include "BitmapPixels.h"
#include "View.h"
#include "ViewPrivate.h"

namespace {

// Summed from the fields because the stream has no padding: 2 + 4 = 6 bytes here, 32 + 20 = 52
// below.
constexpr size_t kOpHeaderSize = sizeof(int16) + sizeof(int32);
// src, dst, then width, height, bytes per row, colour space and flags.
constexpr size_t kDrawPixelsHeaderSize = 8 * sizeof(float) + 5 * sizeof(int32);

template <class T>
void Put(std::vector<char>& out, const T& value)
{
	const char* bytes = reinterpret_cast<const char*>(&value);
	out.insert(out.end(), bytes, bytes + sizeof(T));
}

// Copies the bytes out, as a value in the stream may start at an offset that is not aligned for
// its type.
template <class T>
T Get(const char* data)
{
	T value;
	memcpy(&value, data, sizeof(T));
	return value;
}

void PutRect(std::vector<char>& out, BRect rect)
{
	Put(out, rect.left);
	Put(out, rect.top);
	Put(out, rect.right);
	Put(out, rect.bottom);
}

BRect GetRect(const char* data)
{
	return BRect(Get<float>(data), Get<float>(data + 4), Get<float>(data + 8),
		Get<float>(data + 12));
}

// True when the operations' headers tile the data exactly.
bool IsSoundStream(const char* data, size_t size)
{
	size_t position = 0;
	while (position < size) {
		// Comparing with what is left, instead of adding to position first, avoids overflow. One
		// to five trailing bytes fail here, a length running past the end fails below, and empty
		// data passes.
		if (size - position < kOpHeaderSize)
			return false;
		int32 length = Get<int32>(data + position + sizeof(int16));
		if (length < 0 || static_cast<size_t>(length) > size - position - kOpHeaderSize)
			return false;
		position += kOpHeaderSize + static_cast<size_t>(length);
	}
	return true;
}

}  // namespace

BPicture::BPicture() = default;

// The copy shares the referenced pixels through their shared pointers; the picture's own bytes are
// duplicated.
BPicture::BPicture(const BPicture& other)
	: BArchivable(), fData(other.fData), fReferences(other.fReferences), fStatus(other.fStatus)
{
}

BPicture::BPicture(const BMessage* archive)
{
	// Stays in force through every early return below, so a missing or mismatched field leaves an
	// empty picture that reports failure.
	fStatus = B_BAD_VALUE;
	if (archive == nullptr)
		return;
	const char* className = archive->FindString("class");
	int32 version = 0;
	int8 endian = -1;
	if (className == nullptr || strcmp(className, "BPicture") != 0
		|| archive->FindInt32("_ver", &version) != B_OK || version != 1
		|| archive->FindInt8("_endian", &endian) != B_OK || endian != 0)
		return;
	const void* data = nullptr;
	ssize_t size = 0;
	if (archive->FindData("_data", B_RAW_TYPE, &data, &size) != B_OK || size < 0
		|| (size > 0 && data == nullptr))
		return;
	const char* bytes = static_cast<const char*>(data);
	// Checked before anything is stored. The pixels of an archived picture lie inline, so
	// fReferences stays empty.
	if (!IsSoundStream(bytes, static_cast<size_t>(size))) {
		fStatus = B_BAD_DATA;
		return;
	}
	fData.assign(bytes, bytes + size);
	fStatus = B_OK;
}

BPicture::~BPicture() = default;

status_t BPicture::Archive(BMessage* archive, bool) const
{
	if (archive == nullptr)
		return B_BAD_VALUE;
	if (fStatus != B_OK)
		return fStatus;
	status_t status = archive->AddString("class", "BPicture");
	if (status == B_OK)
		status = archive->AddInt32("_ver", 1);
	if (status == B_OK)
		status = archive->AddInt8("_endian", 0);
	if (status != B_OK)
		return status;
	if (fReferences.empty())
		return archive->AddData("_data", B_RAW_TYPE, fData.data(),
			static_cast<ssize_t>(fData.size()), true);

	// The same bytes, the pixels held by reference: only the picture's own
	// bytes between them are copied.
	try {
		std::vector<shared_piece> pieces;
		size_t from = 0;
		// Copies the own bytes from the last cut up to offset to. Nothing is added for an empty
		// stretch, as at the end of a picture whose last operation is a bitmap.
		auto addOwn = [&](size_t to) {
			if (to == from)
				return;
			std::shared_ptr<char> own(new char[to - from], std::default_delete<char[]>());
			memcpy(own.get(), fData.data() + from, to - from);
			pieces.push_back({std::move(own), to - from});
			from = to;
		};
		for (const Reference& reference : fReferences) {
			addOwn(reference.at);
			pieces.push_back(reference.piece);
		}
		addOwn(fData.size());
		return archive->AddSharedData("_data", B_RAW_TYPE, pieces.data(),
			static_cast<int32>(pieces.size()));
	} catch (const std::bad_alloc&) {
		return B_NO_MEMORY;
	}
}

// Const to callers, yet it moves the referenced pixels into fData for good. The pointer holds
// until the picture is next recorded into, cleared or destroyed.
const void* BPicture::Data() const
{
	if (fReferences.empty())
		return fData.data();
	try {
		std::vector<char> joined;
		joined.reserve(size_t(DataSize()));
		// Offsets in fReferences count own bytes and leave out earlier pixels, so from advances to
		// at, not past the piece.
		size_t from = 0;
		for (const Reference& reference : fReferences) {
			joined.insert(joined.end(), fData.begin() + from, fData.begin() + reference.at);
			joined.insert(joined.end(), reference.piece.bytes.get(),
				reference.piece.bytes.get() + reference.piece.size);
			from = reference.at;
		}
		joined.insert(joined.end(), fData.begin() + from, fData.end());
		// Replaced after the whole copy has succeeded, so running out of memory leaves the picture
		// as it was. The references must go too, or their pixels would count twice.
		fData = std::move(joined);
		fReferences.clear();
	} catch (const std::bad_alloc&) {
		return nullptr;
	}
	return fData.data();
}

int32 BPicture::DataSize() const
{
	size_t size = fData.size();
	for (const Reference& reference : fReferences)
		size += reference.piece.size;
	return static_cast<int32>(size);
}

void BPicture::Clear()
{
	fData.clear();
	fReferences.clear();
	fStatus = B_OK;
}

// Keeps the earliest failure for InitCheck but hands the current one back to the caller.
status_t BPicture::Fail(status_t status)
{
	if (fStatus == B_OK)
		fStatus = status;
	return status;
}

status_t BPicture::AppendOp(int16 op, const void* data, size_t size)
{
	if (size > static_cast<size_t>(INT32_MAX) - size_t(DataSize()) || (size > 0 && data == nullptr))
		return Fail(B_BAD_VALUE);
	const char* bytes = static_cast<const char*>(data);
	size_t before = fData.size();
	try {
		Put(fData, op);
		Put(fData, static_cast<int32>(size));
		fData.insert(fData.end(), bytes, bytes + size);
	} catch (const std::bad_alloc&) {
		// Cuts off a half-written operation, which would otherwise shift the start of every later
		// one.
		fData.resize(before);
		return Fail(B_NO_MEMORY);
	}
	return B_OK;
}

// header is the operation's fixed part; the pixels follow it, held by
// reference when shared and otherwise copied into a piece of their own, so
// that running out of memory for them is a status rather than an exception.
status_t BPicture::AppendDrawPixels(const char* header, const char* pixels, size_t size,
	const shared_piece* shared)
{
	// The recorded length includes the pixels although fData gets just the fixed part. With 16
	// bytes of pixels it is 52 + 16 = 68, while fData grows by 6 + 52 = 58.
	size_t length = kDrawPixelsHeaderSize + size;
	if (length > static_cast<size_t>(INT32_MAX) - size_t(DataSize()))
		return Fail(B_NO_MEMORY);
	shared_piece piece;
	if (shared != nullptr) {
		// Takes the caller's size rather than the shared piece's own, since it must match the
		// recorded length exactly.
		piece = {shared->bytes, size};
	} else if (size > 0) {
		char* copy = static_cast<char*>(malloc(size));
		if (copy == nullptr)
			return Fail(B_NO_MEMORY);
		memcpy(copy, pixels, size);
		try {
			piece = {std::shared_ptr<const char>(copy, [](const char* bytes) {
				free(const_cast<char*>(bytes));
			}), size};
		} catch (const std::bad_alloc&) {
			// The shared pointer has freed the copy already.
			return Fail(B_NO_MEMORY);
		}
	}
	size_t before = fData.size();
	try {
		Put(fData, static_cast<int16>(B_PIC_DRAW_PIXELS));
		Put(fData, static_cast<int32>(length));
		fData.insert(fData.end(), header, header + kDrawPixelsHeaderSize);
		// The offset is read after the fixed part went in, which is where ForEachDrawPixels looks
		// for it. If adding the entry throws, the list is unchanged and trimming fData undoes the
		// rest. Empty pixels get no entry.
		if (piece.size > 0)
			fReferences.push_back({fData.size(), std::move(piece)});
	} catch (const std::bad_alloc&) {
		fData.resize(before);
		return Fail(B_NO_MEMORY);
	}
	return B_OK;
}

status_t BPicture::AppendDrawBitmap(const BBitmap* bitmap, BRect src, BRect dst)
{
	if (bitmap == nullptr || !bitmap->IsValid())
		return B_BAD_VALUE;
	BRect bounds = bitmap->Bounds();
	// Bounds include both edges, so a bitmap from 0 to 15 is 16 pixels wide.
	int32 width = bounds.IntegerWidth() + 1;
	int32 height = bounds.IntegerHeight() + 1;
	int32 bytesPerRow = bitmap->BytesPerRow();
	size_t pixels = size_t(height) * size_t(bytesPerRow);
	if (pixels > bitmap->BitsSize() || pixels > size_t(INT32_MAX) - kDrawPixelsHeaderSize)
		return Fail(B_BAD_VALUE);
	std::vector<char> header;
	try {
		header.reserve(kDrawPixelsHeaderSize);
		// This order fixes the offsets the readers use: source at 0, destination at 16, width at
		// 32, height at 36, bytes per row at 40, colour space at 44.
		PutRect(header, src);
		PutRect(header, dst);
		Put(header, width);
		Put(header, height);
		Put(header, bytesPerRow);
		Put(header, static_cast<int32>(bitmap->ColorSpace()));
		Put(header, static_cast<int32>(0));
	} catch (const std::bad_alloc&) {
		return Fail(B_NO_MEMORY);
	}
	shared_piece shared;
	if (platform::detail::BitmapPixels::Share(bitmap, &shared))
		return AppendDrawPixels(header.data(), nullptr, pixels, &shared);
	return AppendDrawPixels(header.data(),
		reinterpret_cast<const char*>(platform::detail::BitmapPixels::Read(bitmap)), pixels,
		nullptr);
}

template <class Visit>
status_t BPicture::ForEachDrawPixels(Visit visit) const
{
	const char* data = fData.data();
	size_t size = fData.size();
	// Counts own bytes in fData, so pixels held by reference do not advance it.
	size_t position = 0;
	size_t nextReference = 0;
	while (size - position >= kOpHeaderSize) {
		int16 op = Get<int16>(data + position);
		int32 length = Get<int32>(data + position + sizeof(int16));
		const char* body = data + position + kOpHeaderSize;
		// Pixels held by reference follow the fixed part of their operation.
		const shared_piece* shared = nullptr;
		size_t ownLength = static_cast<size_t>(length);
		// An entry belongs to this operation when its offset is just past the fixed part. For the
		// first operation that is 6 + 52 = 58. Entries are in stream order, so one index suffices.
		if (nextReference < fReferences.size()
			&& fReferences[nextReference].at == position + kOpHeaderSize + kDrawPixelsHeaderSize) {
			shared = &fReferences[nextReference++].piece;
			if (length < 0 || static_cast<size_t>(length) != kDrawPixelsHeaderSize + shared->size)
				return B_BAD_DATA;
			ownLength = kDrawPixelsHeaderSize;
		}
		if (length < 0 || ownLength > size - position - kOpHeaderSize)
			return B_BAD_DATA;
		// Advanced before the tests below, so that continue skips an unknown or unusable operation
		// instead of looping on it.
		position += kOpHeaderSize + ownLength;
		if (op != B_PIC_DRAW_PIXELS || static_cast<size_t>(length) < kDrawPixelsHeaderSize)
			continue;
		int32 width = Get<int32>(body + 32);
		int32 height = Get<int32>(body + 36);
		int32 bytesPerRow = Get<int32>(body + 40);
		if (width <= 0 || height <= 0 || bytesPerRow <= 0)
			continue;
		size_t available = static_cast<size_t>(length) - kDrawPixelsHeaderSize;
		// The rows must fit in the pixels present: 10 rows of 64 bytes need 640, and with fewer
		// the drawing is skipped without an error.
		if (size_t(height) * size_t(bytesPerRow) > available)
			continue;
		const char* pixels = shared != nullptr ? shared->bytes.get() : body + kDrawPixelsHeaderSize;
		if (status_t status = visit(body, pixels, available, shared); status != B_OK)
			return status;
	}
	// Leftover bytes too few for a header, or an entry no operation claimed, make the stream
	// unsound. Drawings before the bad spot have been visited by then.
	return position == size && nextReference == fReferences.size() ? status_t(B_OK)
		: status_t(B_BAD_DATA);
}

status_t BPicture::Play(BView* view, BPoint where) const
{
	if (view == nullptr)
		return B_BAD_VALUE;
	// When the view is itself recording, the operations go into that picture instead of being
	// drawn.
	BPicture* recording = platform::detail::ViewDrawState::Of(view).picture;
	return ForEachDrawPixels([&](const char* body, const char* pixels, size_t available,
								 const shared_piece* shared) {
		BRect src = GetRect(body);
		BRect dst = GetRect(body + 16).OffsetByCopy(where);
		if (recording != nullptr) {
			char header[kDrawPixelsHeaderSize];
			memcpy(header, body, kDrawPixelsHeaderSize);
			// Overwrites the destination with the shifted one. Played at (5, 5), a destination of
			// 0, 0, 9, 9 is recorded as 5, 5, 14, 14. Passing shared on lets both pictures hold
			// the same pixels.
			memcpy(header + 16, &dst.left, 4);
			memcpy(header + 20, &dst.top, 4);
			memcpy(header + 24, &dst.right, 4);
			memcpy(header + 28, &dst.bottom, 4);
			return recording->AppendDrawPixels(header, pixels, available, shared);
		}
		platform::detail::DrawPixels(view, pixels, Get<int32>(body + 40),
			static_cast<color_space>(Get<int32>(body + 44)), Get<int32>(body + 32),
			Get<int32>(body + 36), src, dst);
		return status_t(B_OK);
	});
}

BRect BPicture::Bounds() const
{
	// Right below left makes this invalid, which is the answer when no drawing contributes.
	BRect bounds(0, 0, -1, -1);
	// What Play would draw, up to the first operation that is not sound.
	ForEachDrawPixels([&](const char* body, const char*, size_t, const shared_piece*) {
		BRect dst = GetRect(body + 16);
		if (dst.IsValid())
			bounds = bounds | dst;
		return status_t(B_OK);
	});
	return bounds;
}
