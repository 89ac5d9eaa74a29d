// Files that are not images, are cut short, or claim a picture far larger
// than the import limit: each is refused at once, with little memory used.
#include "ImageTestSupport.h"

using namespace imagetest;

namespace {

constexpr long kMaxGrowthKiB = 50 * 1024;

void WriteBE32At(std::vector<uint8>& bytes, size_t at, uint32 value)
{
	bytes[at] = static_cast<uint8>(value >> 24);
	bytes[at + 1] = static_cast<uint8>(value >> 16);
	bytes[at + 2] = static_cast<uint8>(value >> 8);
	bytes[at + 3] = static_cast<uint8>(value);
}

void WriteLE32At(std::vector<uint8>& bytes, size_t at, uint32 value)
{
	for (int i = 0; i < 4; i++)
		bytes[at + i] = static_cast<uint8>(value >> (8 * i));
}

uint32 CRC32(const uint8* data, size_t length)
{
	uint32 crc = 0xffffffffu;
	for (size_t i = 0; i < length; i++) {
		crc ^= data[i];
		for (int bit = 0; bit < 8; bit++)
			crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1)));
	}
	return ~crc;
}

// A real PNG whose IHDR (with a correct checksum) claims width x height.
std::vector<uint8> HugePNG(uint32 width, uint32 height)
{
	std::vector<uint8> bytes = ReadFile(Fixture("png/basn2c08.png"));
	WriteBE32At(bytes, 16, width);
	WriteBE32At(bytes, 20, height);
	WriteBE32At(bytes, 29, CRC32(bytes.data() + 12, 17));
	return bytes;
}

// A real BMP whose header claims width x height.
std::vector<uint8> HugeBMP(uint32 width, uint32 height)
{
	std::vector<uint8> bytes = ReadFile(Fixture("bmp/rgb24.bmp"));
	WriteLE32At(bytes, 18, width);
	WriteLE32At(bytes, 22, height);
	return bytes;
}

// A real JPEG whose frame header claims width x height (16 bits each at most).
std::vector<uint8> HugeJPEG(uint16 width, uint16 height)
{
	std::vector<uint8> bytes = ReadFile(Fixture("jpeg/testorig.jpg"));
	for (size_t i = 2; i + 9 < bytes.size(); i++) {
		if (bytes[i] == 0xff && (bytes[i + 1] == 0xc0 || bytes[i + 1] == 0xc2)) {
			bytes[i + 5] = static_cast<uint8>(height >> 8);
			bytes[i + 6] = static_cast<uint8>(height);
			bytes[i + 7] = static_cast<uint8>(width >> 8);
			bytes[i + 8] = static_cast<uint8>(width);
			break;
		}
	}
	return bytes;
}

void ExpectRefusedCheaply(const std::vector<uint8>& bytes)
{
	long before = PeakKiB();
	Decoded decoded = TranslateBytes(bytes.data(), bytes.size());
	EXPECT_NE(decoded.status, B_OK);
	EXPECT_EQ(decoded.bitmap, nullptr);
	EXPECT_LT(PeakKiB() - before, kMaxGrowthKiB);
}

}  // namespace

TEST(HostileInput, TextAndEmptyFilesAreNotImages)
{
	const char text[] = "This is a plain text file, not a picture.\n";
	Decoded decoded = TranslateBytes(text, sizeof(text) - 1);
	EXPECT_EQ(decoded.status, B_NO_TRANSLATOR);
	EXPECT_EQ(decoded.bitmap, nullptr);

	decoded = TranslateBytes("", 0);
	EXPECT_EQ(decoded.status, B_NO_TRANSLATOR);
	EXPECT_EQ(decoded.bitmap, nullptr);
}

// Each cut is made from the whole file. Cutting 1, 4 or 12 bytes from a PNG
// takes away part or all of its closing chunk, after the last row.
TEST(HostileInput, TruncatedImagesAreRefused)
{
	for (const char* name : {"png/basn2c08.png", "png/basi6a08.png", "jpeg/testorig.jpg",
			"jpeg/testimgint.jpg", "webp/lossless1.webp", "bmp/rgb24.bmp",
			"other/grid.pam"}) {
		SCOPED_TRACE(name);
		std::string path = Fixture(name);
		REQUIRE_FIXTURE(path);
		const std::vector<uint8> whole = ReadFile(path);
		ASSERT_GT(whole.size(), 100u);
		for (size_t keep : {whole.size() / 2, whole.size() - 1, whole.size() - 4,
				whole.size() - 12, size_t(40)}) {
			SCOPED_TRACE(keep);
			std::vector<uint8> cut(whole.begin(), whole.begin() + keep);
			Decoded decoded = TranslateBytes(cut.data(), cut.size());
			EXPECT_NE(decoded.status, B_OK);
			EXPECT_EQ(decoded.bitmap, nullptr);
		}
	}
}

// Formats read through gdk-pixbuf whose loaders close a cut-short file
// without an error: the file ends before its first full row, or part way.
TEST(HostileInput, TruncatedPixbufImagesAreRefused)
{
	for (const char* name : {"other/grid.ppm", "other/grid.pgm", "other/grid.tiff"}) {
		SCOPED_TRACE(name);
		std::string path = Fixture(name);
		REQUIRE_FIXTURE(path);
		const std::vector<uint8> whole = ReadFile(path);
		ASSERT_EQ(TranslateBytes(whole.data(), whole.size()).status, B_OK);
		for (size_t keep : {size_t(20), whole.size() / 2, whole.size() - 1}) {
			SCOPED_TRACE(keep);
			std::vector<uint8> cut(whole.begin(), whole.begin() + keep);
			Decoded decoded = TranslateBytes(cut.data(), cut.size());
			EXPECT_NE(decoded.status, B_OK);
			EXPECT_EQ(decoded.bitmap, nullptr);
		}
	}
}

// A 119-byte PPM whose header claims the largest picture the import limit
// allows: without its rows it is no picture, and no gigabyte bitmap is made.
// (gdk-pixbuf reserves its own image as soon as it has read the header; the
// memory is never touched, but the sanitizer build's shadow of it is, so no
// memory bound is checked here.)
TEST(HostileInput, PPMWithoutItsRowsIsRefused)
{
	std::string header = "P6\n16384 16384\n255\n";
	std::vector<uint8> bytes(header.begin(), header.end());
	bytes.resize(119, 0x80);
	Decoded decoded = TranslateBytes(bytes.data(), bytes.size());
	EXPECT_NE(decoded.status, B_OK);
	EXPECT_EQ(decoded.bitmap, nullptr);
}

TEST(HostileInput, HugePNGIsRefusedFromItsHeader)
{
	REQUIRE_FIXTURE(Fixture("png/basn2c08.png"));
	ExpectRefusedCheaply(HugePNG(100000, 100000));
	// Within the pixel limit but not the byte limit is refused as well.
	ExpectRefusedCheaply(HugePNG(1u << 14, (1u << 14) + 1));
}

TEST(HostileInput, HugeBMPIsRefusedFromItsHeader)
{
	REQUIRE_FIXTURE(Fixture("bmp/rgb24.bmp"));
	ExpectRefusedCheaply(HugeBMP(100000, 100000));
}

// JPEG sizes are 16-bit: 65,500 x 65,500 is as large as it can claim.
TEST(HostileInput, HugeJPEGIsRefusedFromItsHeader)
{
	REQUIRE_FIXTURE(Fixture("jpeg/testorig.jpg"));
	ExpectRefusedCheaply(HugeJPEG(65500, 65500));
}

TEST(HostileInput, HugeBitsHeaderIsRefused)
{
	std::vector<uint8> bytes(32);
	WriteBE32At(bytes, 0, B_TRANSLATOR_BITMAP);
	float right = 99999, bottom = 99999;
	uint32 word;
	memcpy(&word, &right, 4);
	WriteBE32At(bytes, 12, word);
	memcpy(&word, &bottom, 4);
	WriteBE32At(bytes, 16, word);
	WriteBE32At(bytes, 20, 400000);
	WriteBE32At(bytes, 24, B_RGB32);
	WriteBE32At(bytes, 28, 0);   // does not even agree with the sizes
	ExpectRefusedCheaply(bytes);
}
