// BMP Suite: every good file decodes to the picture the suite says it holds,
// every bad one is refused, and files changed here into questionable ones are
// decoded as their headers say or refused.
#include <dirent.h>

#include <algorithm>
#include <functional>
#include <set>

#include "ImageTestSupport.h"

using namespace imagetest;

namespace {

// Most good files are other encodings of a few pictures; the suite renders
// each picture once. kMagick: no rendering of that picture; ImageMagick's
// decode stands in. kRefused: a bad file.
constexpr const char* kMagick = "";
constexpr const char* kRefused = nullptr;

struct SuiteFile {
	const char* file;
	const char* expected;   // a PNG in bmp-expected, kMagick or kRefused
};

const SuiteFile kSuite[] = {
	{"pal1.bmp", "pal1.png"},
	{"pal1bg.bmp", "pal1bg.png"},
	{"pal1wb.bmp", "pal1.png"},          // palette white first, bits inverted
	{"pal4.bmp", "pal4.png"},
	{"pal4gs.bmp", "pal4gs.png"},
	{"pal4rle.bmp", "pal4.png"},
	{"pal8-0.bmp", "pal8.png"},          // palette size 0: all 256 entries
	{"pal8.bmp", "pal8.png"},
	{"pal8gs.bmp", "pal8gs.png"},
	{"pal8nonsquare.bmp", kMagick},
	{"pal8os2.bmp", "pal8.png"},         // OS/2 header, three-byte palette
	{"pal8rle.bmp", "pal8.png"},
	{"pal8topdown.bmp", "pal8.png"},
	{"pal8v4.bmp", "pal8.png"},
	{"pal8v5.bmp", "pal8.png"},
	{"pal8w124.bmp", "pal8w124.png"},
	{"pal8w125.bmp", "pal8w125.png"},
	{"pal8w126.bmp", "pal8w126.png"},
	{"rgb16-565.bmp", "rgb16-565.png"},
	{"rgb16-565pal.bmp", "rgb16-565.png"},   // a palette, then a gap, then the pixels
	{"rgb16.bmp", "rgb16.png"},
	{"rgb16bfdef.bmp", "rgb16.png"},
	{"rgb24.bmp", "rgb24.png"},
	{"rgb24pal.bmp", "rgb24.png"},
	{"rgb32.bmp", "rgb24.png"},
	{"rgb32bf.bmp", "rgb24.png"},        // channel masks in an unusual order
	{"rgb32bfdef.bmp", "rgb24.png"},
	{"bad-badbitcount.bmp", kRefused},
	{"bad-badrle.bmp", kRefused},        // runs past the ends of rows and of the image
	{"bad-badwidth.bmp", kRefused},
	{"bad-reallybig.bmp", kRefused},
	{"bad-shortfile.bmp", kRefused},
};

std::vector<std::string> BMPFilesIn(const std::string& folder)
{
	std::vector<std::string> names;
	DIR* dir = opendir(folder.c_str());
	if (dir == nullptr)
		return names;
	while (dirent* entry = readdir(dir)) {
		std::string name = entry->d_name;
		if (name.size() > 4 && name.compare(name.size() - 4, 4, ".bmp") == 0)
			names.push_back(name);
	}
	closedir(dir);
	std::sort(names.begin(), names.end());
	return names;
}

void ExpectRefused(const std::vector<uint8>& bytes)
{
	Decoded decoded = TranslateBytes(bytes.data(), bytes.size());
	EXPECT_NE(decoded.status, B_OK);
	EXPECT_EQ(decoded.bitmap, nullptr);
}

void ExpectPicture(const std::vector<uint8>& bytes, const std::string& expectedPNG, int tolerance)
{
	Decoded decoded = TranslateBytes(bytes.data(), bytes.size());
	ASSERT_EQ(decoded.status, B_OK);
	ASSERT_NE(decoded.bitmap, nullptr);
	Decoded expected = TranslateFile(Fixture("bmp-expected/" + expectedPNG));
	ASSERT_EQ(expected.status, B_OK) << expectedPNG;
	ASSERT_EQ(decoded.bitmap->Bounds(), expected.bitmap->Bounds());
	// None of these pictures is transparent.
	EXPECT_EQ(decoded.bitmap->ColorSpace(), B_RGB32);
	EXPECT_LE(MaxDifference(RGBA(*decoded.bitmap), RGBA(*expected.bitmap)), tolerance);
}

void WriteLE32(std::vector<uint8>& bytes, size_t at, uint32 value)
{
	for (int i = 0; i < 4; i++)
		bytes[at + i] = static_cast<uint8>(value >> (8 * i));
}

uint32 LE32(const std::vector<uint8>& bytes, size_t at)
{
	return uint32(bytes[at]) | (uint32(bytes[at + 1]) << 8) | (uint32(bytes[at + 2]) << 16)
		| (uint32(bytes[at + 3]) << 24);
}

// Makes a bottom-up file top-down: the height turns negative and the rows
// are stored in the other order.
void FlipRows(std::vector<uint8>& bytes, size_t rowBytes, size_t rows)
{
	int32 height = static_cast<int32>(LE32(bytes, 22));
	WriteLE32(bytes, 22, static_cast<uint32>(-height));
	auto pixels = bytes.begin() + LE32(bytes, 10);
	for (size_t top = 0, bottom = rows - 1; top < bottom; top++, bottom--)
		std::swap_ranges(pixels + top * rowBytes, pixels + (top + 1) * rowBytes,
			pixels + bottom * rowBytes);
}

}  // namespace

TEST(BMPSuite, EveryFileDecodesToItsPictureOrIsRefused)
{
	std::string folder = Fixture("bmp");
	REQUIRE_FIXTURE(folder);
	std::set<std::string> listed;
	for (const SuiteFile& entry : kSuite)
		listed.insert(entry.file);
	// A file added to the suite needs its expectation here.
	for (const std::string& file : BMPFilesIn(folder))
		EXPECT_TRUE(listed.count(file) == 1) << "no expectation for " << file;

	for (const SuiteFile& entry : kSuite) {
		SCOPED_TRACE(entry.file);
		std::string path = folder + "/" + entry.file;
		REQUIRE_FIXTURE(path);
		std::vector<uint8> bytes = ReadFile(path);
		if (entry.expected == kRefused) {
			ExpectRefused(bytes);
			continue;
		}
		if (std::string(entry.expected) != kMagick) {
			// Five- and six-bit channels widen to eight bits by rounding in
			// the suite's rendering, by copying bits in SDL: one apart at most.
			int tolerance = std::string(entry.file).rfind("rgb16", 0) == 0 ? 1 : 0;
			ExpectPicture(bytes, entry.expected, tolerance);
			continue;
		}
		Decoded decoded = TranslateBytes(bytes.data(), bytes.size());
		ASSERT_EQ(decoded.status, B_OK);
		std::vector<int> pixels = RGBA(*decoded.bitmap);
		std::vector<int> reference = MagickRGBA(path, pixels.size());
		ASSERT_FALSE(reference.empty()) << "ImageMagick gave no picture of this size";
		EXPECT_EQ(pixels, reference);
	}
}

// Good files changed into damaged or questionable ones.
TEST(BMPSuite, ChangedFilesAreDecodedAsTheirHeadersSayOrRefused)
{
	struct Change {
		const char* what;
		const char* file;
		const char* expected;   // a PNG in bmp-expected, or kRefused
		std::function<void(std::vector<uint8>&)> change;
	};
	const Change changes[] = {
		{"run-length data cut in the middle", "pal8rle.bmp", kRefused,
			[](std::vector<uint8>& b) { b.resize(LE32(b, 10) + (b.size() - LE32(b, 10)) / 2); }},
		{"run-length data without its end marker", "pal4rle.bmp", kRefused,
			[](std::vector<uint8>& b) { b.resize(b.size() - 2); }},
		{"a jump over pixels it leaves undefined", "pal8rle.bmp", kRefused,
			[](std::vector<uint8>& b) {
				size_t at = LE32(b, 10);
				b.insert(b.begin() + at, {0x00, 0x02, 0x05, 0x01});
			}},
		{"run-length data stored top row first", "pal8rle.bmp", kRefused,
			[](std::vector<uint8>& b) { WriteLE32(b, 22, 0u - LE32(b, 22)); }},
		{"a pixel whose index is past the palette", "pal8.bmp", kRefused,
			[](std::vector<uint8>& b) { b[LE32(b, 10) + 5] = 0xff; }},
		{"more palette entries than the depth allows", "pal4.bmp", kRefused,
			[](std::vector<uint8>& b) { WriteLE32(b, 46, 17); }},
		{"pixels said to start past the end of the file", "rgb24.bmp", kRefused,
			[](std::vector<uint8>& b) { WriteLE32(b, 10, static_cast<uint32>(b.size()) + 10); }},
		{"a palette reaching into the pixels", "pal8.bmp", kRefused,
			[](std::vector<uint8>& b) { WriteLE32(b, 10, 54 + 100); }},
		// Its 256-entry colour table runs to byte 1078: pixels said to
		// start within it would decode colours as pixels.
		{"a 24-bit file whose pixels start inside its colour table", "rgb24pal.bmp", kRefused,
			[](std::vector<uint8>& b) { WriteLE32(b, 10, 54 + 4 * 100); }},
		{"an end-of-image marker before the last row", "pal8rle.bmp", kRefused,
			[](std::vector<uint8>& b) {
				size_t at = LE32(b, 10);
				b.insert(b.begin() + at, {0x7f, 0x00, 0x00, 0x00, 0x00, 0x01});
			}},
		{"bit fields stored top row first", "rgb32bf.bmp", "rgb24.png",
			[](std::vector<uint8>& b) { FlipRows(b, 127 * 4, 64); }},
		{"five-six-five bit fields stored top row first", "rgb16-565.bmp", "rgb16-565.png",
			[](std::vector<uint8>& b) { FlipRows(b, 127 * 2 + 2, 64); }},
		{"two planes", "rgb24.bmp", kRefused,
			[](std::vector<uint8>& b) { b[26] = 2; }},
		{"overlapping channel masks", "rgb32bf.bmp", kRefused,
			[](std::vector<uint8>& b) { WriteLE32(b, 58, 0x00ffff00); }},
		{"overlapping channel masks in a common layout", "rgb16-565.bmp", kRefused,
			[](std::vector<uint8>& b) { WriteLE32(b, 58, 0x0fe0); }},
		{"a channel mask in two pieces", "rgb16-565.bmp", kRefused,
			[](std::vector<uint8>& b) { WriteLE32(b, 62, 0x0015); }},
		{"channel masks that give no colour", "rgb16-565.bmp", kRefused,
			[](std::vector<uint8>& b) {
				for (size_t at : {54, 58, 62})
					WriteLE32(b, at, 0);
			}},
		{"an unknown compression", "rgb24.bmp", kRefused,
			[](std::vector<uint8>& b) { WriteLE32(b, 30, 9); }},
		// The fourth byte of a plain 32-bit pixel is unused: whatever it
		// holds, the picture stays opaque.
		{"a plain 32-bit file with bytes in its unused fourth byte", "rgb32.bmp", "rgb24.png",
			[](std::vector<uint8>& b) {
				for (size_t at = LE32(b, 10) + 3; at < b.size(); at += 4)
					b[at] = static_cast<uint8>(at * 7);
			}},
	};
	for (const Change& change : changes) {
		SCOPED_TRACE(change.what);
		std::string path = Fixture(std::string("bmp/") + change.file);
		REQUIRE_FIXTURE(path);
		std::vector<uint8> bytes = ReadFile(path);
		std::vector<uint8> changed = bytes;
		change.change(changed);
		ASSERT_NE(changed, bytes);
		if (change.expected == kRefused)
			ExpectRefused(changed);
		else
			ExpectPicture(changed, change.expected, 0);
	}
}

// A read call per pixel or per row costs far more than the decode (a
// 16384 x 16384 one-bit file read a byte a call took half a minute): the
// pixels of every depth and encoding are read in blocks, so that a picture
// of 64 rows takes a handful of calls, headers and palette included.
TEST(BMPSuite, PixelsAreReadInBlocksAtEveryDepth)
{
	class CountingIO : public BMemoryIO {
	public:
		using BMemoryIO::BMemoryIO;
		ssize_t ReadAt(off_t position, void* buffer, size_t size) override
		{
			fReads++;
			return BMemoryIO::ReadAt(position, buffer, size);
		}
		int fReads = 0;
	};
	for (const char* name : {"pal1.bmp", "pal4.bmp", "pal4rle.bmp", "pal8.bmp", "pal8rle.bmp",
			"pal8os2.bmp", "pal8topdown.bmp", "rgb16.bmp", "rgb16-565.bmp", "rgb24.bmp",
			"rgb32.bmp", "rgb32bf.bmp"}) {
		SCOPED_TRACE(name);
		std::string path = Fixture(std::string("bmp/") + name);
		REQUIRE_FIXTURE(path);
		std::vector<uint8> bytes = ReadFile(path);
		CountingIO source(bytes.data(), bytes.size());
		BBitmapStream stream;
		ASSERT_EQ(BTranslatorRoster::Default()->Translate(&source, nullptr, nullptr, &stream,
			B_TRANSLATOR_BITMAP), B_OK);
		BBitmap* bitmap = nullptr;
		ASSERT_EQ(stream.DetachBitmap(&bitmap), B_OK);
		std::unique_ptr<BBitmap> owned(bitmap);
		EXPECT_EQ(HeightOf(*owned), 64);
		EXPECT_LE(source.fReads, 8);
	}
}
