// 'bits' resources of a PowerPC-era file: bitmap streams whose 32-byte
// header is big-endian, as everywhere, followed by B_RGBA32 pixels in the
// colour space's own byte order (blue, green, red, alpha), which a
// big-endian machine writes no differently.
#include <cstring>
#include <string>

#include <translation/BitmapStream.h>

#include "ImageTestSupport.h"
#include "LegacyResourceBytes.h"

namespace {

// bepdf-test-ppc.rsrc positions 6 to 15, in order: ten 20 x 20 button faces.
constexpr size_t kFirstBits = 6;
constexpr size_t kBitsCount = 10;
constexpr size_t kBitsSize = 1632;

struct Pixel {
	int x, y;
	int r, g, b, a;
};

TEST(BitsResource, EveryBitsResourceOfBepdfTranslatesToItsPixels)
{
	const legacy::Bytes file = legacy::LoadFixture("bepdf-test-ppc.rsrc");
	ASSERT_FALSE(file.empty());
	for (size_t position = kFirstBits; position < kFirstBits + kBitsCount; position++) {
		SCOPED_TRACE(position);
		legacy::Bytes data;
		size_t offset = 0;
		ASSERT_TRUE(legacy::ResourceAt(file, position, &data, &offset));
		EXPECT_EQ(offset, 40 + 4898 + (position - kFirstBits) * kBitsSize);
		ASSERT_EQ(data.size(), kBitsSize);
		ASSERT_EQ(std::memcmp(data.data(), "bits", 4), 0);

		const imagetest::Decoded decoded = imagetest::TranslateBytes(data.data(), data.size());
		ASSERT_EQ(decoded.status, B_OK);
		ASSERT_NE(decoded.bitmap, nullptr);
		const BBitmap& bitmap = *decoded.bitmap;
		EXPECT_EQ(bitmap.Bounds(), BRect(0, 0, 19, 19));
		EXPECT_EQ(bitmap.ColorSpace(), B_RGBA32);
		EXPECT_EQ(bitmap.BytesPerRow(), 80);
		ASSERT_EQ(bitmap.BitsSize(), 1600u);
		EXPECT_EQ(std::memcmp(bitmap.Bits(), data.data() + 32, 1600), 0);
	}
}

TEST(BitsResource, PixelsAreBlueGreenRedAlpha)
{
	const legacy::Bytes file = legacy::LoadFixture("bepdf-test-ppc.rsrc");
	ASSERT_FALSE(file.empty());
	struct Case {
		size_t position;
		Pixel pixel;
	};
	// The panel grey around "first", and the red cross over the disabled
	// "last": every pixel opaque, the grey slightly green-poor, the cross red.
	const Case cases[] = {
		{6, {0, 0, 222, 219, 222, 255}},
		{6, {19, 19, 222, 219, 222, 255}},
		{10, {0, 0, 255, 3, 102, 255}},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.position);
		legacy::Bytes data;
		ASSERT_TRUE(legacy::ResourceAt(file, c.position, &data));
		const imagetest::Decoded decoded = imagetest::TranslateBytes(data.data(), data.size());
		ASSERT_EQ(decoded.status, B_OK);
		const std::vector<int> rgba = imagetest::RGBA(*decoded.bitmap);
		const size_t at = (static_cast<size_t>(c.pixel.y) * 20 + c.pixel.x) * 4;
		ASSERT_LT(at + 3, rgba.size());
		EXPECT_EQ(rgba[at], c.pixel.r);
		EXPECT_EQ(rgba[at + 1], c.pixel.g);
		EXPECT_EQ(rgba[at + 2], c.pixel.b);
		EXPECT_EQ(rgba[at + 3], c.pixel.a);
	}
	// Opaque throughout, in all ten.
	for (size_t position = kFirstBits; position < kFirstBits + kBitsCount; position++) {
		legacy::Bytes data;
		ASSERT_TRUE(legacy::ResourceAt(file, position, &data));
		const imagetest::Decoded decoded = imagetest::TranslateBytes(data.data(), data.size());
		ASSERT_EQ(decoded.status, B_OK);
		const std::vector<int> rgba = imagetest::RGBA(*decoded.bitmap);
		for (size_t i = 3; i < rgba.size(); i += 4)
			ASSERT_EQ(rgba[i], 255) << position << " pixel " << i / 4;
	}
}

TEST(BitsResource, WrittenStraightIntoABitmapStreamAndCutShort)
{
	const legacy::Bytes file = legacy::LoadFixture("bepdf-test-ppc.rsrc");
	ASSERT_FALSE(file.empty());
	legacy::Bytes data;
	ASSERT_TRUE(legacy::ResourceAt(file, 7, &data));

	// The resource is the stream itself: written into one as it is, it
	// gives the same bitmap as the translator.
	BBitmapStream stream;
	ASSERT_EQ(stream.Write(data.data(), data.size()), static_cast<ssize_t>(data.size()));
	BBitmap* raw = nullptr;
	ASSERT_EQ(stream.DetachBitmap(&raw), B_OK);
	std::unique_ptr<BBitmap> bitmap(raw);
	EXPECT_EQ(bitmap->Bounds(), BRect(0, 0, 19, 19));
	EXPECT_EQ(std::memcmp(bitmap->Bits(), data.data() + 32, 1600), 0);

	// Without its last row it is not an image.
	const imagetest::Decoded cut = imagetest::TranslateBytes(data.data(), data.size() - 80);
	EXPECT_NE(cut.status, B_OK);
}

}  // namespace
