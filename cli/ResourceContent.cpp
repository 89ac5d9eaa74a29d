#include "ResourceContent.h"

#include "ResourceTool.h"
#include "RgbaImage.h"

#include <app/Message.h>
#include <interface/Bitmap.h>
#include <support/MemoryIO.h>
#include <translation/BitmapStream.h>
#include <translation/TranslationDefs.h>
#include <translation/TranslatorRoster.h>

#include <cmath>
#include <cstring>

namespace {

// A bitmap stream's header: 'bits', the bounds, bytes per row, colour space
// and the size of the pixels, every field big-endian.
constexpr size_t kStreamHeaderSize = 32;
// A JPEG's frame header may follow metadata of any length; a resource is
// searched through, but only so many markers are followed.
constexpr int kJpegMarkers = 256;

uint32 Big16(const uint8* p)
{
	return uint32(p[0]) << 8 | p[1];
}

uint32 Big32(const uint8* p)
{
	return uint32(p[0]) << 24 | uint32(p[1]) << 16 | uint32(p[2]) << 8 | p[3];
}

uint32 Little16(const uint8* p)
{
	return uint32(p[0]) | uint32(p[1]) << 8;
}

uint32 Little24(const uint8* p)
{
	return Little16(p) | uint32(p[2]) << 16;
}

uint32 Little32(const uint8* p)
{
	return Little24(p) | uint32(p[3]) << 24;
}

float BigFloat(const uint8* p)
{
	uint32 bits = Big32(p);
	float value;
	memcpy(&value, &bits, sizeof(value));
	return value;
}

// The pixels between two bounds, when the bounds are whole numbers that
// enclose at least one.
bool Span(float low, float high, int32* pixels)
{
	if (!std::isfinite(low) || !std::isfinite(high) || low != std::floor(low)
		|| high != std::floor(high) || high < low || high - low >= float(INT32_MAX))
		return false;
	*pixels = int32(high - low) + 1;
	return true;
}

bool Dimensions(uint64 width, uint64 height, int32* outWidth, int32* outHeight)
{
	if (width == 0 || height == 0 || width > uint64(INT32_MAX) || height > uint64(INT32_MAX))
		return false;
	*outWidth = int32(width);
	*outHeight = int32(height);
	return true;
}

bool JpegSize(const uint8* bytes, size_t size, int32* width, int32* height)
{
	size_t at = 2;
	for (int i = 0; i < kJpegMarkers && at + 9 <= size; i++) {
		const uint8* segment = bytes + at;
		if (segment[0] != 0xff)
			return false;
		uint8 marker = segment[1];
		if (marker == 0xff) {
			at++;   // fill byte
			continue;
		}
		if (marker == 0x01 || (marker >= 0xd0 && marker <= 0xd8)) {
			at += 2;
			continue;
		}
		bool frame = marker >= 0xc0 && marker <= 0xcf && marker != 0xc4 && marker != 0xc8
			&& marker != 0xcc;
		if (frame)
			return Dimensions(Big16(segment + 7), Big16(segment + 5), width, height);
		if (marker == 0xd9 || marker == 0xda)
			return false;
		at += 2 + Big16(segment + 2);
	}
	return false;
}

bool WebPSize(const uint8* bytes, size_t size, int32* width, int32* height)
{
	if (size < 30)
		return false;
	const uint8* chunk = bytes + 12;
	if (memcmp(chunk, "VP8 ", 4) == 0 && memcmp(bytes + 23, "\x9d\x01\x2a", 3) == 0)
		return Dimensions(Little16(bytes + 26) & 0x3fff, Little16(bytes + 28) & 0x3fff, width,
			height);
	if (memcmp(chunk, "VP8L", 4) == 0 && bytes[20] == 0x2f) {
		uint32 bits = Little32(bytes + 21);
		return Dimensions((bits & 0x3fff) + 1, ((bits >> 14) & 0x3fff) + 1, width, height);
	}
	if (memcmp(chunk, "VP8X", 4) == 0)
		return Dimensions(uint64(Little24(bytes + 24)) + 1, uint64(Little24(bytes + 27)) + 1,
			width, height);
	return false;
}

bool BmpSize(const uint8* bytes, size_t size, int32* width, int32* height)
{
	if (size < 26)
		return false;
	uint32 infoSize = Little32(bytes + 14);
	if (infoSize == 12)
		return Dimensions(Little16(bytes + 18), Little16(bytes + 20), width, height);
	// The info headers of the format's versions; anything else that begins
	// "BM" is taken for data.
	if (infoSize != 16 && infoSize != 40 && infoSize != 52 && infoSize != 56 && infoSize != 64
		&& infoSize != 108 && infoSize != 124)
		return false;
	int32 w = int32(Little32(bytes + 18));
	int32 h = int32(Little32(bytes + 22));
	if (w <= 0 || h == 0 || h == INT32_MIN)
		return false;
	return Dimensions(uint64(w), uint64(h < 0 ? -int64(h) : h), width, height);
}

}  // namespace

ResourceContent::ResourceContent(const void* data, size_t size)
	:
	fData(data),
	fSize(data != nullptr ? size : 0)
{
	if (fSize == 0)
		return;
	if (ReadStreamHeader() || ReadImageHeader())
		return;
	ReadMessage();
}

ResourceContent::~ResourceContent() = default;

void ResourceContent::ReadMessage()
{
	auto message = std::make_unique<BMessage>();
	if (message->Unflatten(static_cast<const char*>(fData), fSize) != B_OK)
		return;
	fKind = kMessage;
	fWhat = message->what;
	const char* className = message->FindString("class");
	if (className == nullptr)
		return;
	if (strcmp(className, "BBitmap") == 0) {
		fPresentsImage = true;
		auto bitmap = std::make_unique<BBitmap>(message.get());
		if (bitmap->IsValid()) {
			fKind = kBitmap;
			fWidth = bitmap->Bounds().IntegerWidth() + 1;
			fHeight = bitmap->Bounds().IntegerHeight() + 1;
			fColorSpace = bitmap->ColorSpace();
			fBitmap = std::move(bitmap);
		}
	} else if (strcmp(className, "BPicture") == 0) {
		fPresentsImage = true;
		if (PictureArchiveSize(*message, &fWidth, &fHeight))
			fKind = kPicture;
	}
	fArchive = std::move(message);
}

bool ResourceContent::ReadStreamHeader()
{
	const uint8* bytes = static_cast<const uint8*>(fData);
	if (fSize < kStreamHeaderSize || memcmp(bytes, "bits", 4) != 0)
		return false;
	int32 width;
	int32 height;
	if (!Span(BigFloat(bytes + 4), BigFloat(bytes + 12), &width)
		|| !Span(BigFloat(bytes + 8), BigFloat(bytes + 16), &height))
		return false;
	uint32 rowBytes = Big32(bytes + 20);
	color_space space = static_cast<color_space>(Big32(bytes + 24));
	uint32 dataSize = Big32(bytes + 28);
	int32 minimum = BBitmap::BytesPerRowFor(space, width);
	if (minimum <= 0 || rowBytes < uint32(minimum)
		|| uint64(rowBytes) * uint64(height) != dataSize
		|| kStreamHeaderSize + uint64(dataSize) > fSize)
		return false;
	fKind = kStream;
	fPresentsImage = true;
	fWidth = width;
	fHeight = height;
	fColorSpace = space;
	return true;
}

bool ResourceContent::ReadImageHeader()
{
	const uint8* bytes = static_cast<const uint8*>(fData);
	bool read = false;
	const char* format = nullptr;
	if (fSize >= 24 && memcmp(bytes, "\x89PNG\r\n\x1a\n", 8) == 0
		&& memcmp(bytes + 12, "IHDR", 4) == 0) {
		format = "PNG";
		read = Dimensions(Big32(bytes + 16), Big32(bytes + 20), &fWidth, &fHeight);
	} else if (fSize >= 4 && bytes[0] == 0xff && bytes[1] == 0xd8 && bytes[2] == 0xff) {
		format = "JPEG";
		read = JpegSize(bytes, fSize, &fWidth, &fHeight);
	} else if (fSize >= 10 && (memcmp(bytes, "GIF87a", 6) == 0 || memcmp(bytes, "GIF89a", 6) == 0)) {
		format = "GIF";
		read = Dimensions(Little16(bytes + 6), Little16(bytes + 8), &fWidth, &fHeight);
	} else if (fSize >= 2 && bytes[0] == 'B' && bytes[1] == 'M') {
		format = "BMP";
		read = BmpSize(bytes, fSize, &fWidth, &fHeight);
	} else if (fSize >= 12 && memcmp(bytes, "RIFF", 4) == 0 && memcmp(bytes + 8, "WEBP", 4) == 0) {
		format = "WebP";
		read = WebPSize(bytes, fSize, &fWidth, &fHeight);
	}
	if (!read) {
		fWidth = 0;
		fHeight = 0;
		return false;
	}
	fKind = kImage;
	fPresentsImage = true;
	fFormat = format;
	return true;
}

bool ResourceContent::Decode(RgbaImage* image, std::string* reason) const
{
	if (fBitmap != nullptr)
		return RgbaImage::FromBitmap(*fBitmap, image, reason);
	if (fArchive != nullptr && fPresentsImage)
		return RgbaImage::FromArchive(*fArchive, image, reason);
	if (fKind == kStream || fKind == kImage)
		return Translate(image, reason);
	*reason = "not an image";
	return false;
}

// Streams and image files take the road an image file takes into the
// window program: the translators make a bitmap of them.
bool ResourceContent::Translate(RgbaImage* image, std::string* reason) const
{
	BMemoryIO source(fData, fSize);
	BBitmapStream stream;
	status_t status = BTranslatorRoster::Default()->Translate(&source, nullptr, nullptr,
		&stream, B_TRANSLATOR_BITMAP);
	BBitmap* bitmap = nullptr;
	if (status == B_OK)
		status = stream.DetachBitmap(&bitmap);
	if (status != B_OK) {
		*reason = ImageReasonFor(status);
		return false;
	}
	std::unique_ptr<BBitmap> owned(bitmap);
	return RgbaImage::FromBitmap(*owned, image, reason);
}
