// AVIF, HEIF and JPEG XL files cut short, damaged, or claiming more than the
// import limit (in pixels, or in what their decoder would hold beside the
// bitmap) are refused, the last from their headers, with little memory used.
#include "EncodedImages.h"

#include <cstring>

#include <translation/translators/AVIFTranslator.h>
#include <translation/translators/HEIFTranslator.h>
#include <translation/translators/JXLTranslator.h>

using namespace imagetest;
using encoded::Workshop;

namespace {

constexpr long kMaxGrowthKiB = 50 * 1024;

struct Made {
	const char* file;
	const char* make;
};

const Made kMade[] = {
	{"lossy.avif", "avifenc -s 10 -y 420 rgb.png lossy.avif"},
	{"alpha.avif", "avifenc -s 10 alpha.png alpha.avif"},
	{"lossy.heic", "heif-enc -q 80 rgb.png -o lossy.heic"},
	{"alpha.heic", "heif-enc -q 80 alpha.png -o alpha.heic"},
	{"lossy.jxl", "cjxl rgb.png lossy.jxl -d 1"},
	{"lossless.jxl", "cjxl alpha.png lossless.jxl -d 0"},
};

class Refusal : public testing::TestWithParam<size_t> {
protected:
	static void SetUpTestSuite()
	{
		sWorkshop = new Workshop;
		sDrawn = sWorkshop->DrawSources();
	}
	static void TearDownTestSuite()
	{
		delete sWorkshop;
		sWorkshop = nullptr;
	}

	std::vector<uint8> Make() const
	{
		const Made& made = kMade[GetParam()];
		EXPECT_TRUE(sDrawn);
		EXPECT_TRUE(sWorkshop->Shell(made.make)) << made.make;
		return ReadFile(*sWorkshop / made.file);
	}

	static Workshop* sWorkshop;
	static bool sDrawn;
};

Workshop* Refusal::sWorkshop = nullptr;
bool Refusal::sDrawn = false;

size_t Find(const std::vector<uint8>& bytes, const char* tag, size_t from = 0)
{
	for (size_t i = from; i + 4 <= bytes.size(); i++) {
		if (std::memcmp(bytes.data() + i, tag, 4) == 0)
			return i;
	}
	return bytes.size();
}

TEST_P(Refusal, TheWholeFileIsTaken)
{
	std::vector<uint8> bytes = Make();
	Decoded decoded = TranslateBytes(bytes.data(), bytes.size());
	EXPECT_EQ(decoded.status, B_OK);
}

TEST_P(Refusal, AFileCutShortIsRefused)
{
	std::vector<uint8> bytes = Make();
	ASSERT_GT(bytes.size(), 64u);
	for (size_t cut : {size_t(40), bytes.size() / 4, bytes.size() / 2, bytes.size() * 3 / 4,
			bytes.size() - 16, bytes.size() - 1}) {
		SCOPED_TRACE("cut to " + std::to_string(cut) + " of " + std::to_string(bytes.size()));
		Decoded decoded = TranslateBytes(bytes.data(), cut);
		EXPECT_NE(decoded.status, B_OK);
		EXPECT_EQ(decoded.bitmap, nullptr);
	}
}

// The coded picture damaged where its decoder reads first: the start of the
// media data of a HEIF file, past the signature and headers of JPEG XL.
TEST_P(Refusal, ADamagedFileIsRefused)
{
	std::vector<uint8> bytes = Make();
	size_t at = Find(bytes, "mdat");
	if (at == bytes.size())
		at = bytes.size() / 3;
	else
		at += 8;
	ASSERT_LT(at + 24, bytes.size());
	for (size_t i = at; i < at + 24; i++)
		bytes[i] ^= 0xa5;
	Decoded decoded = TranslateBytes(bytes.data(), bytes.size());
	EXPECT_NE(decoded.status, B_OK);
	EXPECT_EQ(decoded.bitmap, nullptr);
}

INSTANTIATE_TEST_SUITE_P(ModernFormats, Refusal, testing::Range(size_t(0), std::size(kMade)),
	[](const testing::TestParamInfo<size_t>& info) {
		std::string name = kMade[info.param].file;
		for (char& c : name) {
			if (c == '.')
				c = '_';
		}
		return name;
	});

void WriteBE32(std::vector<uint8>& bytes, size_t at, uint32 value)
{
	for (int i = 0; i < 4; i++)
		bytes[at + i] = static_cast<uint8>(value >> (24 - 8 * i));
}

// Every 'ispe' box (the image's, its alpha's, a grid's) claiming this size.
std::vector<uint8> Claiming(std::vector<uint8> bytes, uint32 width, uint32 height)
{
	for (size_t at = Find(bytes, "ispe"); at + 16 <= bytes.size();
			at = Find(bytes, "ispe", at + 4)) {
		WriteBE32(bytes, at + 8, width);
		WriteBE32(bytes, at + 12, height);
	}
	return bytes;
}

// A JPEG XL codestream whose size header claims side x side pixels, its
// image metadata all defaults, and nothing more that a decoder needs.
std::vector<uint8> JXLClaiming(uint32 side)
{
	std::vector<uint8> bytes = {0xff, 0x0a};
	uint64 bits = 0;
	int count = 0;
	auto put = [&](uint64 value, int width) {
		bits |= value << count;
		count += width;
	};
	put(0, 1);                 // not a multiple of eight
	put(2, 2);                 // the height in 18 bits
	put(side - 1, 18);
	put(1, 3);                 // as wide as high
	put(1, 1);                 // all metadata defaults
	for (int i = 0; i < 8; i++)
		bytes.push_back(static_cast<uint8>(bits >> (8 * i)));
	bytes.resize(bytes.size() + 64, 0);
	return bytes;
}

status_t TranslateWith(const platform::detail::Translator& translator,
	const std::vector<uint8>& bytes)
{
	BMemoryIO source(bytes.data(), bytes.size());
	BBitmapStream stream;
	return translator.Translate(&source, &stream);
}

class HugeClaim : public Refusal {};

// 15000 x 15000 is within the limit in pixels (2^28) but not with what the
// decoders hold beside the bitmap; 40000 x 40000 is beyond it in pixels.
TEST_P(HugeClaim, IsRefusedFromTheHeaderWithLittleMemory)
{
	std::string file = kMade[GetParam()].file;
	std::vector<uint8> made = Make();
	for (uint32 side : {15000u, 40000u}) {
		SCOPED_TRACE(std::to_string(side));
		std::vector<uint8> bytes;
		status_t status = B_OK;
		long before = PeakKiB();
		if (file.ends_with(".avif")) {
			bytes = Claiming(made, side, side);
			status = TranslateWith(platform::detail::AVIFTranslator(), bytes);
		} else if (file.ends_with(".heic")) {
			bytes = Claiming(made, side, side);
			status = TranslateWith(platform::detail::HEIFTranslator(), bytes);
		} else {
			bytes = JXLClaiming(side);
			status = TranslateWith(platform::detail::JXLTranslator(), bytes);
		}
		// Past 2^28 pixels libavif and libheif refuse the header themselves.
		if (side == 15000u || file.ends_with(".jxl"))
			EXPECT_EQ(status, B_IMAGE_TOO_LARGE);
		else
			EXPECT_NE(status, B_OK);
		Decoded decoded = TranslateBytes(bytes.data(), bytes.size());
		EXPECT_NE(decoded.status, B_OK);
		EXPECT_EQ(decoded.bitmap, nullptr);
		EXPECT_LT(PeakKiB() - before, kMaxGrowthKiB);
	}
}

INSTANTIATE_TEST_SUITE_P(ModernFormats, HugeClaim, testing::Values(size_t(0), size_t(1),
	size_t(2), size_t(3), size_t(4)),
	[](const testing::TestParamInfo<size_t>& info) {
		std::string name = kMade[info.param].file;
		for (char& c : name) {
			if (c == '.')
				c = '_';
		}
		return name;
	});

// A grid whose own description claims 26725 x 26989 pixels while its 'ispe'
// box says 128 x 128: libheif, which reads any HEIF file, sized its canvas
// by the grid. The fuzzer found it; it is refused before anything that size.
TEST(ModernFormats, AGridLargerThanItsHeaderIsRefusedWithLittleMemory)
{
	Workshop workshop;
	ASSERT_TRUE(workshop.DrawSources());
	ASSERT_TRUE(workshop.Shell("avifenc -s 10 --grid 2x2 big.png grid.avif"));
	std::vector<uint8> bytes = ReadFile(workshop / "grid.avif");
	// The grid's description leads the media data: version, flags, the rows
	// and columns less one, then 16-bit width and height.
	size_t at = Find(bytes, "mdat") + 4;
	ASSERT_LT(at + 8, bytes.size());
	ASSERT_EQ((std::vector<uint8>(bytes.begin() + at, bytes.begin() + at + 8)),
		(std::vector<uint8>{0, 0, 1, 1, 0, 128, 0, 128}));
	const uint8 huge[4] = {0x68, 0x65, 0x69, 0x6d};
	std::memcpy(bytes.data() + at + 4, huge, sizeof(huge));

	long before = PeakKiB();
	Decoded decoded = TranslateBytes(bytes.data(), bytes.size());
	EXPECT_NE(decoded.status, B_OK);
	EXPECT_EQ(decoded.bitmap, nullptr);
	EXPECT_NE(TranslateWith(platform::detail::HEIFTranslator(), bytes), B_OK);
	EXPECT_LT(PeakKiB() - before, kMaxGrowthKiB);
}

// Known by what they hold: each format's code and type whatever the name.
TEST(ModernFormats, TheRosterKnowsEachByItsContent)
{
	Workshop workshop;
	ASSERT_TRUE(workshop.DrawSources());
	ASSERT_TRUE(workshop.Shell("avifenc -s 10 rgb.png a.png && heif-enc rgb.png -o h.png"
		" && cjxl rgb.png j.png -d 1"));
	const struct {
		const char* file;
		uint32 type;
		const char* mime;
	} expected[] = {
		{"a.png", B_AVIF_FORMAT, "image/avif"},
		{"h.png", B_HEIF_FORMAT, "image/heif"},
		{"j.png", B_JXL_FORMAT, "image/jxl"},
	};
	for (const auto& e : expected) {
		SCOPED_TRACE(e.file);
		std::vector<uint8> bytes = ReadFile(workshop / e.file);
		BMemoryIO source(bytes.data(), bytes.size());
		translator_info info{};
		ASSERT_EQ(BTranslatorRoster::Default()->Identify(&source, nullptr, &info), B_OK);
		EXPECT_EQ(info.type, e.type);
		EXPECT_STREQ(info.MIME, e.mime);
		EXPECT_EQ(TranslateBytes(bytes.data(), bytes.size()).status, B_OK);
	}
}

}  // namespace
