// PNG with every chunk's checksum made right after mutation, so that inputs
// get past the chunk walk into the image data. Where the 8-bit RGB reader
// takes a file and decodes it, libpng must decode it to the same pixels.
#include <png.h>

#include <csetjmp>
#include <cstdlib>
#include <cstring>

#include <libdeflate.h>

#include <translation/detail/BitmapSink.h>
#include <translation/translators/PNGTruecolourReader.h>

#include "TranslatorFuzz.h"

namespace {

constexpr uint8_t kPrefix[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};

uint32_t ReadBE32(const uint8_t* bytes)
{
	return uint32_t(bytes[0]) << 24 | uint32_t(bytes[1]) << 16 | uint32_t(bytes[2]) << 8 | bytes[3];
}

void Seal(std::vector<uint8_t>& input)
{
	for (size_t at = 8; at + 12 <= input.size();) {
		const uint32_t length = ReadBE32(input.data() + at);
		if (length > input.size() - at - 12)
			return;
		const uint32_t crc = libdeflate_crc32(0, input.data() + at + 4, length + 4);
		for (int i = 0; i < 4; i++)
			input[at + 8 + length + i] = uint8_t(crc >> (24 - 8 * i));
		at += 12 + size_t(length);
	}
}

struct Reading {
	const std::vector<uint8_t>* input;
	size_t at;
};

void ReadBytes(png_structp png, png_bytep data, png_size_t length)
{
	auto* reading = static_cast<Reading*>(png_get_io_ptr(png));
	if (length > reading->input->size() - reading->at)
		png_error(png, "short");
	std::memcpy(data, reading->input->data() + reading->at, length);
	reading->at += length;
}

void Quiet(png_structp, png_const_charp)
{
}

// libpng's blue, green, red, opaque alpha, read on to IEND; empty when
// libpng refuses the file.
std::vector<uint8_t> LibpngPixels(const std::vector<uint8_t>& input)
{
	png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, Quiet);
	png_infop info = png_create_info_struct(png);
	Reading reading{&input, 0};
	std::vector<uint8_t>* pixels = new std::vector<uint8_t>();
	if (setjmp(png_jmpbuf(png)) != 0) {
		png_destroy_read_struct(&png, &info, nullptr);
		delete pixels;
		return {};
	}
	png_set_read_fn(png, &reading, ReadBytes);
	png_read_info(png, info);
	png_set_filler(png, 0xff, PNG_FILLER_AFTER);
	png_set_bgr(png);
	png_read_update_info(png, info);
	const uint32_t width = png_get_image_width(png, info);
	const uint32_t height = png_get_image_height(png, info);
	pixels->resize(size_t(width) * height * 4);
	for (uint32_t y = 0; y < height; y++)
		png_read_row(png, pixels->data() + size_t(y) * width * 4, nullptr);
	png_read_end(png, nullptr);
	png_destroy_read_struct(&png, &info, nullptr);
	std::vector<uint8_t> result;
	result.swap(*pixels);
	delete pixels;
	return result;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	if (size > translator_fuzz::kMaxInput)
		return 0;
	std::vector<uint8_t> input(kPrefix, kPrefix + sizeof(kPrefix));
	input.insert(input.end(), data, data + size);
	Seal(input);
	// Decoded three times over here: keep the pictures small enough for that.
	if (input.size() >= 24 && uint64_t(ReadBE32(input.data() + 16)) * ReadBE32(input.data() + 20) > (1u << 22))
		return 0;

	BMemoryIO source(input.data(), input.size());
	BBitmapStream stream;
	platform::detail::BitmapSink sink(&stream);
	status_t status = B_ERROR;
	if (platform::detail::ReadTruecolourPNG(&source, sink, &status) && status == B_OK) {
		BBitmap* bitmap = nullptr;
		if (stream.DetachBitmap(&bitmap) != B_OK)
			std::abort();
		const uint8_t* bits = static_cast<const uint8_t*>(bitmap->Bits());
		std::vector<uint8_t> ours(bits, bits + bitmap->BitsSize());
		delete bitmap;
		if (ours != LibpngPixels(input))
			std::abort();
	}
	return translator_fuzz::Translate(kPrefix, data, size, Seal);
}
