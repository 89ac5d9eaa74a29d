// libpng against libspng, side by side in one run, each asked for what the
// PNG translator needs: blue, green, red, alpha bytes of 8 bits, with the
// palette and any transparency key expanded, 16-bit samples cut to their
// high byte, no gamma, rows written into a buffer made once, the file read
// on to its end chunk. libspng has no blue-first output, so its side swaps
// red and blue in each row, as a translator over it would have to.
//
// Cases: a 4096 x 4096 RGB image made here (the same picture bench_import
// uses), and every PngSuite image but the corrupt ones, all decoded once per
// iteration.
#include <benchmark/benchmark.h>

#include <dirent.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <png.h>
#include <spng.h>

#include "SyntheticImage.h"

namespace {

constexpr int kSide = 4096;

std::vector<uint8_t> ReadFile(const std::string& path)
{
	std::ifstream in(path, std::ios::binary);
	return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

const std::vector<std::vector<uint8_t>>& SuiteFiles()
{
	static const std::vector<std::vector<uint8_t>> files = [] {
		std::string folder = std::string(TAMSEL_FIXTURES) + "/images/png";
		std::vector<std::string> names;
		if (DIR* dir = opendir(folder.c_str())) {
			while (dirent* entry = readdir(dir)) {
				std::string name = entry->d_name;
				if (name.size() > 4 && name[0] != 'x'
					&& name.compare(name.size() - 4, 4, ".png") == 0) {
					names.push_back(name);
				}
			}
			closedir(dir);
		}
		std::sort(names.begin(), names.end());
		std::vector<std::vector<uint8_t>> bytes;
		for (const std::string& name : names)
			bytes.push_back(ReadFile(folder + "/" + name));
		return bytes;
	}();
	return files;
}

const std::vector<uint8_t>& LargeFile()
{
	static const std::vector<uint8_t> file = EncodePNG(SyntheticRGB(kSide), kSide);
	return file;
}

// Large enough for any of the images.
std::vector<uint8_t>& Pixels()
{
	static std::vector<uint8_t> pixels(size_t(kSide) * kSide * 4);
	return pixels;
}

struct MemoryReader {
	const uint8_t* data;
	size_t size;
	size_t at;
};

void ReadFromMemory(png_structp png, png_bytep out, png_size_t length)
{
	auto* reader = static_cast<MemoryReader*>(png_get_io_ptr(png));
	if (reader->size - reader->at < length)
		png_error(png, "short");
	std::memcpy(out, reader->data + reader->at, length);
	reader->at += length;
}

void IgnoreWarning(png_structp, png_const_charp)
{
}

// Kept apart so that nothing with a destructor is in the frame setjmp
// returns to.
bool DecodeLibpngInto(png_structp png, png_infop info, MemoryReader& reader, uint8_t* pixels)
{
	if (setjmp(png_jmpbuf(png)) != 0)
		return false;
	png_set_read_fn(png, &reader, ReadFromMemory);
	png_read_info(png, info);
	png_uint_32 width = png_get_image_width(png, info);
	png_uint_32 height = png_get_image_height(png, info);
	if (width > kSide || height > kSide)
		return false;
	png_byte colorType = png_get_color_type(png, info);
	png_byte depth = png_get_bit_depth(png, info);
	bool trns = png_get_valid(png, info, PNG_INFO_tRNS) != 0;
	bool alpha = (colorType & PNG_COLOR_MASK_ALPHA) != 0 || trns;
	if (colorType == PNG_COLOR_TYPE_PALETTE)
		png_set_palette_to_rgb(png);
	if (colorType == PNG_COLOR_TYPE_GRAY && depth < 8)
		png_set_expand_gray_1_2_4_to_8(png);
	if (trns)
		png_set_tRNS_to_alpha(png);
	if (depth == 16)
		png_set_strip_16(png);
	if (colorType == PNG_COLOR_TYPE_GRAY || colorType == PNG_COLOR_TYPE_GRAY_ALPHA)
		png_set_gray_to_rgb(png);
	if (!alpha)
		png_set_filler(png, 0xff, PNG_FILLER_AFTER);
	png_set_bgr(png);
	int passes = png_set_interlace_handling(png);
	png_read_update_info(png, info);
	size_t stride = size_t(width) * 4;
	for (int pass = 0; pass < passes; pass++) {
		for (png_uint_32 y = 0; y < height; y++)
			png_read_row(png, pixels + y * stride, nullptr);
	}
	png_read_end(png, nullptr);
	return true;
}

bool DecodeLibpng(const std::vector<uint8_t>& file, uint8_t* pixels)
{
	png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr,
		IgnoreWarning);
	png_infop info = png_create_info_struct(png);
	MemoryReader reader{file.data(), file.size(), 0};
	bool ok = DecodeLibpngInto(png, info, reader, pixels);
	png_destroy_read_struct(&png, &info, nullptr);
	return ok;
}

bool DecodeSpngAs(const std::vector<uint8_t>& file, uint8_t* pixels, bool blueFirst)
{
	spng_ctx* context = spng_ctx_new(0);
	if (context == nullptr)
		return false;
	bool ok = false;
	spng_ihdr header;
	size_t size = 0;
	if (spng_set_png_buffer(context, file.data(), file.size()) == 0
		&& spng_get_ihdr(context, &header) == 0 && header.width <= kSide
		&& header.height <= kSide
		&& spng_decoded_image_size(context, SPNG_FMT_RGBA8, &size) == 0
		&& spng_decode_image(context, pixels, size, SPNG_FMT_RGBA8, SPNG_DECODE_TRNS) == 0) {
		if (blueFirst) {
			for (size_t i = 0; i < size; i += 4)
				std::swap(pixels[i], pixels[i + 2]);
		}
		ok = spng_decode_chunks(context) == 0;
	}
	spng_ctx_free(context);
	return ok;
}

bool DecodeSpng(const std::vector<uint8_t>& file, uint8_t* pixels)
{
	return DecodeSpngAs(file, pixels, true);
}

// libspng's decode alone, red first: not what the translator can use, but it
// shows how much of the difference the swap is.
bool DecodeSpngRedFirst(const std::vector<uint8_t>& file, uint8_t* pixels)
{
	return DecodeSpngAs(file, pixels, false);
}

using Decoder = bool (*)(const std::vector<uint8_t>&, uint8_t*);

void BM_Large(benchmark::State& state, Decoder decode)
{
	const std::vector<uint8_t>& file = LargeFile();
	uint8_t* pixels = Pixels().data();
	for (auto _ : state) {
		if (!decode(file, pixels)) {
			state.SkipWithError("decode failed");
			return;
		}
		benchmark::DoNotOptimize(pixels[0]);
	}
	state.SetBytesProcessed(int64_t(state.iterations()) * kSide * kSide * 4);
}

void BM_Suite(benchmark::State& state, Decoder decode)
{
	const std::vector<std::vector<uint8_t>>& files = SuiteFiles();
	if (files.empty()) {
		state.SkipWithError("PngSuite fixtures not found under " TAMSEL_FIXTURES);
		return;
	}
	uint8_t* pixels = Pixels().data();
	for (auto _ : state) {
		for (const std::vector<uint8_t>& file : files) {
			if (!decode(file, pixels)) {
				state.SkipWithError("decode failed");
				return;
			}
		}
		benchmark::DoNotOptimize(pixels[0]);
	}
	state.SetItemsProcessed(int64_t(state.iterations()) * files.size());
}

}  // namespace

BENCHMARK_CAPTURE(BM_Large, libpng, DecodeLibpng)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Large, libspng, DecodeSpng)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Large, libspng_red_first, DecodeSpngRedFirst)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Suite, libpng, DecodeLibpng)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Suite, libspng, DecodeSpng)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Suite, libspng_red_first, DecodeSpngRedFirst)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
