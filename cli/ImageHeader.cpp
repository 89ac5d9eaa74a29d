#include "ImageHeader.h"

#include <support/ByteOrder.h>
#include <support/PositionIO.h>

#include <cstring>

namespace {

using platform::ReadBE16;
using platform::ReadBE32;
using platform::ReadLE16;
using platform::ReadLE32;

// What the native decoders hold beside the bitmap is at most a quarter of
// it; a decoder that keeps a whole second image is counted twice.
constexpr uint64 kNear = 5;   // quarters
constexpr uint64 kTwice = 8;
// Past this, an image is refused before anything its size is allocated.
constexpr uint64 kMostPixels = uint64(1) << 28;

// A JPEG's frame header may follow metadata of any length.
constexpr off_t kJpegSearch = off_t(1) << 20;
constexpr int kJpegMarkers = 256;

uint32 Little24(const uint8* p)
{
	return uint32(ReadLE16(p)) | uint32(p[2]) << 16;
}

bool Sized(ImageHeader* header, const char* format, uint64 width, uint64 height,
	bool holdsImage = false)
{
	if (width == 0 || height == 0)
		return false;
	header->format = format;
	header->width = width;
	header->height = height;
	header->decoderHoldsImage = holdsImage;
	return true;
}

bool ReadJpeg(BPositionIO* source, ImageHeader* header)
{
	off_t at = 2;
	for (int i = 0; i < kJpegMarkers && at < kJpegSearch; i++) {
		uint8 segment[9];
		if (source->ReadAt(at, segment, sizeof(segment)) != static_cast<ssize_t>(sizeof(segment))
			|| segment[0] != 0xff) {
			return false;
		}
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
		if (frame) {
			bool progressive = marker == 0xc2 || marker == 0xc6 || marker == 0xca
				|| marker == 0xce;
			return Sized(header, "JPEG", ReadBE16(segment + 7), ReadBE16(segment + 5), progressive);
		}
		if (marker == 0xd9 || marker == 0xda)
			return false;
		at += 2 + ReadBE16(segment + 2);
	}
	return false;
}

bool ReadWebP(const uint8* bytes, ImageHeader* header)
{
	const uint8* chunk = bytes + 12;
	if (memcmp(chunk, "VP8 ", 4) == 0 && memcmp(bytes + 23, "\x9d\x01\x2a", 3) == 0)
		return Sized(header, "WebP", ReadLE16(bytes + 26) & 0x3fff, ReadLE16(bytes + 28) & 0x3fff,
			true);
	if (memcmp(chunk, "VP8L", 4) == 0 && bytes[20] == 0x2f) {
		uint32 bits = ReadLE32(bytes + 21);
		return Sized(header, "WebP", (bits & 0x3fff) + 1, ((bits >> 14) & 0x3fff) + 1, true);
	}
	if (memcmp(chunk, "VP8X", 4) == 0)
		return Sized(header, "WebP", uint64(Little24(bytes + 24)) + 1,
			uint64(Little24(bytes + 27)) + 1, true);
	return false;
}

bool ReadBmp(const uint8* bytes, ImageHeader* header)
{
	uint32 infoSize = ReadLE32(bytes + 14);
	if (infoSize == 12)
		return Sized(header, "BMP", ReadLE16(bytes + 18), ReadLE16(bytes + 20));
	// The info headers of the format's versions; anything else that begins
	// "BM" is no image.
	if (infoSize != 16 && infoSize != 40 && infoSize != 52 && infoSize != 56 && infoSize != 64
		&& infoSize != 108 && infoSize != 124)
		return false;
	int32 width = static_cast<int32>(ReadLE32(bytes + 18));
	int32 height = static_cast<int32>(ReadLE32(bytes + 22));
	if (width <= 0 || height == 0 || height == INT32_MIN)
		return false;
	return Sized(header, "BMP", uint64(width), uint64(height < 0 ? -int64(height) : height));
}

}  // namespace

bool ReadImageHeader(BPositionIO* source, ImageHeader* header)
{
	*header = ImageHeader();
	uint8 bytes[32] = {};
	ssize_t length = source->ReadAt(0, bytes, sizeof(bytes));
	if (length < 10)
		return false;
	if (memcmp(bytes, "GIF87a", 6) == 0 || memcmp(bytes, "GIF89a", 6) == 0)
		return Sized(header, "GIF", ReadLE16(bytes + 6), ReadLE16(bytes + 8));
	if (bytes[0] == 0xff && bytes[1] == 0xd8 && bytes[2] == 0xff)
		return ReadJpeg(source, header);
	// The other formats' sizes lie within their first 30 bytes.
	if (length < 30)
		return false;
	if (memcmp(bytes, "\x89PNG\r\n\x1a\n", 8) == 0 && memcmp(bytes + 12, "IHDR", 4) == 0)
		return Sized(header, "PNG", ReadBE32(bytes + 16), ReadBE32(bytes + 20));
	if (memcmp(bytes, "RIFF", 4) == 0 && memcmp(bytes + 8, "WEBP", 4) == 0)
		return ReadWebP(bytes, header);
	if (bytes[0] == 'B' && bytes[1] == 'M')
		return ReadBmp(bytes, header);
	return false;
}

size_t DecodeCost(BPositionIO* source)
{
	ImageHeader header;
	// Only the formats whose decoders' memory is known here are estimated.
	if (!ReadImageHeader(source, &header) || strcmp(header.format, "GIF") == 0)
		return 0;
	uint64 width = header.width;
	uint64 height = header.height;
	if (width > kMostPixels || height > kMostPixels || width * height > kMostPixels)
		return 0;
	uint64 quarters = header.decoderHoldsImage ? kTwice : kNear;
	return static_cast<size_t>(width * height * 4 * quarters / 4);
}
