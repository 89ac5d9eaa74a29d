// extract plays a picture back as the platform draws it: each bitmap at its
// place, scaled where it is drawn larger, on a transparent ground the size of
// what the picture covers; list gives that size.
#include "CliSupport.h"

#include <interface/Picture.h>

using namespace cli;

namespace {

// A 2 x 2 bitmap of four colours, one of them half transparent.
std::unique_ptr<BBitmap> Squares()
{
	auto bitmap = std::make_unique<BBitmap>(BRect(0, 0, 1, 1), B_RGBA32);
	const uint8 bgra[16] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 128, 10, 20, 30, 255};
	for (int32 y = 0; y < 2; y++)
		memcpy(static_cast<uint8*>(bitmap->Bits()) + y * bitmap->BytesPerRow(), bgra + y * 8, 8);
	return bitmap;
}

std::vector<uint8> Pixel(const Rgba& image, int32 x, int32 y)
{
	auto at = image.pixels.begin() + (size_t(y) * size_t(image.width) + size_t(x)) * 4;
	return std::vector<uint8>(at, at + 4);
}

TEST(PicturePlayback, DrawsEachBitmapAtItsPlaceOnATransparentGround)
{
	auto squares = Squares();
	BPicture picture;
	// At (10, 20), and again three pixels to the right, one row down.
	ASSERT_EQ(picture.AppendDrawBitmap(squares.get(), squares->Bounds(), BRect(10, 20, 11, 21)),
		B_OK);
	ASSERT_EQ(picture.AppendDrawBitmap(squares.get(), squares->Bounds(), BRect(13, 21, 14, 22)),
		B_OK);
	BMessage archive('ARCV');
	ASSERT_EQ(picture.Archive(&archive), B_OK);
	TempFolder work;
	MakeResourceFile(work / "p.rsrc", {{B_RAW_TYPE, 1, "two", Flattened(archive)}});

	Result listed = cli::Run({"list", "p.rsrc"}, {work.Path()});
	ASSERT_EQ(listed.status, 0) << listed.err;
	EXPECT_NE(listed.out.find("  picture 5x3\n"), std::string::npos) << listed.out;

	Result result = cli::Run({"extract", "p.rsrc", "--id", "1"}, {work.Path()});
	ASSERT_EQ(result.status, 0) << result.err;
	Rgba png;
	ASSERT_TRUE(DecodePng(result.out, &png));
	ASSERT_EQ(png.width, 5);
	ASSERT_EQ(png.height, 3);
	const std::vector<uint8> red = {0, 0, 255, 255};
	const std::vector<uint8> green = {0, 255, 0, 255};
	const std::vector<uint8> clear = {0, 0, 0, 0};
	EXPECT_EQ(Pixel(png, 0, 0), red);
	EXPECT_EQ(Pixel(png, 1, 0), green);
	EXPECT_EQ(Pixel(png, 0, 1), (std::vector<uint8>{255, 0, 0, 128}));
	EXPECT_EQ(Pixel(png, 1, 1), (std::vector<uint8>{30, 20, 10, 255}));
	EXPECT_EQ(Pixel(png, 3, 1), red);
	EXPECT_EQ(Pixel(png, 4, 2), (std::vector<uint8>{30, 20, 10, 255}));
	// Where neither drawing goes, the ground shows.
	for (auto [x, y] : {std::pair{2, 0}, {3, 0}, {4, 0}, {2, 1}, {0, 2}, {1, 2}, {2, 2}})
		EXPECT_EQ(Pixel(png, x, y), clear) << x << ", " << y;
}

// A picture made elsewhere may draw a bitmap in any colour space the
// platform reads: each comes out in its own colours.
TEST(PicturePlayback, BitmapsOfEveryReadableColourSpaceDrawInTheirColours)
{
	struct Case {
		color_space space;
		std::vector<uint8> row;   // one pixel, as the colour space lays it out
		std::vector<uint8> rgba;
	};
	const Case cases[] = {
		{B_RGB32, {10, 20, 30, 0}, {30, 20, 10, 255}},
		{B_RGB24, {10, 20, 30, 0}, {30, 20, 10, 255}},
		// Red 31, green 0, blue 31: 0xF81F.
		{B_RGB16, {0x1f, 0xf8, 0, 0}, {255, 0, 255, 255}},
		// Green alone, 0x03E0, and with the alpha bit, 0x83E0.
		{B_RGB15, {0xe0, 0x03, 0, 0}, {0, 255, 0, 255}},
		{B_RGBA15, {0xe0, 0x83, 0, 0}, {0, 255, 0, 255}},
		{B_RGBA15, {0xe0, 0x03, 0, 0}, {0, 255, 0, 0}},
		{B_GRAY8, {77, 0, 0, 0}, {77, 77, 77, 255}},
		{B_GRAY1, {0x80, 0, 0, 0}, {0, 0, 0, 255}},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(std::to_string(int(c.space)) + " " + std::to_string(c.row[1]));
		BBitmap bitmap(BRect(0, 0, 0, 0), c.space);
		ASSERT_TRUE(bitmap.IsValid());
		memcpy(bitmap.Bits(), c.row.data(), size_t(bitmap.BytesPerRow()));
		BPicture picture;
		ASSERT_EQ(picture.AppendDrawBitmap(&bitmap, bitmap.Bounds(), BRect(0, 0, 0, 0)), B_OK);
		BMessage archive('ARCV');
		ASSERT_EQ(picture.Archive(&archive), B_OK);
		TempFolder work;
		MakeResourceFile(work / "p.rsrc", {{B_RAW_TYPE, 1, "one", Flattened(archive)}});
		Result result = cli::Run({"extract", "p.rsrc", "--id", "1"}, {work.Path()});
		ASSERT_EQ(result.status, 0) << result.err;
		Rgba png;
		ASSERT_TRUE(DecodePng(result.out, &png));
		ASSERT_EQ(png.width, 1);
		EXPECT_EQ(Pixel(png, 0, 0), c.rgba);
	}
}

TEST(PicturePlayback, APictureThatDrawsNothingIsRefused)
{
	BPicture picture;
	char unknown[2] = {1, 2};
	ASSERT_EQ(picture.AppendOp(0x7777, unknown, sizeof(unknown)), B_OK);
	BMessage archive('ARCV');
	ASSERT_EQ(picture.Archive(&archive), B_OK);
	TempFolder work;
	MakeResourceFile(work / "p.rsrc", {{B_RAW_TYPE, 1, "empty", Flattened(archive)}});
	Result result = cli::Run({"extract", "p.rsrc", "--id", "1", "-o", "out.png"}, {work.Path()});
	EXPECT_EQ(result.status, 1);
	EXPECT_EQ(result.err, "tamsel-res: p.rsrc: a picture that draws no bitmap\n");
	EXPECT_FALSE(std::filesystem::exists(work / "out.png"));
}

}  // namespace
