// Every PngSuite image against the pixels another decoder produced for it.
#include <dirent.h>

#include <algorithm>

#include "ImageTestSupport.h"

using namespace imagetest;

namespace {

std::vector<std::string> SuiteFiles(const std::string& folder)
{
	std::vector<std::string> names;
	DIR* dir = opendir(folder.c_str());
	if (dir == nullptr)
		return names;
	while (dirent* entry = readdir(dir)) {
		std::string name = entry->d_name;
		if (name.size() > 4 && name.compare(name.size() - 4, 4, ".png") == 0)
			names.push_back(name.substr(0, name.size() - 4));
	}
	closedir(dir);
	std::sort(names.begin(), names.end());
	return names;
}

bool IsSixteenBit(const std::string& name)
{
	return name.size() >= 2 && name.compare(name.size() - 2, 2, "16") == 0;
}

}  // namespace

// 8-bit images exactly. 16-bit ones keep the high byte of each sample
// (png_set_strip_16), which is exactly their 16-bit pixels shifted right by
// 8; their _to8 variants were made by rounding instead, so those agree
// within 1.
TEST(PNGSuite, EveryImageDecodesToItsExpectedPixels)
{
	std::string folder = Fixture("png");
	REQUIRE_FIXTURE(folder);
	int checked = 0;
	for (const std::string& name : SuiteFiles(folder)) {
		if (name[0] == 'x')
			continue;
		SCOPED_TRACE(name);
		std::string expectedPath = Fixture("png-expected/" + name + ".json");
		if (!Exists(expectedPath)) {
			ADD_FAILURE() << "no expected pixels for " << name;
			continue;
		}
		Decoded decoded = TranslateFile(folder + "/" + name + ".png");
		ASSERT_EQ(decoded.status, B_OK);
		ASSERT_NE(decoded.bitmap, nullptr);
		std::vector<int> actual = RGBA(*decoded.bitmap);

		std::vector<int> expected = ReadNumbers(expectedPath);
		if (IsSixteenBit(name)) {
			for (int& value : expected)
				value >>= 8;
		}
		ASSERT_EQ(actual.size(), expected.size());
		EXPECT_EQ(MaxDifference(actual, expected), 0);

		std::string roundedPath = Fixture("png-expected/" + name + "_to8.json");
		if (IsSixteenBit(name) && Exists(roundedPath)) {
			std::vector<int> rounded = ReadNumbers(roundedPath);
			ASSERT_EQ(actual.size(), rounded.size());
			EXPECT_LE(MaxDifference(actual, rounded), 1);
		}
		checked++;
	}
	EXPECT_GT(checked, 150);
}

TEST(PNGSuite, CorruptImagesAreRefused)
{
	for (const char* name : {"xcrn0g04", "xd0n2c08", "xhdn0g08", "xs1n0g01"}) {
		SCOPED_TRACE(name);
		std::string path = Fixture(std::string("png/") + name + ".png");
		REQUIRE_FIXTURE(path);
		Decoded decoded = TranslateFile(path);
		EXPECT_NE(decoded.status, B_OK);
		EXPECT_EQ(decoded.bitmap, nullptr);
	}
}

TEST(PNGSuite, ColourSpaceFollowsTransparency)
{
	struct Case {
		const char* name;
		color_space expected;
	};
	const Case cases[] = {
		{"basn2c08", B_RGB32},    // colour, no alpha
		{"basn0g01", B_RGB32},    // 1-bit grey
		{"basn6a08", B_RGBA32},   // colour with alpha
		{"basn4a16", B_RGBA32},   // grey with alpha, 16-bit
		{"tbbn3p08", B_RGBA32},   // palette with tRNS
		{"tbrn2c08", B_RGBA32},   // colour with a tRNS key colour
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.name);
		std::string path = Fixture(std::string("png/") + c.name + ".png");
		REQUIRE_FIXTURE(path);
		Decoded decoded = TranslateFile(path);
		ASSERT_EQ(decoded.status, B_OK);
		EXPECT_EQ(decoded.bitmap->ColorSpace(), c.expected);
		if (c.expected == B_RGB32) {
			std::vector<int> pixels = RGBA(*decoded.bitmap);
			for (size_t i = 3; i < pixels.size(); i += 4)
				ASSERT_EQ(pixels[i], 255);
		}
	}
}
