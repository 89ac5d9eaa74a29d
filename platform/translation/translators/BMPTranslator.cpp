#include "BMPTranslator.h"

#include <SDL.h>

#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "../../support/PositionIO.h"
#include "../detail/BitmapSink.h"
#include "../../interface/BitmapLimits.h"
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

	if (!WithinImportLimit(layout->width, layout->height,
			uint64(layout->width) * layout->height * 4)) {
		return B_NO_TRANSLATOR;
	}

	if (bits <= 8) {
		uint32 most = 1u << bits;
		if (coloursUsed > most)
			return B_ILLEGAL_DATA;
		layout->colours = coloursUsed != 0 ? coloursUsed : most;
	}
	uint64 paletteEnd = paletteStart + uint64(layout->colours) * paletteEntrySize;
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

// SDL reads through this from the translator's source.
Sint64 SizeOf(SDL_RWops* context)
{
	auto* source = static_cast<BPositionIO*>(context->hidden.unknown.data1);
	off_t size = 0;
	return source->GetSize(&size) == B_OK ? static_cast<Sint64>(size) : -1;
}

Sint64 SeekIn(SDL_RWops* context, Sint64 offset, int whence)
{
	auto* source = static_cast<BPositionIO*>(context->hidden.unknown.data1);
	uint32 mode = whence == RW_SEEK_SET ? SEEK_SET : whence == RW_SEEK_CUR ? SEEK_CUR : SEEK_END;
	off_t position = source->Seek(static_cast<off_t>(offset), mode);
	return position < 0 ? -1 : static_cast<Sint64>(position);
}

size_t ReadFrom(SDL_RWops* context, void* buffer, size_t size, size_t count)
{
	auto* source = static_cast<BPositionIO*>(context->hidden.unknown.data1);
	if (size == 0 || count == 0)
		return 0;
	ssize_t got = source->Read(buffer, size * count);
	return got <= 0 ? 0 : static_cast<size_t>(got) / size;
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

// Alpha counts only where the header gives it a mask; elsewhere (the fourth
// byte of a plain 32-bit pixel) the format leaves it unused.
bool HasTransparency(const SDL_Surface* surface, uint32 alphaMask)
{
	if (alphaMask == 0 || surface->format->Amask == 0)
		return false;
	int bytes = surface->format->BytesPerPixel;
	if (bytes != 2 && bytes != 4)
		return false;
	uint32 mask = surface->format->Amask;
	for (int y = 0; y < surface->h; y++) {
		const uint8* row = static_cast<const uint8*>(surface->pixels)
			+ static_cast<size_t>(y) * surface->pitch;
		for (int x = 0; x < surface->w; x++) {
			uint32 pixel;
			if (bytes == 2) {
				uint16 value;
				std::memcpy(&value, row + x * 2, 2);
				pixel = value;
			} else {
				std::memcpy(&pixel, row + x * 4, 4);
			}
			if ((pixel & mask) != mask)
				return true;
		}
	}
	return false;
}

status_t DecodeWithSDL(BPositionIO* source, off_t start, const Layout& layout, BitmapSink& sink)
{
	std::unique_ptr<SDL_RWops, RWopsDeleter> context(SDL_AllocRW());
	if (context == nullptr)
		return B_NO_MEMORY;
	context->size = SizeOf;
	context->seek = SeekIn;
	context->read = ReadFrom;
	context->write = WriteNothing;
	context->close = CloseNothing;
	context->type = SDL_RWOPS_UNKNOWN;
	context->hidden.unknown.data1 = source;
	if (source->Seek(start, SEEK_SET) != start)
		return B_IO_ERROR;

	Surface image(SDL_LoadBMP_RW(context.get(), 0));
	if (image == nullptr)
		return B_ILLEGAL_DATA;
	if (static_cast<uint32>(image->w) != layout.width
		|| static_cast<uint32>(image->h) != layout.height) {
		return B_ILLEGAL_DATA;
	}
	bool alpha = HasTransparency(image.get(), layout.masks[3]);

	status_t status = sink.Begin(layout.width, layout.height, alpha ? B_RGBA32 : B_RGB32);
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
	if (!alpha) {
		for (uint32 y = 0; y < sink.Height(); y++) {
			uint8* row = pixels + y * sink.RowBytes();
			for (uint32 x = 0; x < sink.Width(); x++)
				row[x * 4 + 3] = 255;
		}
	}
	return sink.CommitImage();
}

// Bit-field layouts SDL has no pixel format for, such as channels in an
// unusual order, decoded here from the masks the header gives.
status_t DecodeBitFields(BPositionIO* source, off_t start, const Layout& layout, BitmapSink& sink)
{
	Channel channels[4];
	for (int i = 0; i < 4; i++)
		channels[i].Set(layout.masks[i], layout.bitCount);   // checked with the header

	uint32 bytes = layout.bitCount / 8;
	std::vector<uint8> stored(layout.rowBytes);
	auto readRow = [&](uint32 y) {
		uint32 storedRow = layout.topDown ? y : layout.height - 1 - y;
		off_t at = start + static_cast<off_t>(layout.pixelOffset + layout.rowBytes * storedRow);
		return source->ReadAt(at, stored.data(), stored.size())
			== static_cast<ssize_t>(stored.size());
	};
	auto pixelAt = [&](uint32 x) {
		const uint8* p = stored.data() + x * bytes;
		return bytes == 2 ? uint32(LE16(p)) : LE32(p);
	};

	bool alpha = false;
	if (channels[3].mask != 0) {
		for (uint32 y = 0; y < layout.height && !alpha; y++) {
			if (!readRow(y))
				return B_ILLEGAL_DATA;
			for (uint32 x = 0; x < layout.width && !alpha; x++)
				alpha = channels[3].Of(pixelAt(x)) != 255;
		}
	}

	status_t status = sink.Begin(layout.width, layout.height, alpha ? B_RGBA32 : B_RGB32);
	if (status != B_OK)
		return status;
	for (uint32 y = 0; y < layout.height; y++) {
		uint8* out = sink.Row(y);
		if (out == nullptr)
			return B_NO_MEMORY;
		if (!readRow(y))
			return B_ILLEGAL_DATA;
		for (uint32 x = 0; x < layout.width; x++, out += 4) {
			uint32 pixel = pixelAt(x);
			out[0] = channels[2].Of(pixel);
			out[1] = channels[1].Of(pixel);
			out[2] = channels[0].Of(pixel);
			out[3] = alpha ? channels[3].Of(pixel) : 255;
		}
		status = sink.CommitRow(y);
		if (status != B_OK)
			return status;
	}
	return B_OK;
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
	if (layout.compression == kBitFields
		&& SDL_MasksToPixelFormatEnum(static_cast<int>(layout.bitCount), layout.masks[0],
			layout.masks[1], layout.masks[2], layout.masks[3]) == SDL_PIXELFORMAT_UNKNOWN) {
		return DecodeBitFields(source, start, layout, sink);
	}
	return DecodeWithSDL(source, start, layout, sink);
}

}  // namespace platform::detail
