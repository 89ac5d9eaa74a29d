#include "Picture.h"

#include <cstring>

#include "../app/Message.h"
#include "Bitmap.h"
#include "View.h"
#include "ViewPrivate.h"

namespace {

constexpr size_t kOpHeaderSize = sizeof(int16) + sizeof(int32);
// src, dst, then width, height, bytes per row, colour space and flags.
constexpr size_t kDrawPixelsHeaderSize = 8 * sizeof(float) + 5 * sizeof(int32);

template <class T>
void Put(std::vector<char>& out, const T& value)
{
	const char* bytes = reinterpret_cast<const char*>(&value);
	out.insert(out.end(), bytes, bytes + sizeof(T));
}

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

BPicture::BPicture(const BPicture& other)
	: BArchivable(), fData(other.fData), fStatus(other.fStatus)
{
}

BPicture::BPicture(const BMessage* archive)
{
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
	if (status == B_OK)
		status = archive->AddData("_data", B_RAW_TYPE, fData.data(),
			static_cast<ssize_t>(fData.size()), true);
	return status;
}

void BPicture::AppendOp(int16 op, const void* data, size_t size)
{
	if (size > static_cast<size_t>(INT32_MAX) || (size > 0 && data == nullptr))
		return;
	Put(fData, op);
	Put(fData, static_cast<int32>(size));
	const char* bytes = static_cast<const char*>(data);
	fData.insert(fData.end(), bytes, bytes + size);
}

void BPicture::AppendDrawBitmap(const BBitmap* bitmap, BRect src, BRect dst)
{
	if (bitmap == nullptr || !bitmap->IsValid())
		return;
	BRect bounds = bitmap->Bounds();
	int32 width = bounds.IntegerWidth() + 1;
	int32 height = bounds.IntegerHeight() + 1;
	int32 bytesPerRow = bitmap->BytesPerRow();
	size_t pixels = size_t(height) * size_t(bytesPerRow);
	if (pixels > bitmap->BitsSize() || pixels > size_t(INT32_MAX) - kDrawPixelsHeaderSize)
		return;
	std::vector<char> op;
	op.reserve(kDrawPixelsHeaderSize + pixels);
	PutRect(op, src);
	PutRect(op, dst);
	Put(op, width);
	Put(op, height);
	Put(op, bytesPerRow);
	Put(op, static_cast<int32>(bitmap->ColorSpace()));
	Put(op, static_cast<int32>(0));
	const char* bits = static_cast<const char*>(bitmap->Bits());
	op.insert(op.end(), bits, bits + pixels);
	AppendOp(B_PIC_DRAW_PIXELS, op.data(), op.size());
}

status_t BPicture::Play(BView* view, BPoint where) const
{
	if (view == nullptr)
		return B_BAD_VALUE;
	const char* data = fData.data();
	size_t size = fData.size();
	size_t position = 0;
	BPicture* recording = platform::detail::ViewDrawState::Of(view).picture;
	while (size - position >= kOpHeaderSize) {
		int16 op = Get<int16>(data + position);
		int32 length = Get<int32>(data + position + sizeof(int16));
		if (length < 0 || static_cast<size_t>(length) > size - position - kOpHeaderSize)
			return B_BAD_DATA;
		const char* body = data + position + kOpHeaderSize;
		position += kOpHeaderSize + static_cast<size_t>(length);
		if (op != B_PIC_DRAW_PIXELS || static_cast<size_t>(length) < kDrawPixelsHeaderSize)
			continue;
		BRect src = GetRect(body);
		BRect dst = GetRect(body + 16).OffsetByCopy(where);
		int32 width = Get<int32>(body + 32);
		int32 height = Get<int32>(body + 36);
		int32 bytesPerRow = Get<int32>(body + 40);
		auto space = static_cast<color_space>(Get<int32>(body + 44));
		if (width <= 0 || height <= 0 || bytesPerRow <= 0)
			continue;
		size_t available = static_cast<size_t>(length) - kDrawPixelsHeaderSize;
		if (size_t(height) * size_t(bytesPerRow) > available)
			continue;
		if (recording != nullptr) {
			std::vector<char> copy(body, body + length);
			BRect moved = dst;
			memcpy(copy.data() + 16, &moved.left, 4);
			memcpy(copy.data() + 20, &moved.top, 4);
			memcpy(copy.data() + 24, &moved.right, 4);
			memcpy(copy.data() + 28, &moved.bottom, 4);
			recording->AppendOp(op, copy.data(), copy.size());
			continue;
		}
		platform::detail::DrawPixels(view, body + kDrawPixelsHeaderSize, bytesPerRow, space,
			width, height, src, dst);
	}
	return position == size ? status_t(B_OK) : status_t(B_BAD_DATA);
}
