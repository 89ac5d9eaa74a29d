// The grid in six formats, JPEG and WebP test images.
#include <dirent.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

#include <translation/ImportLimit.h>

#include "ImageTestSupport.h"

using namespace imagetest;

namespace {

std::vector<std::string> FilesIn(const std::string& folder, const std::string& suffix)
{
	std::vector<std::string> names;
	DIR* dir = opendir(folder.c_str());
	if (dir == nullptr)
		return names;
	while (dirent* entry = readdir(dir)) {
		std::string name = entry->d_name;
		if (name.size() > suffix.size()
			&& name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0) {
			names.push_back(name);
		}
	}
	closedir(dir);
	std::sort(names.begin(), names.end());
	return names;
}

bool AnyTransparent(const std::vector<int>& rgba)
{
	for (size_t i = 3; i < rgba.size(); i += 4) {
		if (rgba[i] != 255)
			return true;
	}
	return false;
}

}  // namespace

// The grid is one picture in six files, but they do not all hold the same
// pixels: the PPM has no alpha channel (its colours agree), and the PGM is
// a different, 16 x 40 grey picture.
TEST(Grid, FormatsWithAlphaGiveIdenticalPixels)
{
	std::string reference = Fixture("other/grid.png");
	REQUIRE_FIXTURE(reference);
	Decoded png = TranslateFile(reference);
	ASSERT_EQ(png.status, B_OK);
	std::vector<int> expected = RGBA(*png.bitmap);
	ASSERT_TRUE(AnyTransparent(expected));

	for (const char* name : {"grid.bmp", "grid.pam", "grid.tiff"}) {
		SCOPED_TRACE(name);
		Decoded decoded = TranslateFile(Fixture(std::string("other/") + name));
		ASSERT_EQ(decoded.status, B_OK);
		EXPECT_EQ(decoded.bitmap->Bounds(), png.bitmap->Bounds());
		EXPECT_EQ(decoded.bitmap->ColorSpace(), B_RGBA32);
		EXPECT_EQ(RGBA(*decoded.bitmap), expected);
	}
}

TEST(Grid, PPMHasTheSameColoursWithoutAlpha)
{
	std::string path = Fixture("other/grid.ppm");
	REQUIRE_FIXTURE(path);
	Decoded png = TranslateFile(Fixture("other/grid.png"));
	Decoded ppm = TranslateFile(path);
	ASSERT_EQ(ppm.status, B_OK);
	EXPECT_EQ(ppm.bitmap->ColorSpace(), B_RGB32);
	std::vector<int> expected = RGBA(*png.bitmap);
	for (size_t i = 3; i < expected.size(); i += 4)
		expected[i] = 255;
	EXPECT_EQ(RGBA(*ppm.bitmap), expected);
}

TEST(Grid, PGMDecodesAsGrey)
{
	std::string path = Fixture("other/grid.pgm");
	REQUIRE_FIXTURE(path);
	Decoded pgm = TranslateFile(path);
	ASSERT_EQ(pgm.status, B_OK);
	EXPECT_EQ(WidthOf(*pgm.bitmap), 16);
	EXPECT_EQ(HeightOf(*pgm.bitmap), 40);
	std::vector<int> pixels = RGBA(*pgm.bitmap);
	// The first two pixels of the file: 0x29, 0x52.
	EXPECT_EQ((std::vector<int>(pixels.begin(), pixels.begin() + 8)),
		(std::vector<int>{0x29, 0x29, 0x29, 255, 0x52, 0x52, 0x52, 255}));
}

TEST(JPEG, BaselineMatchesTheReferenceDecode)
{
	std::string path = Fixture("jpeg/testorig.jpg");
	REQUIRE_FIXTURE(path);
	Decoded jpeg = TranslateFile(path);
	Decoded ppm = TranslateFile(Fixture("jpeg/testorig.ppm"));
	ASSERT_EQ(jpeg.status, B_OK);
	ASSERT_EQ(ppm.status, B_OK);
	EXPECT_EQ(jpeg.bitmap->ColorSpace(), B_RGB32);
	ASSERT_EQ(jpeg.bitmap->Bounds(), BRect(0, 0, 226, 148));
	ASSERT_EQ(jpeg.bitmap->Bounds(), ppm.bitmap->Bounds());
	// libjpeg-turbo's default decode (slow integer IDCT, fancy upsampling) is
	// within 3 of the reference pixels, not within 1: about 16% of the samples
	// differ, nearly all by 1.
	EXPECT_LE(MaxDifference(RGBA(*jpeg.bitmap), RGBA(*ppm.bitmap)), 3);

	std::vector<int> magick = MagickRGBA(path, RGBA(*jpeg.bitmap).size());
	if (!magick.empty()) {
		EXPECT_EQ(RGBA(*jpeg.bitmap), magick);
	}
}

TEST(JPEG, ProgressiveAndArithmeticDecodeTheSamePicture)
{
	std::string path = Fixture("jpeg/testorig.jpg");
	REQUIRE_FIXTURE(path);
	Decoded baseline = TranslateFile(path);
	ASSERT_EQ(baseline.status, B_OK);
	for (const char* name : {"testimgint.jpg", "testimgari.jpg"}) {
		SCOPED_TRACE(name);
		Decoded decoded = TranslateFile(Fixture(std::string("jpeg/") + name));
		ASSERT_EQ(decoded.status, B_OK);
		ASSERT_EQ(decoded.bitmap->Bounds(), baseline.bitmap->Bounds());
		EXPECT_EQ(decoded.bitmap->ColorSpace(), B_RGB32);
		// Other encodings of the same picture: close, not identical.
		EXPECT_LE(MaxDifference(RGBA(*decoded.bitmap), RGBA(*baseline.bitmap)), 48);
	}
}

TEST(WebP, FilesDecodeWithTheirAlpha)
{
	std::string folder = Fixture("webp");
	REQUIRE_FIXTURE(folder);
	int compared = 0;
	for (const std::string& file : FilesIn(folder, ".webp")) {
		SCOPED_TRACE(file);
		std::string path = folder + "/" + file;
		Decoded decoded = TranslateFile(path);
		ASSERT_EQ(decoded.status, B_OK);
		std::vector<int> pixels = RGBA(*decoded.bitmap);
		if (file.find("alpha") != std::string::npos) {
			EXPECT_EQ(decoded.bitmap->ColorSpace(), B_RGBA32);
			EXPECT_TRUE(AnyTransparent(pixels));
		}
		if (decoded.bitmap->ColorSpace() == B_RGB32) {
			EXPECT_FALSE(AnyTransparent(pixels));
		}

		std::vector<int> reference = MagickRGBA(path, pixels.size());
		ASSERT_FALSE(reference.empty())
			<< "ImageMagick (with WebP) gave no pixels for " << path << "; scripts/setup.sh installs it";
		EXPECT_EQ(MaxDifference(pixels, reference), 0);
		compared++;
	}
	EXPECT_GT(compared, 0);
}

// Of an animation, the first frame (made here with ImageMagick, when present).
TEST(Animation, GIFGivesItsFirstFrame)
{
	char folder[] = "/tmp/tamsel-gif-XXXXXX";
	ASSERT_NE(mkdtemp(folder), nullptr);
	std::string path = std::string(folder) + "/two.gif";
	std::string command = "convert -size 6x4 xc:red xc:blue -loop 0 '" + path + "' 2>/dev/null";
	if (std::system(command.c_str()) != 0 || !Exists(path)) {
		rmdir(folder);
		FAIL() << "ImageMagick made no animation (scripts/setup.sh installs it): " << command;
	}
	Decoded decoded = TranslateFile(path);
	unlink(path.c_str());
	rmdir(folder);
	ASSERT_EQ(decoded.status, B_OK);
	EXPECT_EQ(decoded.bitmap->Bounds(), BRect(0, 0, 5, 3));
	std::vector<int> pixels = RGBA(*decoded.bitmap);
	for (size_t i = 0; i < pixels.size(); i += 4)
		ASSERT_EQ((std::vector<int>(pixels.begin() + i, pixels.begin() + i + 4)),
			(std::vector<int>{255, 0, 0, 255}));
}

// A GIF's logical screen of 8 x 6 holding one frame of 3 x 2 red pixels at
// 2, 1 (as ImageMagick writes "-size 3x2 xc:red -set page 8x6+2+1"):
// viewers show the frame on the screen's canvas, clear elsewhere.
TEST(Animation, GIFFrameSmallerThanItsScreenIsDrawnOnTheScreen)
{
	const uint8 gif[] = {'G', 'I', 'F', '8', '9', 'a', 0x08, 0x00, 0x06, 0x00, 0xf0, 0x00, 0x00,
		0xff, 0x00, 0x00, 0x00, 0x00, 0x00, 0x21, 0xf9, 0x04, 0x00, 0x00, 0x00, 0x00, 0x00,
		0x2c, 0x02, 0x00, 0x01, 0x00, 0x03, 0x00, 0x02, 0x00, 0x00, 0x02, 0x02, 0x84, 0x5f,
		0x00, 0x3b};
	Decoded decoded = TranslateBytes(gif, sizeof(gif));
	ASSERT_EQ(decoded.status, B_OK);
	ASSERT_NE(decoded.bitmap, nullptr);
	EXPECT_EQ(decoded.bitmap->Bounds(), BRect(0, 0, 7, 5));
	EXPECT_EQ(decoded.bitmap->ColorSpace(), B_RGBA32);
	std::vector<int> pixels = RGBA(*decoded.bitmap);
	ASSERT_EQ(pixels.size(), 8u * 6 * 4);
	for (int y = 0; y < 6; y++) {
		for (int x = 0; x < 8; x++) {
			SCOPED_TRACE(testing::Message() << x << ", " << y);
			bool inFrame = x >= 2 && x < 5 && y >= 1 && y < 3;
			const int* pixel = pixels.data() + (y * 8 + x) * 4;
			if (inFrame)
				EXPECT_EQ(std::vector<int>(pixel, pixel + 4), (std::vector<int>{255, 0, 0, 255}));
			else
				EXPECT_EQ(pixel[3], 0);
		}
	}
}

// An animated WebP whose first frame (6 x 4, red, as ImageMagick wrote it)
// is moved here to 2, 2 of a canvas made 10 x 8: the frame is drawn where it
// lies on the canvas, which is clear elsewhere.
TEST(Animation, WebPFirstFrameSmallerThanItsCanvasIsDrawnWhereItLies)
{
	std::vector<uint8> webp = {
		0x52, 0x49, 0x46, 0x46, 0x86, 0x00, 0x00, 0x00, 0x57, 0x45, 0x42, 0x50, 0x56, 0x50,
		0x38, 0x58, 0x0a, 0x00, 0x00, 0x00, 0x12, 0x00, 0x00, 0x00, 0x05, 0x00, 0x00, 0x03,
		0x00, 0x00, 0x41, 0x4e, 0x49, 0x4d, 0x06, 0x00, 0x00, 0x00, 0xff, 0xff, 0xff, 0xff,
		0x00, 0x00, 0x41, 0x4e, 0x4d, 0x46, 0x28, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
		0x00, 0x00, 0x05, 0x00, 0x00, 0x03, 0x00, 0x00, 0x64, 0x00, 0x00, 0x02, 0x56, 0x50,
		0x38, 0x4c, 0x0f, 0x00, 0x00, 0x00, 0x2f, 0x05, 0xc0, 0x00, 0x00, 0x07, 0x10, 0xfd,
		0x8f, 0xfe, 0x07, 0x22, 0xa2, 0xff, 0x01, 0x00, 0x41, 0x4e, 0x4d, 0x46, 0x2a, 0x00,
		0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x02, 0x00, 0x00,
		0x64, 0x00, 0x00, 0x00, 0x56, 0x50, 0x38, 0x4c, 0x11, 0x00, 0x00, 0x00, 0x2f, 0x02,
		0x80, 0x00, 0x10, 0x0f, 0x10, 0x31, 0xff, 0xf3, 0x1f, 0x8c, 0x39, 0x88, 0xe8, 0x7f,
		0x18, 0x00, 0x52, 0x49, 0x46, 0x46, 0x1c, 0x00, 0x00, 0x00, 0x57, 0x45, 0x42, 0x50,
		0x56, 0x50, 0x38, 0x4c, 0x0f, 0x00, 0x00, 0x00, 0x2f, 0x05, 0xc0, 0x00, 0x00, 0x07,
		0x10, 0xfd, 0x8f, 0xfe, 0x07, 0x22, 0xa2, 0xff, 0x01, 0x00};
	ASSERT_EQ(std::string(webp.begin() + 12, webp.begin() + 16), "VP8X");
	ASSERT_EQ(std::string(webp.begin() + 44, webp.begin() + 48), "ANMF");
	webp[24] = 10 - 1;   // canvas width - 1, 24 bits
	webp[27] = 8 - 1;    // canvas height - 1
	webp[52] = 1;        // the frame's offsets, in pairs of pixels
	webp[55] = 1;
	Decoded decoded = TranslateBytes(webp.data(), webp.size());
	ASSERT_EQ(decoded.status, B_OK);
	ASSERT_NE(decoded.bitmap, nullptr);
	EXPECT_EQ(decoded.bitmap->Bounds(), BRect(0, 0, 9, 7));
	EXPECT_EQ(decoded.bitmap->ColorSpace(), B_RGBA32);
	std::vector<int> pixels = RGBA(*decoded.bitmap);
	ASSERT_EQ(pixels.size(), 10u * 8 * 4);
	for (int y = 0; y < 8; y++) {
		for (int x = 0; x < 10; x++) {
			SCOPED_TRACE(testing::Message() << x << ", " << y);
			const int* pixel = pixels.data() + (y * 10 + x) * 4;
			if (x >= 2 && x < 8 && y >= 2 && y < 6)
				EXPECT_EQ(std::vector<int>(pixel, pixel + 4), (std::vector<int>{255, 0, 0, 255}));
			else
				EXPECT_EQ(pixel[3], 0);
		}
	}
}

// Of an animated WebP, the first frame, pixel for pixel as ImageMagick
// decodes it. The frame is a gradient whose red and blue differ everywhere,
// so a decode with the two swapped cannot match; the second frame differs,
// so a decode of the wrong frame cannot either.
TEST(Animation, WebPGivesItsFirstFrame)
{
	constexpr int kWidth = 24;
	constexpr int kHeight = 12;
	char folder[] = "/tmp/tamsel-webp-XXXXXX";
	ASSERT_NE(mkdtemp(folder), nullptr);
	std::string path = std::string(folder) + "/two.webp";
	std::string command = "convert -size " + std::to_string(kWidth) + "x"
		+ std::to_string(kHeight) + " gradient:'#c83214-#f0a028' xc:'#32c864' -loop 0"
		" -define webp:lossless=true '" + path + "' 2>/dev/null";
	int made = std::system(command.c_str());
	size_t bytes = static_cast<size_t>(kWidth) * kHeight * 4;
	std::vector<int> first = MagickRGBA(path + "[0]", bytes);
	std::vector<int> second = MagickRGBA(path + "[1]", bytes);
	Decoded decoded = TranslateFile(path);
	unlink(path.c_str());
	rmdir(folder);
	ASSERT_EQ(made, 0) << "ImageMagick (convert) could not make " << path;
	ASSERT_FALSE(first.empty()) << "ImageMagick did not read the first frame back";
	ASSERT_FALSE(second.empty()) << "ImageMagick did not read the second frame back";
	ASSERT_NE(first, second);
	for (size_t i = 0; i < first.size(); i += 4)
		ASSERT_GT(std::abs(first[i] - first[i + 2]), 40) << "pixel " << i / 4;

	ASSERT_EQ(decoded.status, B_OK);
	ASSERT_NE(decoded.bitmap, nullptr);
	EXPECT_EQ(decoded.bitmap->Bounds(), BRect(0, 0, kWidth - 1, kHeight - 1));
	EXPECT_EQ(decoded.bitmap->ColorSpace(), B_RGB32);
	EXPECT_EQ(RGBA(*decoded.bitmap), first);
}

// gdk-pixbuf's loaders must report every row before an image is taken; each
// of them does for a whole file. The files are made by ImageMagick from the
// grid and compared with its own decode of them. (Not TGA: this
// ImageMagick reads and writes a bottom-up TGA upside down.)
TEST(Pixbuf, WholeFilesOfEachLoaderAreTaken)
{
	std::string grid = Fixture("other/grid.png");
	REQUIRE_FIXTURE(grid);
	char folder[] = "/tmp/tamsel-pixbuf-XXXXXX";
	ASSERT_NE(mkdtemp(folder), nullptr);
	for (const char* format : {"gif", "ico", "xpm", "ppm", "pbm", "pgm", "tiff"}) {
		SCOPED_TRACE(format);
		std::string path = std::string(folder) + "/grid." + format;
		std::string command = "convert '" + grid + "' '" + path + "' 2>/dev/null";
		int made = std::system(command.c_str());
		Decoded decoded = TranslateFile(path);
		std::vector<int> reference;
		if (decoded.bitmap != nullptr)
			reference = MagickRGBA(path, RGBA(*decoded.bitmap).size());
		unlink(path.c_str());
		ASSERT_EQ(made, 0) << "ImageMagick (convert) could not make " << path;
		ASSERT_EQ(decoded.status, B_OK);
		ASSERT_NE(decoded.bitmap, nullptr);
		ASSERT_FALSE(reference.empty()) << "ImageMagick gave no picture of this size";
		EXPECT_EQ(RGBA(*decoded.bitmap), reference);
	}
	rmdir(folder);

	// A vector picture, drawn by the loader when it closes.
	std::string svg = std::string(folder) + ".svg";
	{
		std::ofstream out(svg);
		out << "<svg xmlns='http://www.w3.org/2000/svg' width='8' height='4'>"
			"<rect width='8' height='4' fill='#c83214'/></svg>\n";
	}
	Decoded decoded = TranslateFile(svg);
	unlink(svg.c_str());
	ASSERT_EQ(decoded.status, B_OK);
	EXPECT_EQ(decoded.bitmap->Bounds(), BRect(0, 0, 7, 3));
	std::vector<int> pixels = RGBA(*decoded.bitmap);
	EXPECT_EQ((std::vector<int>(pixels.begin(), pixels.begin() + 4)),
		(std::vector<int>{0xc8, 0x32, 0x14, 255}));
}

// gdk-pixbuf's loaders make a pixbuf of the whole image; the translator gives
// its rows back as it fills the bitmap, so that the two are never both
// whole. A 6000 x 6000 picture (a 137 MiB bitmap, large enough that twice it
// is beyond the bound) stays within its bitmap and a quarter more, and
// 64 MiB (half the decoders' fixed allowance), measured in a child process. The files are made
// by ImageMagick, small: LZW for TIFF, 16 colours for GIF.
TEST(Pixbuf, LargeImagesTakeLittleMoreThanTheirBitmap)
{
	char folder[] = "/tmp/tamsel-large-XXXXXX";
	ASSERT_NE(mkdtemp(folder), nullptr);
	struct Case {
		const char* file;
		const char* convert;
	};
	const Case cases[] = {
		{"large.tiff", "-size 6000x6000 gradient:'#c83214-#3214c8' -depth 8 -compress lzw"},
		{"large.gif", "-size 60x60 gradient:'#c83214-#3214c8' -colors 16 -filter point"
			" -resize 6000x6000"},
	};
	const double bitmapKiB = 6000.0 * 6000 * 4 / 1024;
	for (const Case& c : cases) {
		SCOPED_TRACE(c.file);
		std::string path = std::string(folder) + "/" + c.file;
		std::string command = std::string("convert ") + c.convert + " '" + path + "' 2>/dev/null";
		int made = std::system(command.c_str());
		std::vector<uint8> bytes = ReadFile(path);
		unlink(path.c_str());
		ASSERT_EQ(made, 0) << "ImageMagick (convert) could not make " << path;
		long growth = ChildGrowthKiB("VmHWM:", [] {}, [&] {
			Decoded decoded = TranslateBytes(bytes.data(), bytes.size());
			if (decoded.status != B_OK || decoded.bitmap == nullptr
				|| decoded.bitmap->Bounds() != BRect(0, 0, 5999, 5999)) {
				_exit(1);
			}
		});
		ASSERT_GE(growth, 0) << "the image was not taken";
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
		// The bound is the shipped allocator's: a sanitizer's keeps freed
		// blocks back for a while and adds shadow memory beside every page,
		// so under one only the decode itself is checked.
		EXPECT_LE(growth, bitmapKiB * 1.25 + double(B_IMPORT_DECODER_ALLOWANCE >> 11));
#endif
	}
	rmdir(folder);
}
