// 8-bit truecolour PNG rows, which the PNG translator finishes itself rather
// than through libpng's transforms: every width, so that pixels past the last
// group of four come out right too, against the pixels the file was made from.
#include <png.h>

#include <csetjmp>
#include <cstring>

#include "ImageTestSupport.h"

namespace {

void Append(png_structp png, png_bytep data, png_size_t length)
{
	auto* out = static_cast<std::vector<uint8>*>(png_get_io_ptr(png));
	out->insert(out->end(), data, data + length);
}

// A PNG of rows of samples, channels per pixel, each row filtered by libpng
// as it chooses.
std::vector<uint8> Encode(const std::vector<uint8>& samples, uint32 width, uint32 height,
	int channels)
{
	std::vector<uint8> out;
	png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
	png_infop info = png_create_info_struct(png);
	if (setjmp(png_jmpbuf(png)) != 0) {
		png_destroy_write_struct(&png, &info);
		return {};
	}
	png_set_write_fn(png, &out, Append, nullptr);
	png_set_IHDR(png, info, width, height, 8,
		channels == 4 ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
		PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
	png_write_info(png, info);
	for (uint32 y = 0; y < height; y++)
		png_write_row(png, samples.data() + static_cast<size_t>(y) * width * channels);
	png_write_end(png, info);
	png_destroy_write_struct(&png, &info);
	return out;
}

}  // namespace

TEST(PNGRows, TruecolourRowsOfEveryWidthComeOutBlueFirst)
{
	for (int channels : {3, 4}) {
		for (uint32 width : {1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u, 9u, 31u, 33u}) {
			const uint32 height = 3;
			std::vector<uint8> samples(static_cast<size_t>(width) * height * channels);
			for (size_t i = 0; i < samples.size(); i++)
				samples[i] = static_cast<uint8>(i * 37 + 11);
			std::vector<uint8> file = Encode(samples, width, height, channels);
			ASSERT_FALSE(file.empty());

			BMemoryIO source(file.data(), file.size());
			BBitmapStream stream;
			ASSERT_EQ(BTranslatorRoster::Default()->Translate(&source, nullptr, nullptr, &stream,
						  B_TRANSLATOR_BITMAP),
				B_OK);
			BBitmap* detached = nullptr;
			ASSERT_EQ(stream.DetachBitmap(&detached), B_OK);
			std::unique_ptr<BBitmap> bitmap(detached);
			EXPECT_EQ(bitmap->ColorSpace(), channels == 4 ? B_RGBA32 : B_RGB32);
			ASSERT_EQ(bitmap->Bounds(), BRect(0, 0, width - 1, height - 1));

			const uint8* bits = static_cast<const uint8*>(bitmap->Bits());
			uint32 wrong = 0;
			for (uint32 y = 0; y < height; y++) {
				for (uint32 x = 0; x < width; x++) {
					const uint8* in = samples.data() + (static_cast<size_t>(y) * width + x) * channels;
					const uint8* out = bits + static_cast<size_t>(y) * bitmap->BytesPerRow() + x * 4;
					uint8 alpha = channels == 4 ? in[3] : 0xff;
					wrong += out[0] != in[2] || out[1] != in[1] || out[2] != in[0] || out[3] != alpha;
				}
			}
			EXPECT_EQ(wrong, 0u) << channels << " channels, " << width << " wide";
		}
	}
}
