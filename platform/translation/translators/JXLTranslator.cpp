#include "JXLTranslator.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include <jxl/decode.h>
#include <jxl/thread_parallel_runner.h>

#include "../../interface/BitmapLimits.h"
#include "../detail/ImportRefusal.h"
#include "../detail/SwapRedBlue.h"
#include "../../support/ByteOrder.h"
#include "../detail/BitmapSink.h"
#include "../TranslatorFormats.h"
#include "SourceBytes.h"

namespace platform::detail {

namespace {

constexpr uint8 kCodestream[] = {0xff, 0x0a};
constexpr uint8 kContainer[] = {0, 0, 0, 0x0c, 'J', 'X', 'L', ' ', 0x0d, 0x0a, 0x87, 0x0a};

struct DecoderDeleter {
	void operator()(JxlDecoder* decoder) const { JxlDecoderDestroy(decoder); }
};

struct RunnerDeleter {
	void operator()(void* runner) const { JxlThreadParallelRunnerDestroy(runner); }
};

struct Output {
	uint8* bits = nullptr;
	size_t rowBytes = 0;
	uint32 width = 0;
	uint32 height = 0;
	bool swapLater = false;
};

constexpr uint32 kBandRows = 64;

// Each of libjxl's threads keeps buffers of its own for the groups it
// renders, about a fiftieth of a 4096 x 4096 bitmap each; past eight threads
// a large frame decodes no faster, so more would only hold more memory.
constexpr size_t kMaxThreads = 8;

JxlParallelRetCode NoInit(void*, size_t)
{
	return 0;
}

void SwapBand(void* opaque, uint32_t band, size_t /*thread*/)
{
	auto* output = static_cast<Output*>(opaque);
	uint32 end = std::min(output->height, (band + 1) * kBandRows);
	for (uint32 y = band * kBandRows; y < end; y++)
		SwapRedBlue(output->bits + y * output->rowBytes, output->width);
}

// libjxl hands over stretches of a row, red first, from several threads at
// once, each on pixels of its own.
void TakePixels(void* opaque, size_t x, size_t y, size_t count, const void* pixels)
{
	auto* output = static_cast<Output*>(opaque);
	if (y >= output->height || x >= output->width || count > output->width - x)
		return;
	uint8* out = output->bits + y * output->rowBytes + x * 4;
	std::memcpy(out, pixels, count * 4);
	SwapRedBlue(out, count);
}

}  // namespace

bool JXLTranslator::Identify(const uint8* header, size_t length, translator_info* info) const
{
	bool bare = length >= sizeof(kCodestream) && std::memcmp(header, kCodestream, sizeof(kCodestream)) == 0;
	bool boxed = length >= sizeof(kContainer) && std::memcmp(header, kContainer, sizeof(kContainer)) == 0;
	if (!bare && !boxed)
		return false;
	Describe(info, B_JXL_FORMAT, 0.8f, 0.8f, "JPEG XL image", "image/jxl");
	return true;
}

status_t JXLTranslator::Translate(BPositionIO* source, BPositionIO* destination) const
{
	SourceBytes bytes;
	status_t status = ReadSource(source, &bytes);
	if (status != B_OK)
		return status;

	std::unique_ptr<JxlDecoder, DecoderDeleter> decoder(JxlDecoderCreate(nullptr));
	if (decoder == nullptr)
		return B_NO_MEMORY;
	std::unique_ptr<void, RunnerDeleter> runner(JxlThreadParallelRunnerCreate(nullptr,
		std::min<size_t>(kMaxThreads, JxlThreadParallelRunnerDefaultNumWorkerThreads())));
	if (runner == nullptr)
		return B_NO_MEMORY;
	if (JxlDecoderSetParallelRunner(decoder.get(), JxlThreadParallelRunner, runner.get())
			!= JXL_DEC_SUCCESS
		|| JxlDecoderSubscribeEvents(decoder.get(), JXL_DEC_BASIC_INFO | JXL_DEC_FULL_IMAGE)
			!= JXL_DEC_SUCCESS
		|| JxlDecoderSetUnpremultiplyAlpha(decoder.get(), JXL_TRUE) != JXL_DEC_SUCCESS
		|| JxlDecoderSetInput(decoder.get(), bytes.data.get(), bytes.size) != JXL_DEC_SUCCESS) {
		return B_ERROR;
	}
	JxlDecoderCloseInput(decoder.get());

	BitmapSink sink(destination);
	Output output;
	const JxlPixelFormat format = {4, JXL_TYPE_UINT8, JXL_NATIVE_ENDIAN, 0};
	for (;;) {
		JxlDecoderStatus event = JxlDecoderProcessInput(decoder.get());
		switch (event) {
			case JXL_DEC_BASIC_INFO: {
				JxlBasicInfo info;
				if (JxlDecoderGetBasicInfo(decoder.get(), &info) != JXL_DEC_SUCCESS)
					return B_ILLEGAL_DATA;
				uint64 width = info.xsize;
				uint64 height = info.ysize;
				// Turned a quarter, the picture shows its sides swapped.
				if (info.orientation >= JXL_ORIENT_TRANSPOSE)
					std::swap(width, height);
				// libjxl keeps each channel of a frame whole, as 32-bit
				// samples, while it decodes.
				uint64 channels = info.num_color_channels + info.num_extra_channels;
				uint64 bytesNeeded = width * height * (4 + 4 * channels);
				if (width == 0 || height == 0)
					return B_NO_TRANSLATOR;
				// The bitmap and what the decoder holds beside it, within the limit.
				if (!WithinImportLimit(width, height, bytesNeeded))
					return RefuseTooLarge(width, height);
				status = sink.Begin(static_cast<uint32>(width), static_cast<uint32>(height),
					info.alpha_bits > 0 ? B_RGBA32 : B_RGB32);
				if (status != B_OK)
					return status;
				output.bits = sink.Image();
				if (output.bits == nullptr)
					return B_NO_MEMORY;
				output.rowBytes = sink.RowBytes();
				output.width = sink.Width();
				output.height = sink.Height();
				break;
			}
			case JXL_DEC_NEED_IMAGE_OUT_BUFFER: {
				if (output.bits == nullptr)
					return B_ILLEGAL_DATA;
				// libjxl writes its own rows far faster than it hands them
				// over: it fills the bitmap red first, and one pass turns
				// that round. Rows with padding take the slower road.
				size_t size = 0;
				if (output.rowBytes == size_t(output.width) * 4
					&& JxlDecoderImageOutBufferSize(decoder.get(), &format, &size) == JXL_DEC_SUCCESS
					&& size == output.rowBytes * output.height) {
					if (JxlDecoderSetImageOutBuffer(decoder.get(), &format, output.bits, size)
							!= JXL_DEC_SUCCESS) {
						return B_ILLEGAL_DATA;
					}
					output.swapLater = true;
				} else if (JxlDecoderSetImageOutCallback(decoder.get(), &format, TakePixels,
						&output) != JXL_DEC_SUCCESS) {
					return B_ILLEGAL_DATA;
				}
				break;
			}
			case JXL_DEC_FULL_IMAGE:
				// The first frame as shown: an animation's others are not read.
				if (output.bits == nullptr)
					return B_ILLEGAL_DATA;
				if (output.swapLater) {
					// On the decoder's threads, a band of rows each.
					uint32 bands = (output.height + kBandRows - 1) / kBandRows;
					if (JxlThreadParallelRunner(runner.get(), &output, NoInit, SwapBand, 0, bands)
							!= 0) {
						return B_ERROR;
					}
				}
				return sink.CommitImage();
			case JXL_DEC_SUCCESS:
			case JXL_DEC_NEED_MORE_INPUT:
			case JXL_DEC_ERROR:
			default:
				// Ended before a whole frame, or damaged.
				return B_ILLEGAL_DATA;
		}
	}
}

}  // namespace platform::detail
