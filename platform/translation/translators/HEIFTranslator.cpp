#include "HEIFTranslator.h"

#include <algorithm>
#include <cstring>
#include <malloc.h>
#include <memory>
#include <thread>

#include <libheif/heif.h>

#include "../../interface/BitmapLimits.h"
#include "../detail/ImportRefusal.h"
#include "../detail/SwapRedBlue.h"
#include "PNGTruecolourReader.h"
#include "../../support/ByteOrder.h"
#include "../detail/BitmapSink.h"
#include "../TranslatorFormats.h"
#include "ISOBrands.h"
#include "SourceBytes.h"

namespace platform::detail {

namespace {

// HEVC-coded images and sequences.
const char* const kHEVCBrands[] = {"heic", "heix", "heim", "heis", "hevc", "hevx", "hevm", "hevs"};
// Any image or sequence in the container, whatever it is coded with: taken
// when no translator that knows the coding better claims it.
const char* const kGenericBrands[] = {"mif1", "msf1"};

// libheif's own limit, on each side of an image; it holds for the size a
// grid claims too, which its 'ispe' box need not agree with.
constexpr int kMaxSide = 16384;

// Bitmaps from this size on (about 1450 x 1450 pixels) have the decoder's freed
// memory handed back before them.
constexpr uint64 kTrimFrom = uint64(8) << 20;

struct ContextDeleter {
	void operator()(heif_context* context) const { heif_context_free(context); }
};

struct HandleDeleter {
	void operator()(heif_image_handle* handle) const { heif_image_handle_release(handle); }
};

struct ImageDeleter {
	void operator()(heif_image* image) const { heif_image_release(image); }
};

struct OptionsDeleter {
	void operator()(heif_decoding_options* options) const { heif_decoding_options_free(options); }
};

// A sample of more bits, rounded to eight.
inline uint8 Round(uint32 value, uint32 max)
{
	return static_cast<uint8>((value * 255 + max / 2) / max);
}

inline uint8 Unpremultiply(uint8 value, uint8 alpha)
{
	if (alpha == 0)
		return 0;
	return static_cast<uint8>(std::min<uint32>(255, (value * 255u + alpha / 2) / alpha));
}

status_t CopyRows(heif_image* image, bool alpha, int bits, BitmapSink& sink)
{
	heif_channel channel = heif_channel_interleaved;
	int stride = 0;
	const uint8_t* plane = heif_image_get_plane_readonly(image, channel, &stride);
	if (plane == nullptr || stride <= 0)
		return B_ILLEGAL_DATA;
	bool premultiplied = alpha && heif_image_is_premultiplied_alpha(image) != 0;
	uint32 channels = alpha ? 4 : 3;
	uint32 max = (1u << bits) - 1;
	for (uint32 y = 0; y < sink.Height(); y++) {
		uint8* row = sink.Row(y);
		if (row == nullptr)
			return B_NO_MEMORY;
		const uint8* in = plane + static_cast<size_t>(y) * static_cast<size_t>(stride);
		if (bits <= 8 && !premultiplied) {
			// The common rows, in one quick pass each.
			if (alpha) {
				memcpy(row, in, size_t(sink.Width()) * 4);
				SwapRedBlue(row, sink.Width());
			} else {
				SpreadRGB(in, row, sink.Width());
			}
			status_t status = sink.CommitRow(y);
			if (status != B_OK)
				return status;
			continue;
		}
		for (uint32 x = 0; x < sink.Width(); x++) {
			uint8 rgba[4] = {0, 0, 0, 255};
			if (bits > 8) {
				const uint8* p = in + x * channels * 2;
				for (uint32 c = 0; c < channels; c++)
					rgba[c] = Round(std::min<uint32>(max, ReadLE16(p + c * 2)), max);
			} else {
				const uint8* p = in + x * channels;
				for (uint32 c = 0; c < channels; c++)
					rgba[c] = p[c];
			}
			if (premultiplied) {
				for (int c = 0; c < 3; c++)
					rgba[c] = Unpremultiply(rgba[c], rgba[3]);
			}
			uint8* out = row + x * 4;
			out[0] = rgba[2];
			out[1] = rgba[1];
			out[2] = rgba[0];
			out[3] = rgba[3];
		}
		status_t status = sink.CommitRow(y);
		if (status != B_OK)
			return status;
	}
	return B_OK;
}

}  // namespace

bool HEIFTranslator::Identify(const uint8* header, size_t length, translator_info* info) const
{
	float quality = 0;
	if (HasBrand(header, length, kHEVCBrands, std::size(kHEVCBrands)))
		quality = 0.8f;
	else if (HasBrand(header, length, kGenericBrands, std::size(kGenericBrands)))
		quality = 0.4f;
	else
		return false;
	Describe(info, B_HEIF_FORMAT, quality, 0.8f, "HEIF image", "image/heif");
	return true;
}

status_t HEIFTranslator::Translate(BPositionIO* source, BPositionIO* destination) const
{
	SourceBytes bytes;
	status_t status = ReadSource(source, &bytes);
	if (status != B_OK)
		return status;

	std::unique_ptr<heif_context, ContextDeleter> context(heif_context_alloc());
	if (context == nullptr)
		return B_NO_MEMORY;
	heif_context_set_max_decoding_threads(context.get(),
		static_cast<int>(std::max(1u, std::thread::hardware_concurrency())));
	heif_context_set_maximum_image_size_limit(context.get(), kMaxSide);
	heif_error error = heif_context_read_from_memory_without_copy(context.get(),
		bytes.data.get(), bytes.size, nullptr);
	if (error.code != heif_error_Ok)
		return error.code == heif_error_Memory_allocation_error ? status_t(B_NO_MEMORY) : status_t(B_ILLEGAL_DATA);

	heif_image_handle* rawHandle = nullptr;
	error = heif_context_get_primary_image_handle(context.get(), &rawHandle);
	std::unique_ptr<heif_image_handle, HandleDeleter> handle(rawHandle);
	if (error.code != heif_error_Ok || handle == nullptr)
		return B_ILLEGAL_DATA;

	// The coded size, before the clean aperture cuts it: what the decoder
	// allocates. A rotation does not change the count of pixels.
	int width = std::max(heif_image_handle_get_width(handle.get()),
		heif_image_handle_get_ispe_width(handle.get()));
	int height = std::max(heif_image_handle_get_height(handle.get()),
		heif_image_handle_get_ispe_height(handle.get()));
	int bits = heif_image_handle_get_luma_bits_per_pixel(handle.get());
	if (width <= 0 || height <= 0 || bits <= 0 || bits > 16)
		return B_ILLEGAL_DATA;
	bool alpha = heif_image_handle_has_alpha_channel(handle.get()) != 0;
	uint64 pixels = static_cast<uint64>(width) * static_cast<uint64>(height);
	uint64 sample = bits > 8 ? 2 : 1;
	// Beside the bitmap libheif holds the decoded planes (at most three full
	// ones and alpha), their conversion to interleaved samples, and a second
	// interleaved image while it turns or mirrors the first.
	uint64 bytesNeeded = pixels * 4 + pixels * sample * (4 + 4 + 4);
	// The bitmap and what the decoder holds beside it, within the limit.
	if (!WithinImportLimit(uint64(width), uint64(height), bytesNeeded))
		return RefuseTooLarge(uint64(width), uint64(height));

	std::unique_ptr<heif_decoding_options, OptionsDeleter> options(heif_decoding_options_alloc());
	if (options == nullptr)
		return B_NO_MEMORY;
	options->strict_decoding = 1;
	heif_chroma chroma;
	if (bits > 8)
		chroma = alpha ? heif_chroma_interleaved_RRGGBBAA_LE : heif_chroma_interleaved_RRGGBB_LE;
	else
		chroma = alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB;
	heif_image* rawImage = nullptr;
	error = heif_decode_image(handle.get(), &rawImage, heif_colorspace_RGB, chroma, options.get());
	std::unique_ptr<heif_image, ImageDeleter> image(rawImage);
	if (error.code != heif_error_Ok || image == nullptr)
		return error.code == heif_error_Memory_allocation_error ? status_t(B_NO_MEMORY) : status_t(B_ILLEGAL_DATA);
	heif_error warning;
	if (heif_image_get_decoding_warnings(image.get(), 0, &warning, 1) != 0)
		return B_ILLEGAL_DATA;

	int shownWidth = heif_image_get_width(image.get(), heif_channel_interleaved);
	int shownHeight = heif_image_get_height(image.get(), heif_channel_interleaved);
	int shownBits = heif_image_get_bits_per_pixel_range(image.get(), heif_channel_interleaved);
	if (shownWidth <= 0 || shownHeight <= 0
		|| static_cast<uint64>(shownWidth) * static_cast<uint64>(shownHeight) > pixels
		|| shownBits <= 0 || shownBits > 16 || (shownBits > 8) != (bits > 8)) {
		return B_ILLEGAL_DATA;
	}

	// libde265's working memory, which is far larger than the picture it
	// decodes, goes back to the heap when it is done, where the allocator
	// keeps it resident; the bitmap is mapped afresh beside it. Handed back
	// to the system first, it is not counted twice. A small image's is not
	// worth the trim, and the next decode would fault it in again.
	handle.reset();
	context.reset();
	if (pixels * 4 >= kTrimFrom)
		malloc_trim(0);

	BitmapSink sink(destination);
	status = sink.Begin(static_cast<uint32>(shownWidth), static_cast<uint32>(shownHeight),
		alpha ? B_RGBA32 : B_RGB32);
	if (status != B_OK)
		return status;
	return CopyRows(image.get(), alpha, shownBits, sink);
}

}  // namespace platform::detail
