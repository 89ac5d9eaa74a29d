// Bitmaps rebuilt from an archive that holds its pixels shared share them
// until one is written: however it is written, the archive and every other
// bitmap rebuilt from it keep the pixels they had.
#include <gtest/gtest.h>

#include <app/Message.h>
#include <interface/Bitmap.h>
#include <interface/BitmapPixels.h>

#include <cstring>
#include <ostream>
#include <vector>

namespace {

// Checks that bitmaps sharing pixels through one archive part on the first write. A patterned
// bitmap is handed over to an archive, two bitmaps are rebuilt from it, and the entry of kWrites
// under test changes one of them. The archive's flattened bytes, the other bitmap and a third one
// rebuilt after the write must then still match what was there before it.
constexpr int32 kWidth = 5;
constexpr int32 kHeight = 3;

// Gives an empty vector when flattening fails. The test asserts that its first result is not
// empty, so two failures can't pass as two equal archives.
std::vector<char> Flattened(const BMessage& message)
{
	ssize_t size = message.FlattenedSize();
	std::vector<char> buffer(size > 0 ? static_cast<size_t>(size) : 0);
	if (size <= 0 || message.Flatten(buffer.data(), size) != B_OK)
		buffer.clear();
	return buffer;
}

std::vector<uint8> PixelsOf(const BBitmap& bitmap)
{
	const uint8* bits = static_cast<const uint8*>(bitmap.Bits());
	if (bits == nullptr)
		return {};
	return std::vector<uint8>(bits, bits + bitmap.BitsSize());
}

struct Write {
	const char* name;
	void (*write)(BBitmap& bitmap);
};

const Write kWrites[] = {
	{"ThroughBits", [](BBitmap& bitmap) {
		memset(bitmap.Bits(), 0x5a, bitmap.BitsSize());
	}},
	{"SetBitsWhole", [](BBitmap& bitmap) {
		std::vector<uint8> data(bitmap.BitsSize(), 0x5a);
		bitmap.SetBits(data.data(), int32(data.size()), 0, B_RGBA32);
	}},
	{"SetBitsOneRowIn", [](BBitmap& bitmap) {
		// Covers only the middle one of the three rows, so a partial write must part the pixels
		// just as a whole one does.
		std::vector<uint8> row(bitmap.BytesPerRow(), 0x5a);
		bitmap.SetBits(row.data(), int32(row.size()), bitmap.BytesPerRow(), B_RGB32);
	}},
};

void PrintTo(const Write& write, std::ostream* out)
{
	*out << write.name;
}

class RebuiltBitmap : public testing::TestWithParam<Write> {};

TEST_P(RebuiltBitmap, WrittenLeavesTheArchiveAndItsSiblingsAlone)
{
	BBitmap source(BRect(0, 0, kWidth - 1, kHeight - 1), B_RGBA32);
	ASSERT_TRUE(source.IsValid());
	std::vector<uint8> pattern(source.BitsSize());
	// The factor 7 is odd, so values repeat only after 256 bytes. The first 0x5a would come at
	// index 159, beyond the 60 bytes of 5 by 3 pixels, so no written 0x5a matches what it
	// replaces.
	for (size_t i = 0; i < pattern.size(); i++)
		pattern[i] = static_cast<uint8>(i * 7 + 1);
	source.SetBits(pattern.data(), int32(pattern.size()), 0, B_RGBA32);

	BMessage archive('ARCV');
	ASSERT_EQ(source.ArchiveHandingOver(&archive), B_OK);
	const std::vector<char> flattened = Flattened(archive);
	ASSERT_FALSE(flattened.empty());

	BBitmap written(&archive);
	BBitmap sibling(&archive);
	ASSERT_TRUE(written.IsValid());
	ASSERT_TRUE(sibling.IsValid());
	// Both hold the archive's own pixels, not copies of them.
	ASSERT_EQ(platform::detail::BitmapPixels::Read(&written),
		platform::detail::BitmapPixels::Read(&sibling));

	GetParam().write(written);
	std::vector<uint8> after = PixelsOf(written);
	ASSERT_EQ(after.size(), pattern.size());
	EXPECT_TRUE(after != pattern) << "the write did not reach the bitmap written";

	EXPECT_TRUE(Flattened(archive) == flattened) << "the write changed the archive";
	EXPECT_TRUE(PixelsOf(sibling) == pattern)
		<< "the write reached a bitmap rebuilt from the archive before it";
	BBitmap later(&archive);
	ASSERT_TRUE(later.IsValid());
	EXPECT_TRUE(PixelsOf(later) == pattern)
		<< "the write reached a bitmap rebuilt from the archive after it";
}

INSTANTIATE_TEST_SUITE_P(Bitmap, RebuiltBitmap, testing::ValuesIn(kWrites),
	[](const testing::TestParamInfo<Write>& info) { return std::string(info.param.name); });

}  // namespace
