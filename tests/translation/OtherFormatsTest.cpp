// BMP Suite, the grid in six formats, JPEG and WebP test images.
#include <dirent.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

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

// RGBA pixels of a file as ImageMagick decodes it, or empty when it cannot.
std::vector<int> MagickPixels(const std::string& path, size_t expectedBytes)
{
	std::string command = "convert '" + path + "' -depth 8 rgba:- 2>/dev/null";
	FILE* pipe = popen(command.c_str(), "r");
	if (pipe == nullptr)
		return {};
	std::vector<int> pixels;
	for (int c; (c = std::fgetc(pipe)) != EOF;)
		pixels.push_back(c);
	pclose(pipe);
	if (pixels.size() != expectedBytes)
		return {};
	return pixels;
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

TEST(BMPSuite, GoodFilesDecodeAndMatchTheSuiteRendering)
{
	std::string folder = Fixture("bmp");
	SKIP_WITHOUT(folder);
	int compared = 0;
	for (const std::string& file : FilesIn(folder, ".bmp")) {
		if (file.rfind("bad-", 0) == 0)
			continue;
		SCOPED_TRACE(file);
		Decoded decoded = TranslateFile(folder + "/" + file);
		ASSERT_EQ(decoded.status, B_OK);
		ASSERT_NE(decoded.bitmap, nullptr);
		EXPECT_GT(WidthOf(*decoded.bitmap), 0);

		std::string rendering = Fixture("bmp-expected/" + file.substr(0, file.size() - 4) + ".png");
		if (!Exists(rendering))
			continue;
		Decoded expected = TranslateFile(rendering);
		ASSERT_EQ(expected.status, B_OK);
		ASSERT_EQ(decoded.bitmap->Bounds(), expected.bitmap->Bounds());
		// Five-bit channels are widened by bit copying, the suite's rendering
		// rounds: they may differ by one.
		int tolerance = file.rfind("rgb16", 0) == 0 ? 1 : 0;
		EXPECT_LE(MaxDifference(RGBA(*decoded.bitmap), RGBA(*expected.bitmap)), tolerance);
		compared++;
	}
	EXPECT_EQ(compared, 12);
}

// Refused, or decoded without reading outside the file (the sanitizer build
// watches the latter); never a crash.
TEST(BMPSuite, BadFilesAreHandledCleanly)
{
	std::string folder = Fixture("bmp");
	SKIP_WITHOUT(folder);
	for (const std::string& file : FilesIn(folder, ".bmp")) {
		if (file.rfind("bad-", 0) != 0)
			continue;
		SCOPED_TRACE(file);
		Decoded decoded = TranslateFile(folder + "/" + file);
		if (decoded.status == B_OK) {
			ASSERT_NE(decoded.bitmap, nullptr);
			EXPECT_TRUE(decoded.bitmap->IsValid());
		} else {
			EXPECT_EQ(decoded.bitmap, nullptr);
		}
	}
}

// The grid is one picture in six files, but they do not all hold the same
// pixels: the PPM has no alpha channel (its colours agree), and the PGM is
// a different, 16 x 40 grey picture.
TEST(Grid, FormatsWithAlphaGiveIdenticalPixels)
{
	std::string reference = Fixture("other/grid.png");
	SKIP_WITHOUT(reference);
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
	SKIP_WITHOUT(path);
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
	SKIP_WITHOUT(path);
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
	SKIP_WITHOUT(path);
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

	std::vector<int> magick = MagickPixels(path, RGBA(*jpeg.bitmap).size());
	if (!magick.empty()) {
		EXPECT_EQ(RGBA(*jpeg.bitmap), magick);
	}
}

TEST(JPEG, ProgressiveAndArithmeticDecodeTheSamePicture)
{
	std::string path = Fixture("jpeg/testorig.jpg");
	SKIP_WITHOUT(path);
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
	SKIP_WITHOUT(folder);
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

		std::vector<int> reference = MagickPixels(path, pixels.size());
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
