#include "PNGTranslator.h"

#include <csetjmp>
#include <cstring>
#include <memory>
#include <vector>

#include <png.h>

#include "../../support/ByteOrder.h"
#include "../../support/PositionIO.h"
#include "../detail/BitmapSink.h"
#include "../detail/ImportRefusal.h"
#include "../detail/SwapRedBlue.h"
#include "../../interface/BitmapLimits.h"
#include "../TranslatorFormats.h"
#include "PNGTruecolourReader.h"

namespace platform::detail {

namespace {

using platform::ReadLE32;
using platform::WriteLE32;

constexpr uint8 kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};

// What libpng hands over for a row. Its own filler and byte swap make two
// more passes over every row; for the common 8-bit truecolour rows one pass
// of ours does both.
enum class RowLayout {
	kFinished,   // blue, green, red, alpha already
	kRGB,        // red, green, blue: spread out to four bytes, blue first
	kRGBA,       // red, green, blue, alpha: red and blue swapped
};

// Everything the decoder touches after setjmp lives here, not in locals, so
// that a longjmp back from libpng finds it intact.
struct Decode {
	BPositionIO* source = nullptr;
	BitmapSink* sink = nullptr;
	status_t status = B_ILLEGAL_DATA;
	std::vector<png_bytep> rows;
	RowLayout layout = RowLayout::kFinished;
};

void ReadFromSource(png_structp png, png_bytep data, png_size_t length)
{
	auto* decode = static_cast<Decode*>(png_get_io_ptr(png));
	if (decode->source->ReadExactly(data, length) != B_OK)
		png_error(png, "the file ends before the image does");
}

void OnError(png_structp png, png_const_charp /*message*/)
{
	png_longjmp(png, 1);
}

void OnWarning(png_structp, png_const_charp)
{
}

// Where libpng can hand over rows that one pass of ours finishes.
RowLayout LayoutFor(png_structp png, png_infop info)
{
	if (png_get_bit_depth(png, info) != 8 || png_get_valid(png, info, PNG_INFO_tRNS) != 0
		|| png_get_interlace_type(png, info) != PNG_INTERLACE_NONE) {
		return RowLayout::kFinished;
	}
	switch (png_get_color_type(png, info)) {
		case PNG_COLOR_TYPE_RGB:
			return RowLayout::kRGB;
		case PNG_COLOR_TYPE_RGB_ALPHA:
			return RowLayout::kRGBA;
		default:
			return RowLayout::kFinished;
	}
}

// Asks libpng for blue, green, red, alpha bytes whatever the file holds, but
// for the layouts finished here.
bool SetTransforms(png_structp png, png_infop info, RowLayout layout)
{
	png_byte colorType = png_get_color_type(png, info);
	png_byte depth = png_get_bit_depth(png, info);
	bool alpha = (colorType & PNG_COLOR_MASK_ALPHA) != 0
		|| png_get_valid(png, info, PNG_INFO_tRNS) != 0;
	if (layout != RowLayout::kFinished)
		return alpha;

	if (colorType == PNG_COLOR_TYPE_PALETTE)
		png_set_palette_to_rgb(png);
	if (colorType == PNG_COLOR_TYPE_GRAY && depth < 8)
		png_set_expand_gray_1_2_4_to_8(png);
	if (png_get_valid(png, info, PNG_INFO_tRNS) != 0)
		png_set_tRNS_to_alpha(png);
	if (depth == 16)
		png_set_strip_16(png);
	if (colorType == PNG_COLOR_TYPE_GRAY || colorType == PNG_COLOR_TYPE_GRAY_ALPHA)
		png_set_gray_to_rgb(png);
	if (!alpha)
		png_set_filler(png, 0xff, PNG_FILLER_AFTER);
	png_set_bgr(png);
	return alpha;
}

status_t ReadRows(png_structp png, Decode& decode, bool interlaced)
{
	BitmapSink& sink = *decode.sink;
	if (!interlaced) {
		for (uint32 y = 0; y < sink.Height(); y++) {
			uint8* row = sink.Row(y);
			if (row == nullptr)
				return B_NO_MEMORY;
			switch (decode.layout) {
				case RowLayout::kFinished:
					png_read_row(png, row, nullptr);
					break;
				case RowLayout::kRGB:
					png_read_row(png, row + sink.Width(), nullptr);
					SpreadRGB(row + sink.Width(), row, sink.Width());
					break;
				case RowLayout::kRGBA:
					png_read_row(png, row, nullptr);
					SwapRedBlue(row, sink.Width());
					break;
			}
			status_t status = sink.CommitRow(y);
			if (status != B_OK)
				return status;
		}
		return B_OK;
	}

	uint8* image = sink.Image();
	if (image == nullptr)
		return B_NO_MEMORY;
	decode.rows.resize(sink.Height());
	for (uint32 y = 0; y < sink.Height(); y++)
		decode.rows[y] = image + static_cast<size_t>(y) * sink.RowBytes();
	png_read_image(png, decode.rows.data());
	return sink.CommitImage();
}

// Kept apart from Translate so that no C++ object with a destructor lives in
// the frame that setjmp returns to twice.
void Run(png_structp png, png_infop info, Decode& decode)
{
	if (setjmp(png_jmpbuf(png)) != 0) {
		if (decode.status == B_OK || decode.status == B_NO_TRANSLATOR)
			decode.status = B_ILLEGAL_DATA;
		return;
	}
	png_set_read_fn(png, &decode, ReadFromSource);
	png_read_info(png, info);

	png_uint_32 width = png_get_image_width(png, info);
	png_uint_32 height = png_get_image_height(png, info);
	decode.status = CheckImportSize(width, height);
	if (decode.status != B_OK)
		return;

	decode.layout = LayoutFor(png, info);
	bool alpha = SetTransforms(png, info, decode.layout);
	bool interlaced = png_get_interlace_type(png, info) != PNG_INTERLACE_NONE;
	if (interlaced)
		png_set_interlace_handling(png);
	png_read_update_info(png, info);
	size_t handedOver = static_cast<size_t>(width) * (decode.layout == RowLayout::kRGB ? 3 : 4);
	if (png_get_rowbytes(png, info) != handedOver) {
		decode.status = B_ILLEGAL_DATA;
		return;
	}

	decode.status = decode.sink->Begin(width, height, alpha ? B_RGBA32 : B_RGB32);
	if (decode.status != B_OK)
		return;
	status_t status = ReadRows(png, decode, interlaced);
	if (status != B_OK) {
		decode.status = status;
		return;
	}
	// Read on to the end chunk: a file cut short after its last row, or whose
	// closing chunks fail their checksums, is not a whole file.
	decode.status = B_ILLEGAL_DATA;
	png_read_end(png, nullptr);
	decode.status = B_OK;
}

}  // namespace

bool PNGTranslator::Identify(const uint8* header, size_t length, translator_info* info) const
{
	if (length < sizeof(kSignature) || std::memcmp(header, kSignature, sizeof(kSignature)) != 0)
		return false;
	Describe(info, B_PNG_FORMAT, 0.8f, 0.8f, "PNG image", "image/png");
	return true;
}

status_t PNGTranslator::Translate(BPositionIO* source, BPositionIO* destination) const
{
	BitmapSink sink(destination);
	status_t status = B_ILLEGAL_DATA;
	if (ReadTruecolourPNG(source, sink, &status))
		return status;

	png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, OnError, OnWarning);
	if (png == nullptr)
		return B_NO_MEMORY;
	png_infop info = png_create_info_struct(png);
	if (info == nullptr) {
		png_destroy_read_struct(&png, nullptr, nullptr);
		return B_NO_MEMORY;
	}

	Decode decode;
	decode.source = source;
	decode.sink = &sink;
	Run(png, info, decode);

	png_destroy_read_struct(&png, &info, nullptr);
	return decode.status;
}

}  // namespace platform::detail
