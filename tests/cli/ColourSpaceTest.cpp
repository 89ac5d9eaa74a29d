// extract reads a bitmap in every colour space the platform's bitmaps know,
// each pixel in the byte order the platform lays it out in.
#include "CliSupport.h"

using namespace cli;

namespace {

struct Space {
	const char* name;
	color_space space;
	std::vector<uint8> row;        // the bitmap's one row, as many bytes as it takes
	std::vector<uint8> expected;   // red, green, blue, alpha of its first two pixels
};

class ColourSpace : public testing::TestWithParam<Space> {};

TEST_P(ColourSpace, ExtractGivesTheColours)
{
	const Space& s = GetParam();
	BBitmap bitmap(BRect(0, 0, 1, 0), s.space);
	ASSERT_TRUE(bitmap.IsValid());
	ASSERT_LE(s.row.size(), bitmap.BitsSize());
	memcpy(bitmap.Bits(), s.row.data(), s.row.size());
	BMessage archive('ARCV');
	ASSERT_EQ(bitmap.Archive(&archive), B_OK);
	TempFolder work;
	MakeResourceFile(work / "spaces.rsrc", {{B_RAW_TYPE, 1, s.name, Flattened(archive)}});

	Result result = cli::Run({"extract", "spaces.rsrc", "--id", "1"}, {work.Path()});
	ASSERT_EQ(result.status, 0) << result.err;
	Rgba png;
	ASSERT_TRUE(DecodePng(result.out, &png));
	EXPECT_EQ(png.width, 2);
	EXPECT_EQ(png.height, 1);
	EXPECT_EQ(png.pixels, s.expected);
}

INSTANTIATE_TEST_SUITE_P(TamselRes, ColourSpace,
	testing::Values(
		Space{"RGB32", B_RGB32, {10, 20, 30, 99, 0, 0, 0, 0}, {30, 20, 10, 255, 0, 0, 0, 255}},
		Space{"RGBA32", B_RGBA32, {10, 20, 30, 99, 0, 0, 0, 0}, {30, 20, 10, 99, 0, 0, 0, 0}},
		Space{"RGB24", B_RGB24, {10, 20, 30, 40, 50, 60}, {30, 20, 10, 255, 60, 50, 40, 255}},
		// Little-endian 16-bit pixels: red in the top five bits, then green.
		Space{"RGB16", B_RGB16, {0x00, 0xF8, 0xE0, 0x07}, {255, 0, 0, 255, 0, 255, 0, 255}},
		Space{"RGB15", B_RGB15, {0x00, 0x7C, 0x1F, 0x00}, {255, 0, 0, 255, 0, 0, 255, 255}},
		// The top bit is the alpha.
		Space{"RGBA15", B_RGBA15, {0x00, 0x7C, 0xE0, 0x83}, {255, 0, 0, 0, 0, 255, 0, 255}},
		Space{"GRAY8", B_GRAY8, {0x00, 0xFF}, {0, 0, 0, 255, 255, 255, 255, 255}},
		// Most significant bit first; a set bit is black.
		Space{"GRAY1", B_GRAY1, {0x80}, {0, 0, 0, 255, 255, 255, 255, 255}}),
	[](const testing::TestParamInfo<Space>& info) { return std::string(info.param.name); });

}  // namespace
