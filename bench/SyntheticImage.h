// The picture the import benchmarks decode: smooth gradients with some
// texture, neither trivial to compress nor noise, and its PNG.
#pragma once

#include <csetjmp>
#include <cstddef>
#include <cstdint>
#include <vector>

#include <png.h>

// side x side pixels, 3 bytes each (red, green, blue), rows top first.
inline std::vector<uint8_t> SyntheticRGB(int side)
{
	std::vector<uint8_t> rgb(size_t(side) * side * 3);
	for (int y = 0; y < side; y++) {
		uint8_t* row = rgb.data() + size_t(y) * side * 3;
		for (int x = 0; x < side; x++) {
			row[x * 3] = static_cast<uint8_t>(x / 16);
			row[x * 3 + 1] = static_cast<uint8_t>(y / 16);
			row[x * 3 + 2] = static_cast<uint8_t>(((x ^ y) & 0x3f) + ((x * y) >> 14));
		}
	}
	return rgb;
}

inline void AppendPNG(png_structp png, png_bytep data, png_size_t length)
{
	auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
	out->insert(out->end(), data, data + length);
}

// The picture as an RGB PNG at compression level 3; empty if libpng fails.
inline std::vector<uint8_t> EncodePNG(const std::vector<uint8_t>& rgb, int side)
{
	std::vector<uint8_t> out;
	png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
	png_infop info = png_create_info_struct(png);
	if (setjmp(png_jmpbuf(png)) != 0) {
		png_destroy_write_struct(&png, &info);
		return {};
	}
	png_set_write_fn(png, &out, AppendPNG, nullptr);
	png_set_IHDR(png, info, side, side, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
		PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
	png_set_compression_level(png, 3);
	png_write_info(png, info);
	for (int y = 0; y < side; y++)
		png_write_row(png, const_cast<png_bytep>(rgb.data() + size_t(y) * side * 3));
	png_write_end(png, info);
	png_destroy_write_struct(&png, &info);
	return out;
}
