#include "ImageHeader.h"

#include <support/PositionIO.h>

#include <cstring>

namespace {

// What the native decoders hold beside the bitmap is at most a quarter of
// it; a decoder that keeps a whole second image (progressive JPEG's
// coefficients, lossless WebP's own pixel buffer) is counted twice.
constexpr uint64 kNear = 5;   // quarters
constexpr uint64 kTwice = 8;
// Past this, an image is refused before anything its size is allocated.
constexpr uint64 kMostPixels = uint64(1) << 28;

// A JPEG's frame header may follow metadata of any length.
constexpr off_t kJpegSearch = off_t(1) << 20;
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
	return uint32(p[0]) | uint32(p[1]) << 8 | uint32(p[2]) << 16;
}

uint32 Little32(const uint8* p)
{
	return Little24(p) | uint32(p[3]) << 24;
}

size_t Cost(uint64 width, uint64 height, uint64 quarters)
{
	if (width == 0 || height == 0 || width > kMostPixels || height > kMostPixels
		|| width * height > kMostPixels) {
		return 0;
	}
	return static_cast<size_t>(width * height * 4 * quarters / 4);
}

size_t JpegCost(BPositionIO* source)
{
	off_t at = 2;
	for (int i = 0; i < kJpegMarkers && at < kJpegSearch; i++) {
		uint8 segment[9];
		if (source->ReadAt(at, segment, sizeof(segment)) != static_cast<ssize_t>(sizeof(segment))
			|| segment[0] != 0xff) {
			return 0;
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
			return Cost(Big16(segment + 7), Big16(segment + 5), progressive ? kTwice : kNear);
		}
		if (marker == 0xd9 || marker == 0xda)
			return 0;
		at += 2 + Big16(segment + 2);
	}
	return 0;
}

}  // namespace

size_t DecodeCost(BPositionIO* source)
{
	uint8 header[32];
	ssize_t length = source->ReadAt(0, header, sizeof(header));
	if (length < static_cast<ssize_t>(sizeof(header)))
		return 0;
	if (memcmp(header, "\x89PNG\r\n\x1a\n", 8) == 0 && memcmp(header + 12, "IHDR", 4) == 0)
		return Cost(Big32(header + 16), Big32(header + 20), kNear);
	if (header[0] == 0xff && header[1] == 0xd8)
		return JpegCost(source);
	if (memcmp(header, "RIFF", 4) == 0 && memcmp(header + 8, "WEBP", 4) == 0) {
		const uint8* chunk = header + 12;
		if (memcmp(chunk, "VP8 ", 4) == 0 && memcmp(header + 23, "\x9d\x01\x2a", 3) == 0)
			return Cost(Little16(header + 26) & 0x3fff, Little16(header + 28) & 0x3fff, kTwice);
		if (memcmp(chunk, "VP8L", 4) == 0 && header[20] == 0x2f) {
			uint32 bits = Little32(header + 21);
			return Cost((bits & 0x3fff) + 1, ((bits >> 14) & 0x3fff) + 1, kTwice);
		}
		if (memcmp(chunk, "VP8X", 4) == 0)
			return Cost(uint64(Little24(header + 24)) + 1, uint64(Little24(header + 27)) + 1, kTwice);
		return 0;
	}
	if (header[0] == 'B' && header[1] == 'M') {
		uint32 infoSize = Little32(header + 14);
		if (infoSize == 12)
			return Cost(Little16(header + 18), Little16(header + 20), kNear);
		if (infoSize >= 40) {
			int32 width = static_cast<int32>(Little32(header + 18));
			int32 height = static_cast<int32>(Little32(header + 22));
			if (width <= 0 || height == 0 || height == INT32_MIN)
				return 0;
			return Cost(uint64(width), uint64(height < 0 ? -height : height), kNear);
		}
	}
	return 0;
}
