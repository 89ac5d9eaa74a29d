#include "PNGTruecolourReader.h"

#include <cstring>
#include <memory>
#include <vector>

#include <libdeflate.h>

#include "../../support/ByteOrder.h"
#include "../../support/PositionIO.h"
#include "../detail/BitmapSink.h"
#include "../detail/ImportRefusal.h"
#include "../../interface/BitmapLimits.h"

namespace platform::detail {

namespace {

using platform::ReadLE32;
using platform::WriteLE32;

constexpr uint8 kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};

constexpr uint32 ChunkType(const char (&name)[5])
{
	return uint32(uint8(name[0])) << 24 | uint32(uint8(name[1])) << 16
		| uint32(uint8(name[2])) << 8 | uint32(uint8(name[3]));
}

constexpr uint32 kIHDR = ChunkType("IHDR");
constexpr uint32 kIDAT = ChunkType("IDAT");
constexpr uint32 kIEND = ChunkType("IEND");
constexpr uint32 kTRNS = ChunkType("tRNS");

// libpng's own defaults: wider or taller images, longer chunks and longer
// image data than it expects for the image are refused or warned about
// there, so such files go to it.
constexpr uint32 kLargestSide = 1000000;
constexpr uint32 kLargestChunk = 8000000;
constexpr uint32 kLargestLength = 0x7fffffffu;

constexpr uint32 kBytesPerPixel = 3;

// Compressed data that does not fit beside the inflated rows in the
// bitmap's memory is read into a block of its own up to this size; a large
// image that compresses that poorly is left to libpng, whose inflate needs
// no such block.
constexpr uint64 kLargestSeparateData = 256 * 1024;

uint32 ReadBE32(const uint8* bytes)
{
	return uint32(bytes[0]) << 24 | uint32(bytes[1]) << 16 | uint32(bytes[2]) << 8 | bytes[3];
}

bool IsLetter(uint8 byte)
{
	return (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z');
}

// The checksum covers the type and the data.
uint32 ChunkChecksum(const uint8* type, const uint8* data, size_t length)
{
	return static_cast<uint32>(libdeflate_crc32(libdeflate_crc32(0, type, 4), data, length));
}

// What the walk over the chunks found.
struct Layout {
	uint32 width = 0;
	uint32 height = 0;
	off_t firstData = 0;    // the first IDAT's header
	uint32 dataChunks = 0;
	uint64 compressed = 0;  // all IDAT data together
	off_t end = 0;          // just past IEND
};

// The image data libpng takes in one IDAT chunk for this image.
uint64 LargestDataChunk(uint32 width, uint32 height)
{
	uint64 rowFactor = uint64(width) * kBytesPerPixel + 1;
	uint64 limit = uint64(height) * rowFactor;
	uint64 divisor = rowFactor > 32566 ? 32566 : rowFactor;
	limit += 6 + 5 * (limit / divisor + 1);
	return limit < kLargestLength ? limit : kLargestLength;
}

// Walks every chunk to IEND, reading and checking all but the image data,
// which it steps over (the second pass reads and checks that). False when
// the file is not one this reader takes as it stands.
bool Survey(BPositionIO* source, Layout& layout)
{
	uint8 head[33];
	if (source->ReadExactly(head, sizeof(head)) != B_OK
		|| std::memcmp(head, kSignature, sizeof(kSignature)) != 0 || ReadBE32(head + 8) != 13
		|| ReadBE32(head + 12) != kIHDR || ChunkChecksum(head + 12, head + 16, 13) != ReadBE32(head + 29)) {
		return false;
	}
	layout.width = ReadBE32(head + 16);
	layout.height = ReadBE32(head + 20);
	const uint8 depth = head[24], colourType = head[25], compression = head[26], filter = head[27],
				interlace = head[28];
	if (layout.width == 0 || layout.height == 0 || layout.width > kLargestSide
		|| layout.height > kLargestSide || depth != 8 || colourType != 2 || compression != 0
		|| filter != 0 || interlace != 0) {
		return false;
	}

	const uint64 largestData = LargestDataChunk(layout.width, layout.height);
	bool dataEnded = false;
	std::vector<uint8> data;
	for (;;) {
		uint8 header[8];
		if (source->ReadExactly(header, sizeof(header)) != B_OK)
			return false;
		const uint32 length = ReadBE32(header);
		const uint32 type = ReadBE32(header + 4);
		if (length > kLargestLength || !IsLetter(header[4]) || !IsLetter(header[5])
			|| !IsLetter(header[6]) || !IsLetter(header[7])) {
			return false;
		}
		if (type == kIDAT) {
			if (dataEnded || length > largestData)
				return false;
			if (layout.dataChunks == 0)
				layout.firstData = source->Position() - off_t(sizeof(header));
			layout.dataChunks++;
			layout.compressed += length;
			if (source->Seek(off_t(length) + 4, SEEK_CUR) < 0)
				return false;
			continue;
		}
		if (layout.dataChunks > 0)
			dataEnded = true;
		// Of the critical chunks only IEND is taken: a palette, a second
		// header or an unknown one is libpng's to judge. tRNS makes alpha.
		const bool critical = (header[4] & 0x20) == 0;
		if ((critical && type != kIEND) || type == kTRNS || length > kLargestChunk
			|| (type == kIEND && (length != 0 || layout.dataChunks == 0))) {
			return false;
		}
		data.resize(length + 4);
		if (source->ReadExactly(data.data(), data.size()) != B_OK
			|| ChunkChecksum(header + 4, data.data(), length) != ReadBE32(data.data() + length)) {
			return false;
		}
		if (type == kIEND) {
			layout.end = source->Position();
			return layout.end > 0;
		}
	}
}

// Reads the IDAT chunks the survey found into memory, checking each again:
// the file is read a second time and must still be what was surveyed.
status_t ReadImageData(BPositionIO* source, const Layout& layout, uint8* into)
{
	if (source->Seek(layout.firstData, SEEK_SET) != layout.firstData)
		return B_IO_ERROR;
	uint64 read = 0;
	for (uint32 chunk = 0; chunk < layout.dataChunks; chunk++) {
		uint8 header[8];
		if (source->ReadExactly(header, sizeof(header)) != B_OK)
			return B_ILLEGAL_DATA;
		const uint32 length = ReadBE32(header);
		if (ReadBE32(header + 4) != kIDAT || length > layout.compressed - read)
			return B_ILLEGAL_DATA;
		uint8 checksum[4];
		if (source->ReadExactly(into + read, length) != B_OK
			|| source->ReadExactly(checksum, sizeof(checksum)) != B_OK
			|| ChunkChecksum(header + 4, into + read, length) != ReadBE32(checksum)) {
			return B_ILLEGAL_DATA;
		}
		read += length;
	}
	if (read != layout.compressed || source->Seek(layout.end, SEEK_SET) != layout.end)
		return B_ILLEGAL_DATA;
	return B_OK;
}

uint8 Paeth(uint8 left, uint8 up, uint8 upLeft)
{
	int a = left, b = up, c = upLeft;
	int pa = b - c, pb = a - c, pc = a + b - 2 * c;
	pa = pa < 0 ? -pa : pa;
	pb = pb < 0 ? -pb : pb;
	pc = pc < 0 ? -pc : pc;
	if (pa <= pb && pa <= pc)
		return left;
	return pb <= pc ? up : upLeft;
}

// One filtered row (its filter byte first) back to samples, beside the
// previous row's samples (zeros above the first row).
bool Unfilter(const uint8* filtered, const uint8* previous, uint8* row, size_t length)
{
	const uint8* in = filtered + 1;
	const size_t bpp = kBytesPerPixel;
	switch (filtered[0]) {
		case 0:
			std::memcpy(row, in, length);
			return true;
		case 1:
			for (size_t i = 0; i < bpp; i++)
				row[i] = in[i];
			for (size_t i = bpp; i < length; i++)
				row[i] = uint8(in[i] + row[i - bpp]);
			return true;
		case 2:
			for (size_t i = 0; i < length; i++)
				row[i] = uint8(in[i] + previous[i]);
			return true;
		case 3:
			for (size_t i = 0; i < bpp; i++)
				row[i] = uint8(in[i] + (previous[i] >> 1));
			for (size_t i = bpp; i < length; i++)
				row[i] = uint8(in[i] + ((row[i - bpp] + previous[i]) >> 1));
			return true;
		case 4:
			for (size_t i = 0; i < bpp; i++)
				row[i] = uint8(in[i] + previous[i]);
			for (size_t i = bpp; i < length; i++)
				row[i] = uint8(in[i] + Paeth(row[i - bpp], previous[i], previous[i - bpp]));
			return true;
		default:
			return false;
	}
}


struct DecompressorDeleter {
	void operator()(libdeflate_decompressor* decompressor) const
	{
		libdeflate_free_decompressor(decompressor);
	}
};

// The bitmap's memory holds everything: the compressed data at its start
// (or, for a small image that compresses poorly, a block of its own),
// the inflated rows (each a filter byte and 3 x width samples, a quarter
// smaller than the bitmap's rows) at its end. Each finished row is written
// at its place from the start, which never reaches the filtered rows still
// to be read: row y ends at 4w(y + 1), row y + 1's filtered bytes begin
// (h - y - 1)(w - 1) bytes after that.
status_t Decode(BPositionIO* source, const Layout& layout, BitmapSink& sink)
{
	const uint32 width = layout.width;
	const uint32 height = layout.height;
	const size_t samples = size_t(width) * kBytesPerPixel;
	const size_t filteredSize = size_t(height) * (samples + 1);
	const size_t imageSize = size_t(height) * width * 4;
	if (sink.RowBytes() != size_t(width) * 4)
		return B_ILLEGAL_DATA;
	uint8* image = sink.Image();
	if (image == nullptr)
		return B_NO_MEMORY;
	std::unique_ptr<uint8[]> rows(new (std::nothrow) uint8[samples * 2]());
	std::unique_ptr<libdeflate_decompressor, DecompressorDeleter> decompressor(
		libdeflate_alloc_decompressor());
	if (rows == nullptr || decompressor == nullptr)
		return B_NO_MEMORY;
	uint8* filtered = image + (imageSize - filteredSize);
	std::unique_ptr<uint8[]> separate;
	uint8* compressed = image;
	if (layout.compressed > imageSize - filteredSize) {
		separate.reset(new (std::nothrow) uint8[layout.compressed]);
		if (separate == nullptr)
			return B_NO_MEMORY;
		compressed = separate.get();
	}

	status_t status = ReadImageData(source, layout, compressed);
	if (status != B_OK)
		return status;
	size_t used = 0;
	// Output longer or shorter than the rows, a bad Adler-32 and data left
	// over after the stream all refuse the file.
	if (libdeflate_zlib_decompress_ex(decompressor.get(), compressed, layout.compressed, filtered,
			filteredSize, &used, nullptr)
			!= LIBDEFLATE_SUCCESS
		|| used != layout.compressed) {
		return B_ILLEGAL_DATA;
	}

	uint8* previous = rows.get();
	uint8* current = previous + samples;
	for (uint32 y = 0; y < height; y++) {
		if (!Unfilter(filtered + size_t(y) * (samples + 1), previous, current, samples))
			return B_ILLEGAL_DATA;
		SpreadRGB(current, image + size_t(y) * width * 4, width);
		std::swap(previous, current);
	}
	return sink.CommitImage();
}

}  // namespace

void SpreadRGB(const uint8* in, uint8* out, uint32 width)
{
	uint32 x = 0;
	for (; x + 4 <= width; x += 4) {
		const uint8* from = in + x * 3;
		// As little-endian words: r0 g0 b0 r1 | g1 b1 r2 g2 | b2 r3 g3 b3.
		uint32 word[3] = {ReadLE32(from), ReadLE32(from + 4), ReadLE32(from + 8)};
		uint32 r0 = word[0] & 0xff, g0 = (word[0] >> 8) & 0xff, b0 = (word[0] >> 16) & 0xff;
		uint32 r1 = word[0] >> 24, g1 = word[1] & 0xff, b1 = (word[1] >> 8) & 0xff;
		uint32 r2 = (word[1] >> 16) & 0xff, g2 = word[1] >> 24, b2 = word[2] & 0xff;
		uint32 r3 = (word[2] >> 8) & 0xff, g3 = (word[2] >> 16) & 0xff, b3 = word[2] >> 24;
		uint8* to = out + x * 4;
		WriteLE32(to, b0 | g0 << 8 | r0 << 16 | 0xff000000u);
		WriteLE32(to + 4, b1 | g1 << 8 | r1 << 16 | 0xff000000u);
		WriteLE32(to + 8, b2 | g2 << 8 | r2 << 16 | 0xff000000u);
		WriteLE32(to + 12, b3 | g3 << 8 | r3 << 16 | 0xff000000u);
	}
	for (; x < width; x++) {
		uint8 red = in[x * 3];
		uint8 green = in[x * 3 + 1];
		uint8 blue = in[x * 3 + 2];
		out[x * 4] = blue;
		out[x * 4 + 1] = green;
		out[x * 4 + 2] = red;
		out[x * 4 + 3] = 0xff;
	}
}

bool ReadTruecolourPNG(BPositionIO* source, BitmapSink& sink, status_t* status)
{
	const off_t start = source->Position();
	Layout layout;
	bool taken = start >= 0 && Survey(source, layout);
	if (taken && WithinImportLimit(layout.width, layout.height, uint64(layout.width) * layout.height * 4)) {
		const uint64 room = uint64(layout.height) * layout.width * 4
			- uint64(layout.height) * (uint64(layout.width) * kBytesPerPixel + 1);
		taken = layout.compressed <= room || layout.compressed <= kLargestSeparateData;
		if (taken) {
			*status = sink.Begin(layout.width, layout.height, B_RGB32);
			if (*status == B_OK)
				*status = Decode(source, layout, sink);
		}
	} else if (taken) {
		*status = CheckImportSize(layout.width, layout.height);
	}
	if (!taken)
		source->Seek(start, SEEK_SET);
	return taken;
}

}  // namespace platform::detail
