// JPEG colour models the test images do not cover, made here with
// libjpeg-turbo: greyscale, and CMYK as Adobe's applications store it.
#include <cstdio>
#include <cstdlib>

#include <jpeglib.h>

#include "ImageTestSupport.h"

using namespace imagetest;

namespace {

constexpr int kSide = 16;

// A uniform image of one sample tuple, with or without Adobe's marker.
std::vector<uint8> EncodeUniform(J_COLOR_SPACE space, int components, const uint8* sample,
	bool adobeMarker)
{
	jpeg_compress_struct cinfo;
	jpeg_error_mgr errors;
	cinfo.err = jpeg_std_error(&errors);
	jpeg_create_compress(&cinfo);
	unsigned char* buffer = nullptr;
	unsigned long size = 0;
	jpeg_mem_dest(&cinfo, &buffer, &size);
	cinfo.image_width = kSide;
	cinfo.image_height = kSide;
	cinfo.input_components = components;
	cinfo.in_color_space = space;
	jpeg_set_defaults(&cinfo);
	jpeg_set_colorspace(&cinfo, space);
	cinfo.write_Adobe_marker = adobeMarker ? TRUE : FALSE;
	jpeg_set_quality(&cinfo, 100, TRUE);
	jpeg_start_compress(&cinfo, TRUE);
	std::vector<uint8> row(static_cast<size_t>(kSide) * components);
	for (int x = 0; x < kSide; x++)
		std::copy(sample, sample + components, row.begin() + x * components);
	while (cinfo.next_scanline < cinfo.image_height) {
		JSAMPROW pointer = row.data();
		jpeg_write_scanlines(&cinfo, &pointer, 1);
	}
	jpeg_finish_compress(&cinfo);
	std::vector<uint8> out(buffer, buffer + size);
	jpeg_destroy_compress(&cinfo);
	std::free(buffer);
	return out;
}

void ExpectUniform(const std::vector<uint8>& file, int red, int green, int blue)
{
	Decoded decoded = TranslateBytes(file.data(), file.size());
	ASSERT_EQ(decoded.status, B_OK);
	EXPECT_EQ(decoded.bitmap->ColorSpace(), B_RGB32);
	EXPECT_EQ(decoded.bitmap->Bounds(), BRect(0, 0, kSide - 1, kSide - 1));
	std::vector<int> pixels = RGBA(*decoded.bitmap);
	std::vector<int> expected;
	for (int i = 0; i < kSide * kSide; i++)
		expected.insert(expected.end(), {red, green, blue, 255});
	EXPECT_LE(MaxDifference(pixels, expected), 2);
}

}  // namespace

TEST(JPEGColour, GreyscaleBecomesGreyPixels)
{
	const uint8 grey[1] = {90};
	ExpectUniform(EncodeUniform(JCS_GRAYSCALE, 1, grey, false), 90, 90, 90);
}

// Colours whose red and blue differ widely, so that a decoder that swaps
// them cannot pass.
TEST(JPEGColour, ColourImagesKeepRedAndBlueApart)
{
	const uint8 brick[3] = {200, 60, 20};
	ExpectUniform(EncodeUniform(JCS_RGB, 3, brick, false), 200, 60, 20);
	const uint8 sky[3] = {30, 110, 230};
	ExpectUniform(EncodeUniform(JCS_RGB, 3, sky, false), 30, 110, 230);
}

// Adobe's applications store CMYK inverted (0 is full ink) and say so with
// their marker; without the marker the values are taken as plain ink.
TEST(JPEGColour, CMYKWithAndWithoutAdobesInversion)
{
	// Inverted: no cyan ink, a little magenta, much yellow, a little black.
	const uint8 inverted[4] = {255, 200, 40, 230};
	ExpectUniform(EncodeUniform(JCS_CMYK, 4, inverted, true), 230, 180, 36);
	// Plain: the same kind of orange from ink amounts.
	const uint8 plain[4] = {20, 80, 200, 30};
	ExpectUniform(EncodeUniform(JCS_CMYK, 4, plain, false), 207, 154, 49);
	// Plain, blue: full cyan and magenta, no yellow.
	const uint8 blue[4] = {255, 255, 0, 0};
	ExpectUniform(EncodeUniform(JCS_CMYK, 4, blue, false), 0, 0, 255);
}
