/*
 * Turns a WebP source into a bitmap on the destination stream. Translate loads the whole source,
 * reads the dimensions from its header and checks them before any sink is begun, then hands an
 * animation to DecodeFirstFrame and a still image to DecodeStill. Both have libwebp write straight
 * into the sink's image memory, and commit that image only after the decode succeeded.
 */
#include "WebPTranslator.h"

#include <cstring>
#include <new>
#include <memory>

#include <webp/decode.h>
#include <webp/demux.h>

#include "../../support/PositionIO.h"
#include "../detail/BitmapSink.h"
#include "../detail/ImportRefusal.h"
#include "SourceBytes.h"
#include "../../interface/BitmapLimits.h"
#include "../TranslatorFormats.h"

namespace platform::detail {

namespace {

// The sink must already have been begun with the bitstream's own width and height, because the
// decoder fills its rows directly.
status_t DecodeStill(const SourceBytes& bytes, BitmapSink& sink)
{
	uint8* image = sink.Image();
	if (image == nullptr)
		return B_NO_MEMORY;
	WebPDecoderConfig config;
	if (!WebPInitDecoderConfig(&config))
		return B_ERROR;
	// The loop filter of one row of macroblocks then runs on a second thread
	// while the next row decodes: the same pixels, sooner.
	config.options.use_threads = 1;
	config.output.colorspace = MODE_BGRA;
	config.output.is_external_memory = 1;
	config.output.u.RGBA.rgba = image;
	config.output.u.RGBA.stride = static_cast<int>(sink.RowBytes());
	config.output.u.RGBA.size = sink.RowBytes() * sink.Height();
	VP8StatusCode code = WebPDecode(bytes.data.get(), bytes.size, &config);
	// The pixels are external memory, so this leaves them alone for CommitImage; it runs before
	// the result is tested so that a failed decode passes through it too.
	WebPFreeDecBuffer(&config.output);
	if (code != VP8_STATUS_OK)
		return B_ILLEGAL_DATA;
	return sink.CommitImage();
}

struct DemuxDeleter {
	void operator()(WebPDemuxer* demuxer) const { WebPDemuxDelete(demuxer); }
};

// Declared after the demuxer in DecodeFirstFrame, so it is destroyed first and releases the
// iterator while the demuxer still exists.
struct FrameIterator {
	WebPIterator iterator{};
	bool held = false;
	~FrameIterator()
	{
		if (held)
			WebPDemuxReleaseIterator(&iterator);
	}
};

// What decoding a bitstream holds beside the pixels it writes: the lossless
// decoder keeps an image of its own (four bytes a pixel) and a few rows.
uint64 DecoderHolds(const WebPBitstreamFeatures& features, uint64 width, uint64 height)
{
	// Format 2 is libwebp's lossless coding: 100 by 50 pixels count as 100 * 66 * 4 = 26400 bytes,
	// any other format as 0.
	return features.format == 2 ? width * (height + 16) * 4 : 0;
}

// An animation's first frame, decoded straight into the canvas where it
// lies: the canvas starts clear, and over a clear canvas a frame blends to
// itself. (The animation decoder would keep two canvases of its own.)
status_t DecodeFirstFrame(const SourceBytes& bytes, uint64 width, uint64 height,
	BPositionIO* destination)
{
	// This points into bytes without copying, so bytes must outlive the demuxer and the frame's
	// fragment.
	WebPData data{bytes.data.get(), bytes.size};
	std::unique_ptr<WebPDemuxer, DemuxDeleter> demuxer(WebPDemux(&data));
	if (demuxer == nullptr
		|| WebPDemuxGetI(demuxer.get(), WEBP_FF_CANVAS_WIDTH) != width
		|| WebPDemuxGetI(demuxer.get(), WEBP_FF_CANVAS_HEIGHT) != height) {
		return B_ILLEGAL_DATA;
	}
	FrameIterator frame;
	// Frames are numbered from 1; 0 would ask for the last one.
	frame.held = WebPDemuxGetFrame(demuxer.get(), 1, &frame.iterator) != 0;
	const WebPIterator& it = frame.iterator;
	// The sums are widened so they cannot overflow an int. On a canvas 100 wide, offset 60 with
	// width 50 reaches 110 and is refused.
	if (!frame.held || it.width <= 0 || it.height <= 0 || it.x_offset < 0 || it.y_offset < 0
		|| uint64(it.x_offset) + uint64(it.width) > width
		|| uint64(it.y_offset) + uint64(it.height) > height) {
		return B_ILLEGAL_DATA;
	}
	WebPBitstreamFeatures features;
	if (WebPGetFeatures(it.fragment.bytes, it.fragment.size, &features) != VP8_STATUS_OK
		|| features.width != it.width || features.height != it.height) {
		return B_ILLEGAL_DATA;
	}
	status_t status = CheckDecoderHolds(width, height,
		DecoderHolds(features, uint64(it.width), uint64(it.height)));
	if (status != B_OK)
		return status;
	// A smaller frame leaves clear canvas around it, so even an opaque one then needs the format
	// with alpha.
	bool covers = it.width == static_cast<int>(width) && it.height == static_cast<int>(height);

	BitmapSink sink(destination);
	status = sink.Begin(static_cast<uint32>(width), static_cast<uint32>(height),
		features.has_alpha || !covers ? B_RGBA32 : B_RGB32);
	if (status != B_OK)
		return status;
	uint8* image = sink.Image();   // zeroed: clear
	if (image == nullptr)
		return B_NO_MEMORY;
	WebPDecoderConfig config;
	if (!WebPInitDecoderConfig(&config))
		return B_ERROR;
	// With 400 bytes a row, a frame at x 10, y 20 starts at 20 * 400 + 10 * 4 = 8040; the size
	// given below shrinks by as much.
	size_t at = static_cast<size_t>(it.y_offset) * sink.RowBytes() + size_t(it.x_offset) * 4;
	config.output.colorspace = MODE_BGRA;
	config.output.is_external_memory = 1;
	config.output.u.RGBA.rgba = image + at;
	config.output.u.RGBA.stride = static_cast<int>(sink.RowBytes());
	config.output.u.RGBA.size = sink.RowBytes() * sink.Height() - at;
	VP8StatusCode code = WebPDecode(it.fragment.bytes, it.fragment.size, &config);
	WebPFreeDecBuffer(&config.output);
	if (code != VP8_STATUS_OK)
		return B_ILLEGAL_DATA;
	return sink.CommitImage();
}

}  // namespace

bool WebPTranslator::Identify(const uint8* header, size_t length, translator_info* info) const
{
	// The length is tested first because the second comparison reads up to byte 11.
	if (length < 12 || std::memcmp(header, "RIFF", 4) != 0 || std::memcmp(header + 8, "WEBP", 4) != 0)
		return false;
	Describe(info, B_WEBP_FORMAT, 0.8f, 0.8f, "WebP image", "image/webp");
	return true;
}

status_t WebPTranslator::Translate(BPositionIO* source, BPositionIO* destination) const
{
	SourceBytes bytes;
	status_t status = ReadSource(source, &bytes);
	if (status != B_OK)
		return status;

	WebPBitstreamFeatures features;
	if (WebPGetFeatures(bytes.data.get(), bytes.size, &features) != VP8_STATUS_OK)
		return B_ILLEGAL_DATA;
	// Tested while still signed, since a negative value would become huge in the casts below.
	if (features.width <= 0 || features.height <= 0)
		return B_ILLEGAL_DATA;
	uint64 width = static_cast<uint64>(features.width);
	uint64 height = static_cast<uint64>(features.height);
	status = CheckImportSize(width, height);
	if (status != B_OK)
		return status;
	if (features.has_animation)
		return DecodeFirstFrame(bytes, width, height, destination);
	status = CheckDecoderHolds(width, height, DecoderHolds(features, width, height));
	if (status != B_OK)
		return status;

	BitmapSink sink(destination);
	status = sink.Begin(static_cast<uint32>(width), static_cast<uint32>(height),
		features.has_alpha ? B_RGBA32 : B_RGB32);
	if (status != B_OK)
		return status;
	return DecodeStill(bytes, sink);
}

}  // namespace platform::detail
