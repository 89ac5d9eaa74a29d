// Files that are not images, are cut short, or claim a picture far larger
// than the import limit: each is refused at once, with little memory used.
#include <functional>

#include <support/MallocIO.h>
#include <translation/ImportLimit.h>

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
std::vector<uint8> HugePNG(uint32 width, uint32 height, const char* fixture = "png/basn2c08.png")
{
	std::vector<uint8> bytes = ReadFile(Fixture(fixture));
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

// Where the pixels go: a bitmap stream builds a bitmap from the header, a
// plain memory stream takes the bytes as they come.
enum class Into { kBitmapStream, kMemoryStream };

struct Outcome {
	status_t status = B_ERROR;
	bool bitmap = false;
	size_t written = 0;
	long growthKiB = 0;
};

Outcome TranslateInto(const std::vector<uint8>& bytes, Into into)
{
	Outcome outcome;
	long before = PeakKiB();
	BMemoryIO source(bytes.data(), bytes.size());
	if (into == Into::kBitmapStream) {
		BBitmapStream stream;
		outcome.status = BTranslatorRoster::Default()->Translate(&source, nullptr, nullptr,
			&stream, B_TRANSLATOR_BITMAP);
		BBitmap* bitmap = nullptr;
		outcome.bitmap = stream.DetachBitmap(&bitmap) == B_OK;
		delete bitmap;
	} else {
		BMallocIO stream;
		outcome.status = BTranslatorRoster::Default()->Translate(&source, nullptr, nullptr,
			&stream, B_TRANSLATOR_BITMAP);
		outcome.written = stream.BufferLength();
	}
	outcome.growthKiB = PeakKiB() - before;
	return outcome;
}

// Refused into either kind of stream, at once: little memory, nothing left
// in the destination. With a status, refused with that one.
void ExpectRefusedCheaply(const std::vector<uint8>& bytes, status_t expected = B_OK)
{
	for (Into into : {Into::kBitmapStream, Into::kMemoryStream}) {
		SCOPED_TRACE(into == Into::kBitmapStream ? "into a bitmap stream" : "into a memory stream");
		Outcome outcome = TranslateInto(bytes, into);
		EXPECT_NE(outcome.status, B_OK);
		if (expected != B_OK) {
			EXPECT_EQ(outcome.status, expected);
		}
		EXPECT_FALSE(outcome.bitmap);
		EXPECT_EQ(outcome.written, 0u);
		EXPECT_LT(outcome.growthKiB, kMaxGrowthKiB);
	}
}

// A bitmap stream header of width x height B_RGB32 pixels, sound in itself.
std::vector<uint8> BitsHeaderOf(uint32 width, uint32 height)
{
	std::vector<uint8> bytes(32);
	WriteBE32At(bytes, 0, B_TRANSLATOR_BITMAP);
	float right = static_cast<float>(width) - 1;
	float bottom = static_cast<float>(height) - 1;
	uint32 word;
	memcpy(&word, &right, 4);
	WriteBE32At(bytes, 12, word);
	memcpy(&word, &bottom, 4);
	WriteBE32At(bytes, 16, word);
	WriteBE32At(bytes, 20, width * 4);
	WriteBE32At(bytes, 24, B_RGB32);
	WriteBE32At(bytes, 28, width * 4 * height);
	return bytes;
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
	ExpectRefusedCheaply(HugePNG(100000, 100000), B_IMAGE_TOO_LARGE);
	ExpectRefusedCheaply(HugePNG(1u << 14, (1u << 14) + 1), B_IMAGE_TOO_LARGE);
}

TEST(HostileInput, HugeBMPIsRefusedFromItsHeader)
{
	REQUIRE_FIXTURE(Fixture("bmp/rgb24.bmp"));
	ExpectRefusedCheaply(HugeBMP(100000, 100000), B_IMAGE_TOO_LARGE);
}

// JPEG sizes are 16-bit: 65,500 x 65,500 is as large as it can claim.
TEST(HostileInput, HugeJPEGIsRefusedFromItsHeader)
{
	REQUIRE_FIXTURE(Fixture("jpeg/testorig.jpg"));
	ExpectRefusedCheaply(HugeJPEG(65500, 65500), B_IMAGE_TOO_LARGE);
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
	ExpectRefusedCheaply(BitsHeaderOf(30000, 30000), B_IMAGE_TOO_LARGE);
	ExpectRefusedCheaply(BitsHeaderOf(1u << 14, (1u << 14) + 1), B_IMAGE_TOO_LARGE);
}

// 16384 x 16384 is exactly the import limit: such a header is taken, and only
// the missing rows refuse the file; one row or one column more is too large.
// Into a memory stream, so that nothing the image's size is allocated.
TEST(HostileInput, TheImportLimitIsExactlyTwoToTheTwentyEighthPixels)
{
	REQUIRE_FIXTURE(Fixture("png/basn2c08.png"));
	REQUIRE_FIXTURE(Fixture("png/basn0g08.png"));
	REQUIRE_FIXTURE(Fixture("bmp/rgb24.bmp"));
	REQUIRE_FIXTURE(Fixture("jpeg/testorig.jpg"));
	const uint32 side = 1u << 14;
	struct Case {
		const char* format;
		std::function<std::vector<uint8>(uint32, uint32)> make;
	};
	const Case cases[] = {
		// Grey: the truecolour reader inflates a whole image at once, which a
		// memory stream cannot take in place; libpng goes a row at a time.
		{"PNG", [](uint32 w, uint32 h) { return HugePNG(w, h, "png/basn0g08.png"); }},
		{"BMP", HugeBMP},
		{"JPEG", [](uint32 w, uint32 h) { return HugeJPEG(uint16(w), uint16(h)); }},
		{"bitmap stream", BitsHeaderOf},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.format);
		Outcome within = TranslateInto(c.make(side, side), Into::kMemoryStream);
		EXPECT_NE(within.status, B_OK);
		EXPECT_NE(within.status, B_IMAGE_TOO_LARGE) << within.status;
		EXPECT_LT(within.growthKiB, kMaxGrowthKiB);
		for (auto [width, height] : {std::pair(side, side + 1), std::pair(side + 1, side)}) {
			SCOPED_TRACE(testing::Message() << width << " x " << height);
			Outcome beyond = TranslateInto(c.make(width, height), Into::kMemoryStream);
			EXPECT_EQ(beyond.status, B_IMAGE_TOO_LARGE);
			EXPECT_LT(beyond.growthKiB, kMaxGrowthKiB);
			uint64 claimedWidth = 0, claimedHeight = 0;
			ASSERT_TRUE(get_refused_import_size(&claimedWidth, &claimedHeight));
			EXPECT_EQ(claimedWidth, width);
			EXPECT_EQ(claimedHeight, height);
		}
	}
}

// Headers read through gdk-pixbuf that claim more than the import limit:
// refused from the size the loader reports, before it reserves an image of
// that size (its reservation would show in the address space even untouched).
TEST(HostileInput, PixbufImagesBeyondTheLimitAreRefusedBeforeTheLoaderReserves)
{
	std::string ppm = "P6\n20000 20000\n255\n";
	ppm.resize(200, 'x');
	// A GIF screen and first frame of 20,000 x 20,000, without its pixels.
	const std::vector<uint8> gif = {'G', 'I', 'F', '8', '9', 'a', 0x20, 0x4e, 0x20, 0x4e, 0x80,
		0x00, 0x00, 0xff, 0x00, 0x00, 0x00, 0x00, 0x00, 0x2c, 0x00, 0x00, 0x00, 0x00, 0x20, 0x4e,
		0x20, 0x4e, 0x00, 0x02, 0x02, 0x84, 0x5f, 0x00, 0x3b};
	struct Case {
		const char* format;
		std::vector<uint8> bytes;
	};
	const Case cases[] = {
		{"PPM", std::vector<uint8>(ppm.begin(), ppm.end())},
		{"GIF", gif},
	};
	// 400 million pixels: a size the system lets a loader reserve.
	// The loaders themselves are loaded first, so that only the image counts.
	const char small[] = "P6\n1 1\n255\nxyz";
	auto loadLoaders = [&] {
		TranslateBytes(small, sizeof(small) - 1);
		TranslateBytes(gif.data(), 13);
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.format);
		status_t status = B_OK;
		long growth = ChildGrowthKiB("VmPeak:", loadLoaders, [&] {
			status = TranslateInto(c.bytes, Into::kMemoryStream).status;
			if (status != B_IMAGE_TOO_LARGE)
				_exit(1);
		});
		ASSERT_GE(growth, 0) << "the child was not refused for the size";
		EXPECT_LT(growth, kMaxGrowthKiB);
		EXPECT_EQ(TranslateInto(c.bytes, Into::kBitmapStream).status, B_IMAGE_TOO_LARGE);
	}
}

// A progressive JPEG is decoded from the coefficients of the whole image,
// three bytes a pixel at this sampling beside the bitmap's four: past the
// decoders' budget at 16000 x 16000, it is refused before the decode starts.
// The same frame as a baseline file is decoded a row at a time.
TEST(HostileInput, ProgressiveJPEGWhoseCoefficientsOutgrowTheBudgetIsRefused)
{
	REQUIRE_FIXTURE(Fixture("jpeg/testorig.jpg"));
	auto progressive = [](uint16 width, uint16 height) {
		std::vector<uint8> bytes = HugeJPEG(width, height);
		for (size_t i = 2; i + 1 < bytes.size(); i++) {
			if (bytes[i] == 0xff && bytes[i + 1] == 0xc0) {
				bytes[i + 1] = 0xc2;
				break;
			}
		}
		return bytes;
	};
	ExpectRefusedCheaply(progressive(16000, 16000), B_IMAGE_TOO_LARGE_TO_DECODE);
	Outcome baseline = TranslateInto(HugeJPEG(16000, 16000), Into::kMemoryStream);
	EXPECT_NE(baseline.status, B_OK);
	EXPECT_NE(baseline.status, B_IMAGE_TOO_LARGE_TO_DECODE);
	Outcome small = TranslateInto(progressive(2000, 2000), Into::kMemoryStream);
	EXPECT_NE(small.status, B_IMAGE_TOO_LARGE_TO_DECODE);
}

// SVG is drawn on surfaces of the image's size, more of them for a filter:
// a 16384 x 16384 picture with a Gaussian blur would take about seven times
// its gigabyte bitmap. Such a picture, and a plain one too large for the
// decoders' budget, is refused from its size before anything is drawn (a
// child's VmHWM shows it); a smaller one is drawn.
TEST(HostileInput, SVGBeyondTheDecodersBudgetIsRefusedBeforeItIsDrawn)
{
	auto svg = [](int side, bool blur) {
		std::string size = std::to_string(side);
		std::string text = "<svg xmlns='http://www.w3.org/2000/svg' width='" + size
			+ "' height='" + size + "'>";
		if (blur)
			text += "<filter id='b'><feGaussianBlur stdDeviation='9'/></filter>";
		text += "<rect width='100%' height='100%' fill='#c83214'"
			+ std::string(blur ? " filter='url(#b)'" : "") + "/></svg>\n";
		return std::vector<uint8>(text.begin(), text.end());
	};
	for (bool blur : {true, false}) {
		SCOPED_TRACE(blur ? "with a blur" : "plain");
		std::vector<uint8> bomb = svg(16384, blur);
		long growth = ChildGrowthKiB("VmHWM:", [] {}, [&] {
			if (TranslateInto(bomb, Into::kBitmapStream).status != B_IMAGE_TOO_LARGE_TO_DECODE)
				_exit(1);
		});
		ASSERT_GE(growth, 0) << "not refused as too large to decode";
		EXPECT_LT(growth, kMaxGrowthKiB);
	}
	std::vector<uint8> blurred = svg(512, true);
	Decoded decoded = TranslateBytes(blurred.data(), blurred.size());
	EXPECT_EQ(decoded.status, B_OK);
	std::vector<uint8> plain = svg(2048, false);
	decoded = TranslateBytes(plain.data(), plain.size());
	EXPECT_EQ(decoded.status, B_OK);
}

// A lossless WebP is decoded into an image of the decoder's own, four bytes a
// pixel, and then into the bitmap: a header claiming 16384 x 16384 is
// refused as too large to decode in memory before the decode starts.
TEST(HostileInput, LosslessWebPBeyondTheDecodersBudgetIsRefused)
{
	auto lossless = [](uint32 width, uint32 height) {
		std::vector<uint8> bytes = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'E', 'B', 'P', 'V', 'P',
			'8', 'L', 0, 0, 0, 0, 0x2f};
		// 14 bits of width - 1, 14 of height - 1, no alpha, version 0.
		uint32 bits = (width - 1) | ((height - 1) << 14);
		for (int i = 0; i < 4; i++)
			bytes.push_back(static_cast<uint8>(bits >> (8 * i)));
		bytes.resize(64, 0);
		WriteLE32At(bytes, 4, static_cast<uint32>(bytes.size() - 8));
		WriteLE32At(bytes, 16, static_cast<uint32>(bytes.size() - 20));
		return bytes;
	};
	ExpectRefusedCheaply(lossless(16384, 16384), B_IMAGE_TOO_LARGE_TO_DECODE);
	Outcome small = TranslateInto(lossless(512, 512), Into::kMemoryStream);
	EXPECT_NE(small.status, B_OK);
	EXPECT_NE(small.status, B_IMAGE_TOO_LARGE_TO_DECODE);
}
