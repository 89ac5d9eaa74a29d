#include "AVIFTranslator.h"

#include <algorithm>
#include <memory>
#include <new>
#include <thread>

#include <avif/avif.h>

#include "../../interface/BitmapLimits.h"
#include "../detail/ImportRefusal.h"
#include "../detail/BitmapSink.h"
#include "../TranslatorFormats.h"
#include "ISOBrands.h"
#include "SourceBytes.h"

namespace platform::detail {

namespace {

const char* const kBrands[] = {"avif", "avis"};

// dav1d gives each thread contexts of its own; past eight threads even a
// tiled 4096 x 4096 picture decodes no faster.
constexpr unsigned kMaxThreads = 8;

struct DecoderDeleter {
	void operator()(avifDecoder* decoder) const { avifDecoderDestroy(decoder); }
};

// Bytes per pixel of the decoded planes libavif holds beside the bitmap:
// luma, both chroma planes at their subsampling, and alpha.
uint64 PlaneBytes(const avifImage& image, bool alpha)
{
	uint64 sample = image.depth > 8 ? 2 : 1;
	uint64 quarters = 4;   // luma
	switch (image.yuvFormat) {
		case AVIF_PIXEL_FORMAT_YUV444:
			quarters += 8;
			break;
		case AVIF_PIXEL_FORMAT_YUV422:
			quarters += 4;
			break;
		case AVIF_PIXEL_FORMAT_YUV420:
			quarters += 2;
			break;
		default:
			break;
	}
	if (alpha)
		quarters += 4;
	return sample * quarters;   // in quarter bytes per pixel
}

// Where the picture as shown comes from in the decoded one: the clean
// aperture cut out first, then the rotation (anticlockwise, in quarter
// turns), then the mirror, as the container orders them.
struct Placement {
	avifCropRect crop{};
	uint32 angle = 0;
	int mirror = -1;   // -1 none, 0 top and bottom exchanged, 1 left and right
	uint32 width = 0;
	uint32 height = 0;

	bool Moves() const { return angle != 0 || mirror >= 0; }

	// The decoded pixel (x, y) that the shown pixel (u, v) is.
	void Source(uint32 u, uint32 v, uint32* x, uint32* y) const
	{
		if (mirror == 0)
			v = height - 1 - v;
		else if (mirror == 1)
			u = width - 1 - u;
		uint32 cw = crop.width;
		uint32 ch = crop.height;
		switch (angle) {
			case 1:
				*x = cw - 1 - v;
				*y = u;
				break;
			case 2:
				*x = cw - 1 - u;
				*y = ch - 1 - v;
				break;
			case 3:
				*x = v;
				*y = ch - 1 - u;
				break;
			default:
				*x = u;
				*y = v;
				break;
		}
		*x += crop.x;
		*y += crop.y;
	}
};

bool PlacementOf(const avifImage& image, Placement* placement)
{
	placement->crop = {0, 0, image.width, image.height};
	if ((image.transformFlags & AVIF_TRANSFORM_CLAP) != 0) {
		avifDiagnostics diag;
		if (!avifCropRectConvertCleanApertureBox(&placement->crop, &image.clap, image.width,
				image.height, image.yuvFormat, &diag)) {
			return false;
		}
	}
	if ((image.transformFlags & AVIF_TRANSFORM_IROT) != 0)
		placement->angle = image.irot.angle & 3;
	if ((image.transformFlags & AVIF_TRANSFORM_IMIR) != 0)
		placement->mirror = image.imir.mode != 0 ? 1 : 0;
	bool turned = placement->angle % 2 != 0;
	placement->width = turned ? placement->crop.height : placement->crop.width;
	placement->height = turned ? placement->crop.width : placement->crop.height;
	return placement->width > 0 && placement->height > 0;
}

status_t Convert(avifImage* image, uint8* pixels, size_t rowBytes)
{
	avifRGBImage rgb;
	avifRGBImageSetDefaults(&rgb, image);
	rgb.format = AVIF_RGB_FORMAT_BGRA;
	rgb.depth = 8;
	rgb.alphaPremultiplied = AVIF_FALSE;
	// libyuv truncates deeper samples to eight bits; libavif's own
	// conversion rounds them.
	rgb.avoidLibYUV = image->depth > 8 ? AVIF_TRUE : AVIF_FALSE;
	rgb.pixels = pixels;
	rgb.rowBytes = static_cast<uint32_t>(rowBytes);
	return avifImageYUVToRGB(image, &rgb) == AVIF_RESULT_OK ? status_t(B_OK) : status_t(B_ILLEGAL_DATA);
}

}  // namespace

bool AVIFTranslator::Identify(const uint8* header, size_t length, translator_info* info) const
{
	if (!HasBrand(header, length, kBrands, std::size(kBrands)))
		return false;
	Describe(info, B_AVIF_FORMAT, 0.8f, 0.8f, "AVIF image", "image/avif");
	return true;
}

status_t AVIFTranslator::Translate(BPositionIO* source, BPositionIO* destination) const
{
	SourceBytes bytes;
	status_t status = ReadSource(source, &bytes);
	if (status != B_OK)
		return status;

	std::unique_ptr<avifDecoder, DecoderDeleter> decoder(avifDecoderCreate());
	if (decoder == nullptr)
		return B_NO_MEMORY;
	decoder->maxThreads = static_cast<int>(
		std::clamp(std::thread::hardware_concurrency(), 1u, kMaxThreads));
	decoder->ignoreExif = AVIF_TRUE;
	decoder->ignoreXMP = AVIF_TRUE;
	// The size is checked here, against the kit's own limit, with what the
	// decoder holds counted; libavif's own limits are narrower.
	decoder->imageSizeLimit = static_cast<uint32_t>(kMaxImportPixels);
	decoder->imageDimensionLimit = 0;
	// Files from encoders before the 'pixi' box was required are still
	// images; an invalid clean aperture is not.
	decoder->strictFlags = AVIF_STRICT_CLAP_VALID | AVIF_STRICT_ALPHA_ISPE_REQUIRED;
	if (avifDecoderSetIOMemory(decoder.get(), bytes.data.get(), bytes.size) != AVIF_RESULT_OK)
		return B_ERROR;
	if (avifDecoderParse(decoder.get()) != AVIF_RESULT_OK)
		return B_ILLEGAL_DATA;

	avifImage* image = decoder->image;
	bool alpha = decoder->alphaPresent != AVIF_FALSE;
	Placement placement;
	if (image->width == 0 || image->height == 0 || !PlacementOf(*image, &placement))
		return B_ILLEGAL_DATA;
	uint64 width = image->width;
	uint64 height = image->height;
	// The bitmap, the decoded planes and, when the picture is turned or
	// mirrored, the decoded picture before it is.
	uint64 bytesNeeded = width * height * 4 + width * height * PlaneBytes(*image, alpha) / 4;
	bool cut = placement.crop.x != 0 || placement.crop.y != 0 || placement.crop.width != width
		|| placement.crop.height != height;
	if (cut || placement.Moves())
		bytesNeeded += width * height * 4;
	// The bitmap and what the decoder holds beside it, within the limit.
	if (!WithinImportLimit(width, height, bytesNeeded))
		return RefuseTooLarge(width, height);

	// The bitmap first, so that its pages are faulted in while the picture
	// decodes.
	BitmapSink sink(destination);
	status = sink.Begin(placement.width, placement.height, alpha ? B_RGBA32 : B_RGB32);
	if (status != B_OK)
		return status;
	uint8* bits = sink.Image();
	if (bits == nullptr)
		return B_NO_MEMORY;

	if (avifDecoderNextImage(decoder.get()) != AVIF_RESULT_OK)
		return B_ILLEGAL_DATA;
	image = decoder->image;
	if (image->width != width || image->height != height)
		return B_ILLEGAL_DATA;

	if (!placement.Moves()) {
		bool subsampled = image->yuvFormat == AVIF_PIXEL_FORMAT_YUV420
			|| image->yuvFormat == AVIF_PIXEL_FORMAT_YUV422;
		if (cut && !subsampled) {
			// Without subsampled chroma a cut is a view of the planes,
			// converted straight into the bitmap. Subsampled chroma is
			// interpolated across the cut's edges from the pixels beyond
			// them, so such a picture is converted whole, then cut.
			avifImage* view = avifImageCreateEmpty();
			if (view == nullptr)
				return B_NO_MEMORY;
			avifResult result = avifImageSetViewRect(view, image, &placement.crop);
			status = result == AVIF_RESULT_OK ? Convert(view, bits, sink.RowBytes()) : B_ERROR;
			avifImageDestroy(view);
			if (status == B_OK)
				return sink.CommitImage();
			if (result == AVIF_RESULT_OK)
				return status;
		} else if (!cut) {
			status = Convert(image, bits, sink.RowBytes());
			if (status != B_OK)
				return status;
			return sink.CommitImage();
		}
	}

	size_t wholeRowBytes = static_cast<size_t>(width) * 4;
	std::unique_ptr<uint8[]> whole(new (std::nothrow) uint8[wholeRowBytes * height]);
	if (whole == nullptr)
		return B_NO_MEMORY;
	status = Convert(image, whole.get(), wholeRowBytes);
	if (status != B_OK)
		return status;
	for (uint32 v = 0; v < placement.height; v++) {
		uint32* row = reinterpret_cast<uint32*>(bits + static_cast<size_t>(v) * sink.RowBytes());
		for (uint32 u = 0; u < placement.width; u++) {
			uint32 x = 0;
			uint32 y = 0;
			placement.Source(u, v, &x, &y);
			row[u] = *reinterpret_cast<const uint32*>(whole.get() + y * wholeRowBytes + x * 4);
		}
	}
	return sink.CommitImage();
}

}  // namespace platform::detail
