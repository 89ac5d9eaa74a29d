#include "WebPTranslator.h"

#include <cstring>
#include <new>
#include <memory>

#include <webp/decode.h>
#include <webp/demux.h>

#include "../../support/PositionIO.h"
#include "../detail/BitmapSink.h"
#include "../detail/ImportRefusal.h"
#include "../../interface/BitmapLimits.h"
#include "../TranslatorFormats.h"

namespace platform::detail {

namespace {

// WebP is decoded from memory; a file larger than the biggest bitmap the
// kit accepts cannot hold an image it would take.
constexpr uint64 kMaxFileSize = kMaxImportBytes;

struct FileBytes {
	std::unique_ptr<uint8[]> data;
	size_t size = 0;
};

status_t ReadWhole(BPositionIO* source, FileBytes* bytes)
{
	off_t start = source->Position();
	off_t end = 0;
	if (start < 0 || source->GetSize(&end) != B_OK || end < start)
		return B_IO_ERROR;
	uint64 size = static_cast<uint64>(end - start);
	if (size > kMaxFileSize)
		return B_NO_TRANSLATOR;
	bytes->data.reset(new (std::nothrow) uint8[size == 0 ? 1 : size]);
	if (bytes->data == nullptr)
		return B_NO_MEMORY;
	bytes->size = static_cast<size_t>(size);
	if (source->ReadExactly(bytes->data.get(), bytes->size) != B_OK)
		return B_ILLEGAL_DATA;
	return B_OK;
}

status_t DecodeStill(const FileBytes& bytes, BitmapSink& sink)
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
	WebPFreeDecBuffer(&config.output);
	if (code != VP8_STATUS_OK)
		return B_ILLEGAL_DATA;
	return sink.CommitImage();
}

struct AnimDecoderDeleter {
	void operator()(WebPAnimDecoder* decoder) const { WebPAnimDecoderDelete(decoder); }
};

status_t DecodeFirstFrame(const FileBytes& bytes, BitmapSink& sink)
{
	WebPAnimDecoderOptions options;
	if (!WebPAnimDecoderOptionsInit(&options))
		return B_ERROR;
	options.color_mode = MODE_BGRA;
	options.use_threads = 0;
	WebPData data{bytes.data.get(), bytes.size};
	std::unique_ptr<WebPAnimDecoder, AnimDecoderDeleter> decoder(
		WebPAnimDecoderNew(&data, &options));
	if (decoder == nullptr)
		return B_ILLEGAL_DATA;
	WebPAnimInfo info;
	if (!WebPAnimDecoderGetInfo(decoder.get(), &info) || info.canvas_width != sink.Width()
		|| info.canvas_height != sink.Height()) {
		return B_ILLEGAL_DATA;
	}
	uint8_t* frame = nullptr;
	int timestamp = 0;
	if (!WebPAnimDecoderGetNext(decoder.get(), &frame, &timestamp) || frame == nullptr)
		return B_ILLEGAL_DATA;
	size_t stride = static_cast<size_t>(sink.Width()) * 4;
	for (uint32 y = 0; y < sink.Height(); y++) {
		uint8* row = sink.Row(y);
		if (row == nullptr)
			return B_NO_MEMORY;
		std::memcpy(row, frame + y * stride, stride);
		status_t status = sink.CommitRow(y);
		if (status != B_OK)
			return status;
	}
	return B_OK;
}

}  // namespace

bool WebPTranslator::Identify(const uint8* header, size_t length, translator_info* info) const
{
	if (length < 12 || std::memcmp(header, "RIFF", 4) != 0 || std::memcmp(header + 8, "WEBP", 4) != 0)
		return false;
	Describe(info, B_WEBP_FORMAT, 0.8f, 0.8f, "WebP image", "image/webp");
	return true;
}

status_t WebPTranslator::Translate(BPositionIO* source, BPositionIO* destination) const
{
	FileBytes bytes;
	status_t status = ReadWhole(source, &bytes);
	if (status != B_OK)
		return status;

	WebPBitstreamFeatures features;
	if (WebPGetFeatures(bytes.data.get(), bytes.size, &features) != VP8_STATUS_OK)
		return B_ILLEGAL_DATA;
	if (features.width <= 0 || features.height <= 0)
		return B_ILLEGAL_DATA;
	uint64 width = static_cast<uint64>(features.width);
	uint64 height = static_cast<uint64>(features.height);
	// An animation's decoder keeps two canvases of its own beside the
	// bitmap, so a small file claiming a large canvas costs three times its
	// size before a single frame is read.
	const uint64 canvases = features.has_animation ? 3 : 1;
	if (!WithinImportLimit(width, height, width * height * 4 * canvases))
		return RefuseTooLarge(width, height);

	BitmapSink sink(destination);
	status = sink.Begin(static_cast<uint32>(width), static_cast<uint32>(height),
		features.has_alpha ? B_RGBA32 : B_RGB32);
	if (status != B_OK)
		return status;
	if (features.has_animation)
		return DecodeFirstFrame(bytes, sink);
	return DecodeStill(bytes, sink);
}

}  // namespace platform::detail
