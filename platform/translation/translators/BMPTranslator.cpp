#include "BMPTranslator.h"

#include <SDL.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "../../support/PositionIO.h"
#include "../detail/BitmapSink.h"
#include "../detail/ImportRefusal.h"
#include "../../interface/BitmapLimits.h"
#include "../../interface/ColourRows.h"
#include "../TranslatorFormats.h"

namespace platform::detail {

namespace {

constexpr size_t kFileHeaderSize = 14;
constexpr size_t kLargestInfoHeader = 124;
constexpr uint32 kRGB = 0;
constexpr uint32 kRLE8 = 1;
constexpr uint32 kRLE4 = 2;
constexpr uint32 kBitFields = 3;

uint16 LE16(const uint8* p)
{
	return static_cast<uint16>(p[0] | (p[1] << 8));
}

uint32 LE32(const uint8* p)
{
	return uint32(p[0]) | (uint32(p[1]) << 8) | (uint32(p[2]) << 16) | (uint32(p[3]) << 24);
}

bool IsInfoHeaderSize(uint32 size)
{
	// OS/2 1.x, Windows 3 and its later extensions (v2, v3, v4, v5).
	return size == 12 || size == 40 || size == 52 || size == 56 || size == 108 || size == 124;
}

// One channel of a bit-field pixel: where its mask sits and how wide it is.
struct Channel {
	uint32 mask = 0;
	int shift = 0;
	uint32 most = 0;   // the largest value the channel holds

	bool Set(uint32 value, uint32 bitCount)
	{
		mask = value;
		if (value == 0)
			return true;
		if (bitCount < 32 && (value >> bitCount) != 0)
			return false;
		while (((value >> shift) & 1) == 0)
			shift++;
		uint64 field = uint64(value) >> shift;
		// The mask's bits must be one unbroken run.
		if ((field & (field + 1)) != 0)
			return false;
		most = static_cast<uint32>(field);
		return true;
	}

	uint8 Of(uint32 pixel) const
	{
		if (mask == 0)
			return 0;
		uint64 value = (pixel & mask) >> shift;
		return static_cast<uint8>((value * 255 + most / 2) / most);
	}
};

// Masks that each cover one unbroken run of bits inside the pixel, overlap
// nowhere, and give at least one colour.
bool MasksAreSound(const uint32 (&masks)[4], uint32 bitCount)
{
	for (uint32 mask : masks) {
		Channel channel;
		if (!channel.Set(mask, bitCount))
			return false;
	}
	if ((masks[0] | masks[1] | masks[2]) == 0)
		return false;
	for (int i = 0; i < 4; i++) {
		for (int j = i + 1; j < 4; j++) {
			if ((masks[i] & masks[j]) != 0)
				return false;
		}
	}
	return true;
}

// What the headers say, checked against each other and against the file.
struct Layout {
	uint32 width = 0;
	uint32 height = 0;
	bool topDown = false;
	uint32 bitCount = 0;
	uint32 compression = kRGB;
	uint32 colours = 0;         // palette entries, for 1 to 8 bits a pixel
	uint64 paletteStart = 0;
	uint32 paletteEntrySize = 4;
	uint32 masks[4] = {};       // red, green, blue, alpha of a bit-field image
	uint64 pixelOffset = 0;
	uint64 rowBytes = 0;        // of the stored rows, padded to four bytes
	uint64 fileSize = 0;
};

status_t ReadLayout(BPositionIO* source, off_t start, Layout* layout)
{
	off_t end = 0;
	if (source->GetSize(&end) != B_OK || end < start)
		return B_IO_ERROR;
	layout->fileSize = static_cast<uint64>(end - start);

	uint8 header[kFileHeaderSize + kLargestInfoHeader + 12] = {};
	ssize_t got = source->ReadAt(start, header, sizeof(header));
	if (got < static_cast<ssize_t>(kFileHeaderSize + 12) || header[0] != 'B' || header[1] != 'M')
		return B_ILLEGAL_DATA;
	const uint8* info = header + kFileHeaderSize;
	uint32 infoSize = LE32(info);
	if (!IsInfoHeaderSize(infoSize) || kFileHeaderSize + infoSize > static_cast<size_t>(got))
		return B_ILLEGAL_DATA;
	layout->pixelOffset = LE32(header + 10);

	int64 width;
	int64 height;
	uint32 planes;
	uint64 paletteStart = kFileHeaderSize + infoSize;
	uint32 paletteEntrySize = 4;
	uint32 coloursUsed = 0;
	if (infoSize == 12) {
		width = LE16(info + 4);
		height = LE16(info + 6);
		planes = LE16(info + 8);
		layout->bitCount = LE16(info + 10);
		paletteEntrySize = 3;
	} else {
		width = static_cast<int32>(LE32(info + 4));
		height = static_cast<int32>(LE32(info + 8));
		planes = LE16(info + 12);
		layout->bitCount = LE16(info + 14);
		layout->compression = LE32(info + 16);
		coloursUsed = LE32(info + 32);
		if (layout->compression == kBitFields) {
			// Windows 3 headers keep the three masks after the header, the
			// later ones inside it; only the later ones have room for alpha.
			if (infoSize == 40) {
				if (static_cast<size_t>(got) < paletteStart + 12)
					return B_ILLEGAL_DATA;
				for (int i = 0; i < 3; i++)
					layout->masks[i] = LE32(header + paletteStart + 4 * i);
				paletteStart += 12;
			} else {
				for (int i = 0; i < 3; i++)
					layout->masks[i] = LE32(info + 40 + 4 * i);
				if (infoSize >= 56)
					layout->masks[3] = LE32(info + 52);
			}
		}
	}

	if (planes != 1 || width <= 0 || height == 0 || height == INT32_MIN)
		return B_ILLEGAL_DATA;
	layout->topDown = height < 0;
	layout->width = static_cast<uint32>(width);
	layout->height = static_cast<uint32>(height < 0 ? -height : height);

	uint32 bits = layout->bitCount;
	switch (layout->compression) {
		case kRGB:
			if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32)
				return B_ILLEGAL_DATA;
			if (infoSize == 12 && (bits == 16 || bits == 32))
				return B_ILLEGAL_DATA;
			break;
		case kRLE8:
		case kRLE4:
			// Run-length data is stored bottom row first, and nothing else.
			if (bits != (layout->compression == kRLE8 ? 8u : 4u) || layout->topDown)
				return B_ILLEGAL_DATA;
			break;
		case kBitFields:
			if ((bits != 16 && bits != 32) || !MasksAreSound(layout->masks, bits))
				return B_ILLEGAL_DATA;
			break;
		default:
			return B_ILLEGAL_DATA;
	}

	status_t limit = CheckImportSize(layout->width, layout->height);
	if (limit != B_OK)
		return limit;

	// Deeper pixels need no palette, but a file may still carry a colour
	// table (a hint for displays of fewer colours): the pixels start after
	// it all the same.
	uint64 tableEntries = coloursUsed;
	if (bits <= 8) {
		uint32 most = 1u << bits;
		if (coloursUsed > most)
			return B_ILLEGAL_DATA;
		layout->colours = coloursUsed != 0 ? coloursUsed : most;
		tableEntries = layout->colours;
	}
	layout->paletteStart = paletteStart;
	layout->paletteEntrySize = paletteEntrySize;
	uint64 paletteEnd = paletteStart + tableEntries * paletteEntrySize;
	if (layout->pixelOffset < paletteEnd || layout->pixelOffset >= layout->fileSize)
		return B_ILLEGAL_DATA;

	layout->rowBytes = (uint64(layout->width) * bits + 31) / 32 * 4;
	if (layout->compression != kRLE8 && layout->compression != kRLE4
		&& layout->pixelOffset + layout->rowBytes * layout->height > layout->fileSize) {
		return B_ILLEGAL_DATA;
	}
	return B_OK;
}

// Walks run-length data without decoding it. The format lets a stream skip
// pixels (a delta, an early end of a line or of the image) and leaves them
// undefined, and a damaged one writes past its rows: only a stream that
// gives every pixel exactly once, from the palette, is taken.
status_t CheckRuns(BPositionIO* source, off_t start, const Layout& layout)
{
	// Read a window at a time: the data of a large picture can be large.
	constexpr size_t kWindow = 64 * 1024;
	std::unique_ptr<uint8[]> window(new (std::nothrow) uint8[kWindow]);
	if (window == nullptr)
		return B_NO_MEMORY;
	off_t next = start + static_cast<off_t>(layout.pixelOffset);
	size_t held = 0;
	size_t used = 0;
	bool failed = false;
	auto take = [&]() -> int {
		if (used == held) {
			ssize_t got = source->ReadAt(next, window.get(), kWindow);
			if (got <= 0) {
				failed = true;
				return -1;
			}
			next += got;
			held = static_cast<size_t>(got);
			used = 0;
		}
		return window[used++];
	};

	bool four = layout.compression == kRLE4;
	auto fits = [&](uint32 byte, bool both) {
		if (!four)
			return byte < layout.colours;
		return (byte >> 4) < layout.colours && (!both || (byte & 0x0f) < layout.colours);
	};

	uint64 x = 0;
	uint64 y = 0;
	while (true) {
		int count = take();
		int code = take();
		if (failed)
			break;   // the data ended without marking the end of the image
		if (count != 0) {
			if (y >= layout.height || x + count > layout.width || !fits(code, count > 1))
				return B_ILLEGAL_DATA;
			x += count;
			continue;
		}
		if (code == 0) {   // end of a line
			if (x != layout.width)
				return B_ILLEGAL_DATA;
			x = 0;
			y++;
		} else if (code == 1) {   // end of the image
			if ((x == layout.width && y + 1 == layout.height) || (x == 0 && y == layout.height))
				return B_OK;
			return B_ILLEGAL_DATA;
		} else if (code == 2) {   // a jump ahead, over pixels left undefined
			int dx = take();
			int dy = take();
			if (failed || dx != 0 || dy != 0)
				return B_ILLEGAL_DATA;
		} else {   // literal indices, padded to an even byte count
			if (y >= layout.height || x + code > layout.width)
				return B_ILLEGAL_DATA;
			int bytes = four ? (code + 1) / 2 : code;
			for (int i = 0; i < bytes; i++) {
				int byte = take();
				if (failed || !fits(static_cast<uint32>(byte), !four || 2 * i + 1 < code))
					return B_ILLEGAL_DATA;
			}
			if ((bytes & 1) != 0)
				take();
			x += code;
		}
	}
	return B_ILLEGAL_DATA;
}

// The stored rows, read a block of whole rows at a time in the order the
// decode asks for them (the bottom row first for most files): a read call
// per pixel, or per row of a narrow image, costs far more than the decode.
class StoredRows {
public:
	StoredRows(BPositionIO* source, off_t start, const Layout& layout)
		: fSource(source),
		  fStart(start + static_cast<off_t>(layout.pixelOffset)),
		  fRowBytes(static_cast<size_t>(layout.rowBytes)),
		  fHeight(layout.height),
		  fBlockRows(static_cast<uint32>(std::clamp<uint64>(kBlockSize / layout.rowBytes, 1,
			  layout.height)))
	{
	}

	size_t BlockSize() const { return fRowBytes * fBlockRows; }

	bool Allocate()
	{
		fBlock.reset(new (std::nothrow) uint8[fRowBytes * fBlockRows]);
		return fBlock != nullptr;
	}

	// Stored row `row` (0 the first in the file), or null when it cannot be read.
	const uint8* Row(uint32 row, bool descending)
	{
		if (fCount == 0 || row < fFirst || row >= fFirst + fCount) {
			uint32 first = descending ? (row + 1 > fBlockRows ? row + 1 - fBlockRows : 0) : row;
			uint32 count = std::min(fBlockRows, fHeight - first);
			size_t size = fRowBytes * count;
			off_t at = fStart + static_cast<off_t>(fRowBytes * first);
			if (fSource->ReadAt(at, fBlock.get(), size) != static_cast<ssize_t>(size)) {
				fCount = 0;
				return nullptr;
			}
			fFirst = first;
			fCount = count;
		}
		return fBlock.get() + fRowBytes * (row - fFirst);
	}

private:
	static constexpr uint64 kBlockSize = 1 << 20;

	BPositionIO* fSource;
	off_t fStart;
	size_t fRowBytes;
	uint32 fHeight;
	uint32 fBlockRows;
	std::unique_ptr<uint8[]> fBlock;
	uint32 fFirst = 0;
	uint32 fCount = 0;
};

// Turns stored rows of an uncompressed file into B_RGB32 or B_RGBA32 rows.
class RowDecoder {
public:
	explicit RowDecoder(const Layout& layout)
		: fLayout(layout)
	{
		uint32 masks[4] = {layout.masks[0], layout.masks[1], layout.masks[2], layout.masks[3]};
		if (layout.compression == kRGB && layout.bitCount == 16) {
			// Five bits a channel, the top bit unused.
			masks[0] = 0x7c00;
			masks[1] = 0x03e0;
			masks[2] = 0x001f;
		}
		for (int i = 0; i < 4; i++)
			fChannels[i].Set(masks[i], layout.bitCount);   // checked with the header
	}

	status_t ReadPalette(BPositionIO* source, off_t start)
	{
		if (fLayout.bitCount > 8)
			return B_OK;
		size_t size = static_cast<size_t>(fLayout.colours) * fLayout.paletteEntrySize;
		uint8 table[256 * 4];
		off_t at = start + static_cast<off_t>(fLayout.paletteStart);
		if (source->ReadAt(at, table, size) != static_cast<ssize_t>(size))
			return B_ILLEGAL_DATA;
		for (uint32 i = 0; i < fLayout.colours; i++) {
			const uint8* entry = table + i * fLayout.paletteEntrySize;
			fPalette[i * 4] = entry[0];
			fPalette[i * 4 + 1] = entry[1];
			fPalette[i * 4 + 2] = entry[2];
			fPalette[i * 4 + 3] = 255;
		}
		return B_OK;
	}

	bool HasAlphaChannel() const { return fChannels[3].mask != 0; }

	// Whether any pixel of the stored row is less than opaque.
	bool Transparent(const uint8* stored) const
	{
		for (uint32 x = 0; x < fLayout.width; x++) {
			if (fChannels[3].Of(Pixel(stored, x)) != 255)
				return true;
		}
		return false;
	}

	// False when a pixel names a colour past the palette.
	bool Decode(const uint8* stored, uint8* out, bool alpha) const
	{
		uint32 bits = fLayout.bitCount;
		uint32 width = fLayout.width;
		if (bits <= 8) {
			uint32 perByte = 8 / bits;
			uint32 mask = (1u << bits) - 1;
			for (uint32 x = 0; x < width; x++, out += 4) {
				uint32 shift = 8 - bits * (x % perByte + 1);
				uint32 index = (stored[x / perByte] >> shift) & mask;
				if (index >= fLayout.colours)
					return false;
				std::memcpy(out, fPalette + index * 4, 4);
			}
			return true;
		}
		// Blue, green, red (and a byte that is no alpha): the platform's own
		// opaque layouts.
		if (bits == 24 || (bits == 32 && fLayout.compression == kRGB)) {
			RowToRGBA32(stored, bits == 24 ? B_RGB24 : B_RGB32, int32(width), out);
			return true;
		}
		for (uint32 x = 0; x < width; x++, out += 4) {
			uint32 pixel = Pixel(stored, x);
			out[0] = fChannels[2].Of(pixel);
			out[1] = fChannels[1].Of(pixel);
			out[2] = fChannels[0].Of(pixel);
			out[3] = alpha ? fChannels[3].Of(pixel) : 255;
		}
		return true;
	}

private:
	uint32 Pixel(const uint8* stored, uint32 x) const
	{
		return fLayout.bitCount == 16 ? uint32(LE16(stored + x * 2)) : LE32(stored + x * 4);
	}

	const Layout& fLayout;
	Channel fChannels[4];
	uint8 fPalette[256 * 4] = {};
};

// Uncompressed files of every depth, a row at a time straight into the
// sink: nothing beside the bitmap but one block of stored rows.
status_t DecodeRows(BPositionIO* source, off_t start, const Layout& layout, BitmapSink& sink)
{
	RowDecoder decoder(layout);
	status_t status = decoder.ReadPalette(source, start);
	if (status != B_OK)
		return status;
	StoredRows rows(source, start, layout);
	// A block holds one row at least: only a picture far wider than any
	// other makes that more than the decoders' budget.
	status = CheckDecoderHolds(layout.width, layout.height, rows.BlockSize());
	if (status != B_OK)
		return status;
	if (!rows.Allocate())
		return B_NO_MEMORY;
	// Rows are asked for top first; most files keep the bottom one first.
	bool descending = !layout.topDown;
	auto storedRow = [&](uint32 y) { return layout.topDown ? y : layout.height - 1 - y; };

	bool alpha = false;
	if (decoder.HasAlphaChannel()) {
		for (uint32 y = 0; y < layout.height && !alpha; y++) {
			const uint8* stored = rows.Row(storedRow(y), descending);
			if (stored == nullptr)
				return B_ILLEGAL_DATA;
			alpha = decoder.Transparent(stored);
		}
	}

	status = sink.Begin(layout.width, layout.height, alpha ? B_RGBA32 : B_RGB32);
	if (status != B_OK)
		return status;
	for (uint32 y = 0; y < layout.height; y++) {
		uint8* out = sink.Row(y);
		if (out == nullptr)
			return B_NO_MEMORY;
		const uint8* stored = rows.Row(storedRow(y), descending);
		if (stored == nullptr || !decoder.Decode(stored, out, alpha))
			return B_ILLEGAL_DATA;
		status = sink.CommitRow(y);
		if (status != B_OK)
			return status;
	}
	return B_OK;
}

// SDL decodes the run-length files (checked beforehand by CheckRuns). It
// reads them a byte at a time: the reads go through a buffer here.
struct BufferedSource {
	static constexpr size_t kSize = 64 * 1024;

	BPositionIO* source = nullptr;
	off_t position = 0;
	off_t bufferStart = 0;
	size_t buffered = 0;
	std::unique_ptr<uint8[]> buffer;
};

BufferedSource* SourceOf(SDL_RWops* context)
{
	return static_cast<BufferedSource*>(context->hidden.unknown.data1);
}

Sint64 SizeOf(SDL_RWops* context)
{
	off_t size = 0;
	return SourceOf(context)->source->GetSize(&size) == B_OK ? static_cast<Sint64>(size) : -1;
}

Sint64 SeekIn(SDL_RWops* context, Sint64 offset, int whence)
{
	BufferedSource* in = SourceOf(context);
	off_t base = 0;
	if (whence == RW_SEEK_CUR) {
		base = in->position;
	} else if (whence == RW_SEEK_END) {
		if (in->source->GetSize(&base) != B_OK)
			return -1;
	}
	off_t target = base + static_cast<off_t>(offset);
	if (target < 0)
		return -1;
	in->position = target;
	return static_cast<Sint64>(target);
}

size_t ReadFrom(SDL_RWops* context, void* buffer, size_t size, size_t count)
{
	BufferedSource* in = SourceOf(context);
	if (size == 0 || count == 0 || count > SIZE_MAX / size)
		return 0;
	size_t wanted = size * count;
	uint8* out = static_cast<uint8*>(buffer);
	size_t done = 0;
	while (done < wanted) {
		off_t into = in->position - in->bufferStart;
		if (into < 0 || static_cast<size_t>(into) >= in->buffered) {
			ssize_t got = in->source->ReadAt(in->position, in->buffer.get(), BufferedSource::kSize);
			if (got <= 0)
				break;
			in->bufferStart = in->position;
			in->buffered = static_cast<size_t>(got);
			into = 0;
		}
		size_t count = std::min(wanted - done, in->buffered - static_cast<size_t>(into));
		std::memcpy(out + done, in->buffer.get() + into, count);
		done += count;
		in->position += static_cast<off_t>(count);
	}
	return done / size;
}

size_t WriteNothing(SDL_RWops*, const void*, size_t, size_t)
{
	return 0;
}

int CloseNothing(SDL_RWops*)
{
	return 0;
}

struct RWopsDeleter {
	void operator()(SDL_RWops* context) const { SDL_FreeRW(context); }
};

struct SurfaceDeleter {
	void operator()(SDL_Surface* surface) const { SDL_FreeSurface(surface); }
};

using Surface = std::unique_ptr<SDL_Surface, SurfaceDeleter>;

// Run-length files hold palette indices: SDL's surface is a byte a pixel
// beside the bitmap.
status_t DecodeRuns(BPositionIO* source, off_t start, const Layout& layout, BitmapSink& sink)
{
	BufferedSource in;
	in.source = source;
	in.position = start;
	in.buffer.reset(new (std::nothrow) uint8[BufferedSource::kSize]);
	std::unique_ptr<SDL_RWops, RWopsDeleter> context(SDL_AllocRW());
	if (context == nullptr || in.buffer == nullptr)
		return B_NO_MEMORY;
	context->size = SizeOf;
	context->seek = SeekIn;
	context->read = ReadFrom;
	context->write = WriteNothing;
	context->close = CloseNothing;
	context->type = SDL_RWOPS_UNKNOWN;
	context->hidden.unknown.data1 = &in;

	Surface image(SDL_LoadBMP_RW(context.get(), 0));
	if (image == nullptr)
		return B_ILLEGAL_DATA;
	if (static_cast<uint32>(image->w) != layout.width
		|| static_cast<uint32>(image->h) != layout.height) {
		return B_ILLEGAL_DATA;
	}

	status_t status = sink.Begin(layout.width, layout.height, B_RGB32);
	if (status != B_OK)
		return status;
	uint8* pixels = sink.Image();
	if (pixels == nullptr)
		return B_NO_MEMORY;
	Surface target(SDL_CreateRGBSurfaceWithFormatFrom(pixels, image->w, image->h, 32,
		static_cast<int>(sink.RowBytes()), SDL_PIXELFORMAT_BGRA32));
	if (target == nullptr)
		return B_NO_MEMORY;
	SDL_SetSurfaceBlendMode(image.get(), SDL_BLENDMODE_NONE);
	if (SDL_BlitSurface(image.get(), nullptr, target.get(), nullptr) != 0)
		return B_ERROR;
	for (uint32 y = 0; y < sink.Height(); y++) {
		uint8* row = pixels + y * sink.RowBytes();
		for (uint32 x = 0; x < sink.Width(); x++)
			row[x * 4 + 3] = 255;
	}
	return sink.CommitImage();
}

}  // namespace

bool BMPTranslator::Identify(const uint8* header, size_t length, translator_info* info) const
{
	if (length < kFileHeaderSize + 4 || header[0] != 'B' || header[1] != 'M'
		|| !IsInfoHeaderSize(LE32(header + kFileHeaderSize))) {
		return false;
	}
	Describe(info, B_BMP_FORMAT, 0.7f, 0.8f, "BMP image", "image/bmp");
	return true;
}

status_t BMPTranslator::Translate(BPositionIO* source, BPositionIO* destination) const
{
	off_t start = source->Position();
	if (start < 0)
		return B_IO_ERROR;
	Layout layout;
	status_t status = ReadLayout(source, start, &layout);
	if (status != B_OK)
		return status;
	if (layout.compression == kRLE8 || layout.compression == kRLE4) {
		status = CheckRuns(source, start, layout);
		if (status != B_OK)
			return status;
	}

	BitmapSink sink(destination);
	if (layout.compression == kRLE8 || layout.compression == kRLE4)
		return DecodeRuns(source, start, layout, sink);
	return DecodeRows(source, start, layout, sink);
}

}  // namespace platform::detail
