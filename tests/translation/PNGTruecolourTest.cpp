// The PNG translator reads 8-bit RGB files without libpng; every such file
// must come out exactly as libpng gives it, and every file the reader does
// not take as libpng would must be left to libpng untouched.
#include <libdeflate.h>
#include <png.h>

#include <csetjmp>
#include <cstring>
#include <random>
#include <set>
#include <dirent.h>

#include <translation/detail/BitmapSink.h>
#include <translation/translators/PNGTruecolourReader.h>

#include "ImageTestSupport.h"

using namespace imagetest;

namespace {

struct Reading {
	const std::vector<uint8>* file;
	size_t at;
};

void ReadBytes(png_structp png, png_bytep data, png_size_t length)
{
	auto* reading = static_cast<Reading*>(png_get_io_ptr(png));
	if (length > reading->file->size() - reading->at)
		png_error(png, "short");
	std::memcpy(data, reading->file->data() + reading->at, length);
	reading->at += length;
}

void Append(png_structp png, png_bytep data, png_size_t length)
{
	auto* out = static_cast<std::vector<uint8>*>(png_get_io_ptr(png));
	out->insert(out->end(), data, data + length);
}

// libpng's blue, green, red, opaque alpha for an 8-bit RGB file, read on to
// IEND; empty when libpng refuses the file.
std::vector<uint8> LibpngPixels(const std::vector<uint8>& file)
{
	std::vector<uint8> pixels;
	png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
	png_infop info = png_create_info_struct(png);
	Reading reading{&file, 0};
	if (setjmp(png_jmpbuf(png)) != 0) {
		png_destroy_read_struct(&png, &info, nullptr);
		return {};
	}
	png_set_read_fn(png, &reading, ReadBytes);
	png_read_info(png, info);
	png_set_filler(png, 0xff, PNG_FILLER_AFTER);
	png_set_bgr(png);
	png_read_update_info(png, info);
	const uint32 width = png_get_image_width(png, info);
	const uint32 height = png_get_image_height(png, info);
	std::vector<uint8> rows(static_cast<size_t>(width) * height * 4);
	for (uint32 y = 0; y < height; y++)
		png_read_row(png, rows.data() + static_cast<size_t>(y) * width * 4, nullptr);
	png_read_end(png, nullptr);
	png_destroy_read_struct(&png, &info, nullptr);
	pixels.swap(rows);
	return pixels;
}

struct Direct {
	bool taken = false;
	status_t status = B_ERROR;
	std::vector<uint8> pixels;
};

// The reader alone, into a bitmap stream as the translator gives it.
Direct ReadDirectly(const std::vector<uint8>& file)
{
	Direct result;
	BMemoryIO source(file.data(), file.size());
	BBitmapStream stream;
	platform::detail::BitmapSink sink(&stream);
	result.taken = platform::detail::ReadTruecolourPNG(&source, sink, &result.status);
	BBitmap* bitmap = nullptr;
	if (result.taken && result.status == B_OK && stream.DetachBitmap(&bitmap) == B_OK) {
		std::unique_ptr<BBitmap> owned(bitmap);
		const uint8* bits = static_cast<const uint8*>(bitmap->Bits());
		result.pixels.assign(bits, bits + bitmap->BitsSize());
	}
	if (!result.taken) {
		EXPECT_EQ(source.Position(), 0) << "a file left to libpng is read from its start";
	}
	return result;
}

// Rows drawn from a few random rows in a random order: any sample values
// next to any others, yet repetitive enough that deflate shrinks them.
std::vector<uint8> RandomSamples(std::mt19937& random, uint32 width, uint32 height,
	size_t distinctRows = 4)
{
	const size_t rowBytes = static_cast<size_t>(width) * 3;
	std::vector<std::vector<uint8>> pool(distinctRows, std::vector<uint8>(rowBytes));
	for (auto& row : pool)
		for (uint8& sample : row)
			sample = static_cast<uint8>(random());
	std::vector<uint8> samples;
	for (uint32 y = 0; y < height; y++) {
		const auto& row = pool[random() % pool.size()];
		samples.insert(samples.end(), row.begin(), row.end());
	}
	return samples;
}

std::vector<uint8> EncodeRGB(const std::vector<uint8>& samples, uint32 width, uint32 height,
	int filters)
{
	std::vector<uint8> out;
	png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
	png_infop info = png_create_info_struct(png);
	if (setjmp(png_jmpbuf(png)) != 0) {
		png_destroy_write_struct(&png, &info);
		return {};
	}
	png_set_write_fn(png, &out, Append, nullptr);
	png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
		PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
	png_set_filter(png, PNG_FILTER_TYPE_BASE, filters);
	png_write_info(png, info);
	for (uint32 y = 0; y < height; y++)
		png_write_row(png, const_cast<png_bytep>(samples.data() + static_cast<size_t>(y) * width * 3));
	png_write_end(png, info);
	png_destroy_write_struct(&png, &info);
	return out;
}

// Writes a chunk's checksum again after its bytes were changed.
void Reseal(std::vector<uint8>& file, size_t chunk)
{
	const uint32 length = uint32(file[chunk]) << 24 | uint32(file[chunk + 1]) << 16
		| uint32(file[chunk + 2]) << 8 | file[chunk + 3];
	const uint32 crc = libdeflate_crc32(0, file.data() + chunk + 4, length + 4);
	for (int i = 0; i < 4; i++)
		file[chunk + 8 + length + i] = static_cast<uint8>(crc >> (24 - 8 * i));
}

// Where the first chunk of a type begins.
size_t FindChunk(const std::vector<uint8>& file, const char* type)
{
	for (size_t at = 8; at + 8 <= file.size();) {
		const uint32 length = uint32(file[at]) << 24 | uint32(file[at + 1]) << 16
			| uint32(file[at + 2]) << 8 | file[at + 3];
		if (std::memcmp(file.data() + at + 4, type, 4) == 0)
			return at;
		at += 12 + static_cast<size_t>(length);
	}
	return std::string::npos;
}

}  // namespace

// Every PngSuite file: the ones the reader takes give libpng's pixels (the
// filter types, every compression level, gamma and other ancillary chunks
// left alone); the corrupt ones it takes are refused, the rest go to libpng.
TEST(PNGTruecolour, PngSuiteFilesItTakesMatchLibpng)
{
	const std::string folder = Fixture("png");
	REQUIRE_FIXTURE(folder + "/basn2c08.png");
	// The 8-bit RGB files without tRNS: filter types, compression levels,
	// gamma, chromaticities, pixel sizes, significant bits, text.
	const std::set<std::string> taken = {"basn2c08.png", "ccwn2c08.png", "cdfn2c08.png",
		"cdhn2c08.png", "cdsn2c08.png", "cdun2c08.png", "cs5n2c08.png", "cs8n2c08.png", "exif2c08.png",
		"f00n2c08.png", "f01n2c08.png", "f02n2c08.png", "f03n2c08.png", "f04n2c08.png",
		"g03n2c08.png", "g04n2c08.png", "g05n2c08.png", "g07n2c08.png", "g10n2c08.png",
		"g25n2c08.png", "tp0n2c08.png", "z00n2c08.png", "z03n2c08.png", "z06n2c08.png",
		"z09n2c08.png"};
	for (const std::string& name : taken)
		REQUIRE_FIXTURE(folder + "/" + name);
	DIR* dir = opendir(folder.c_str());
	ASSERT_NE(dir, nullptr) << folder;
	while (dirent* entry = readdir(dir)) {
		const std::string name = entry->d_name;
		if (name.size() < 4 || name.compare(name.size() - 4, 4, ".png") != 0)
			continue;
		std::vector<uint8> file = ReadFile(folder + "/" + name);
		Direct direct = ReadDirectly(file);
		EXPECT_EQ(direct.taken, taken.count(name) == 1) << name;
		if (!direct.taken)
			continue;
		EXPECT_EQ(direct.status, B_OK) << name;
		EXPECT_TRUE(direct.pixels == LibpngPixels(file)) << name;
	}
	closedir(dir);
}

TEST(PNGTruecolour, RandomImagesOfEveryWidthAndFilterMatchLibpng)
{
	std::mt19937 random(14);
	const int filters[] = {PNG_FILTER_NONE, PNG_FILTER_SUB, PNG_FILTER_UP, PNG_FILTER_AVG,
		PNG_FILTER_PAETH, PNG_ALL_FILTERS};
	for (int filter : filters) {
		for (uint32 width = 1; width <= 33; width++) {
			const uint32 height = 1 + width % 7 * 3;
			std::vector<uint8> file = EncodeRGB(RandomSamples(random, width, height), width, height, filter);
			ASSERT_FALSE(file.empty());
			Direct direct = ReadDirectly(file);
			ASSERT_TRUE(direct.taken) << width << " wide, filters " << filter;
			EXPECT_EQ(direct.status, B_OK) << width << " wide, filters " << filter;
			EXPECT_TRUE(direct.pixels == LibpngPixels(file)) << width << " wide, filters " << filter;

			Decoded translated = TranslateBytes(file.data(), file.size());
			ASSERT_EQ(translated.status, B_OK);
			const uint8* bits = static_cast<const uint8*>(translated.bitmap->Bits());
			EXPECT_TRUE(std::vector<uint8>(bits, bits + translated.bitmap->BitsSize()) == direct.pixels);
		}
	}
}

// A large image is inflated inside the bitmap's own memory.
TEST(PNGTruecolour, LargeImageMatchesLibpng)
{
	std::mt19937 random(4096);
	const uint32 width = 1021, height = 700;
	std::vector<uint8> file = EncodeRGB(RandomSamples(random, width, height, 3), width, height,
		PNG_ALL_FILTERS);
	ASSERT_GT(file.size(), 256u * 1024) << "bigger than a block of its own may be: " << file.size();
	Direct direct = ReadDirectly(file);
	ASSERT_TRUE(direct.taken);
	EXPECT_EQ(direct.status, B_OK);
	EXPECT_TRUE(direct.pixels == LibpngPixels(file));
}

// Damage that passes the chunk walk shows in the image data: a bad filter
// type, rows short or long, a bad Adler-32, data after the stream, an IDAT
// checksum, with its data or alone. The reader refuses each, through the translator too. (libpng
// only warns about a bad Adler-32 or data after the stream once it has its
// rows; a file whose stream fails its own checksum is not taken here.)
TEST(PNGTruecolour, DamagedImageDataIsRefused)
{
	REQUIRE_FIXTURE(Fixture("png/basn2c08.png"));
	const std::vector<uint8> whole = ReadFile(Fixture("png/basn2c08.png"));
	std::mt19937 random(7);
	const std::vector<uint8> stored = EncodeRGB(RandomSamples(random, 8, 4), 8, 4, PNG_FILTER_NONE);

	// A zlib stream of stored blocks holding the given rows, in one IDAT.
	auto withRows = [&](std::vector<uint8> rows, bool badAdler, bool trailing) {
		std::vector<uint8> zlib = {0x78, 0x01, 0x01, uint8(rows.size()), uint8(rows.size() >> 8),
			uint8(~rows.size()), uint8(~rows.size() >> 8)};
		zlib.insert(zlib.end(), rows.begin(), rows.end());
		const uint32 adler = libdeflate_adler32(1, rows.data(), rows.size()) + (badAdler ? 1 : 0);
		for (int i = 0; i < 4; i++)
			zlib.push_back(uint8(adler >> (24 - 8 * i)));
		if (trailing)
			zlib.push_back(0);
		std::vector<uint8> file(stored.begin(), stored.begin() + FindChunk(stored, "IDAT"));
		std::vector<uint8> chunk = {uint8(zlib.size() >> 24), uint8(zlib.size() >> 16),
			uint8(zlib.size() >> 8), uint8(zlib.size()), 'I', 'D', 'A', 'T'};
		chunk.insert(chunk.end(), zlib.begin(), zlib.end());
		chunk.insert(chunk.end(), 4, 0);
		const size_t at = file.size();
		file.insert(file.end(), chunk.begin(), chunk.end());
		Reseal(file, at);
		const size_t end = FindChunk(stored, "IEND");
		file.insert(file.end(), stored.begin() + end, stored.end());
		return file;
	};
	const std::vector<uint8> rows(4 * (1 + 8 * 3), 0);
	std::vector<uint8> badFilter = rows;
	badFilter[1 + 8 * 3] = 5;

	struct Case {
		const char* what;
		std::vector<uint8> file;
	};
	std::vector<uint8> idatChecksum = whole;
	idatChecksum[FindChunk(whole, "IDAT") + 10] ^= 1;
	// The data sound, only the checksum stored after it wrong.
	std::vector<uint8> idatChecksumAlone = whole;
	const size_t idat = FindChunk(whole, "IDAT");
	const size_t idatLength = (size_t(whole[idat]) << 24) | (size_t(whole[idat + 1]) << 16)
		| (size_t(whole[idat + 2]) << 8) | whole[idat + 3];
	idatChecksumAlone[idat + 8 + idatLength] ^= 1;
	const Case cases[] = {
		{"bad filter type", withRows(badFilter, false, false)},
		{"a row short", withRows(std::vector<uint8>(rows.begin(), rows.end() - 1), false, false)},
		{"a byte long", withRows([&] { auto r = rows; r.push_back(0); return r; }(), false, false)},
		{"bad Adler-32", withRows(rows, true, false)},
		{"data after the stream", withRows(rows, false, true)},
		{"IDAT checksum", idatChecksum},
		{"IDAT checksum alone", idatChecksumAlone},
	};
	Direct sound = ReadDirectly(withRows(rows, false, false));
	ASSERT_TRUE(sound.taken);
	ASSERT_EQ(sound.status, B_OK);
	for (const Case& c : cases) {
		Direct direct = ReadDirectly(c.file);
		EXPECT_TRUE(direct.taken) << c.what;
		EXPECT_NE(direct.status, B_OK) << c.what;
		EXPECT_NE(TranslateBytes(c.file.data(), c.file.size()).status, B_OK) << c.what;
	}
}

// Files the chunk walk finds wrong are left to libpng, which refuses them:
// cut short (in IEND, before it, inside the image data), a bad checksum on
// IHDR or IEND.
TEST(PNGTruecolour, DamagedChunksAreLeftToLibpngAndRefused)
{
	REQUIRE_FIXTURE(Fixture("png/basn2c08.png"));
	const std::vector<uint8> whole = ReadFile(Fixture("png/basn2c08.png"));
	std::vector<std::vector<uint8>> files;
	for (size_t cut : {1u, 4u, 12u, 13u, 100u})
		files.emplace_back(whole.begin(), whole.end() - cut);
	std::vector<uint8> header = whole;
	header[8 + 8 + 3] ^= 1;
	files.push_back(header);
	std::vector<uint8> end = whole;
	end[end.size() - 1] ^= 1;
	files.push_back(end);
	for (const auto& file : files) {
		Direct direct = ReadDirectly(file);
		EXPECT_FALSE(direct.taken) << file.size() << " bytes";
		EXPECT_NE(TranslateBytes(file.data(), file.size()).status, B_OK) << file.size() << " bytes";
	}
}
