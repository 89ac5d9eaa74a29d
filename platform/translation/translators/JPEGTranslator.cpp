#include "JPEGTranslator.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <memory>

#include <jpeglib.h>
#include <jerror.h>

#include "../../support/PositionIO.h"
#include "../detail/BitmapSink.h"
#include "../detail/ImportRefusal.h"
#include "../../interface/BitmapLimits.h"
#include "../TranslatorFormats.h"

namespace platform::detail {

namespace {

constexpr size_t kBufferSize = 64 * 1024;
constexpr JOCTET kFakeEnd[2] = {0xff, JPEG_EOI};

// libjpeg's structures and everything used after setjmp, kept together so
// that a longjmp back from the library finds them intact.
struct Decode {
	jpeg_decompress_struct cinfo{};
	jpeg_error_mgr errors{};
	jpeg_source_mgr sourceManager{};
	jmp_buf jump;
	BPositionIO* source = nullptr;
	BitmapSink* sink = nullptr;
	JOCTET buffer[kBufferSize];
	bool endReached = false;
	// Set by a warning that means pixels were not decoded from the file.
	bool damaged = false;
	status_t status = B_ILLEGAL_DATA;
};

Decode* DecodeOf(j_decompress_ptr cinfo)
{
	return static_cast<Decode*>(cinfo->client_data);
}

void OnErrorExit(j_common_ptr cinfo)
{
	longjmp(static_cast<Decode*>(cinfo->client_data)->jump, 1);
}

void OnMessage(j_common_ptr)
{
}

// libjpeg reports damaged entropy data as warnings and goes on, filling what
// it could not decode with grey or with guesses. Only the warnings that leave
// every pixel decoded from the file let an image through.
bool LeavesPixelsWhole(int code)
{
	switch (code) {
		case JWRN_EXTRANEOUS_DATA:   // stray bytes before a marker, skipped
		case JWRN_JFIF_MAJOR:        // a JFIF version number from the future
		case JWRN_BOGUS_ICC:         // a colour profile the kit does not use
			return true;
		default:
			return false;
	}
}

void OnEmitMessage(j_common_ptr cinfo, int level)
{
	if (level >= 0)
		return;
	if (!LeavesPixelsWhole(cinfo->err->msg_code))
		static_cast<Decode*>(cinfo->client_data)->damaged = true;
}

void InitSource(j_decompress_ptr)
{
}

boolean FillInputBuffer(j_decompress_ptr cinfo)
{
	Decode* decode = DecodeOf(cinfo);
	ssize_t count = decode->source->Read(decode->buffer, kBufferSize);
	if (count <= 0) {
		// A marker that ends the image lets libjpeg stop cleanly; the
		// translation is refused afterwards unless every row was already read.
		decode->endReached = true;
		decode->sourceManager.next_input_byte = kFakeEnd;
		decode->sourceManager.bytes_in_buffer = sizeof(kFakeEnd);
		return TRUE;
	}
	decode->sourceManager.next_input_byte = decode->buffer;
	decode->sourceManager.bytes_in_buffer = static_cast<size_t>(count);
	return TRUE;
}

void SkipInputData(j_decompress_ptr cinfo, long count)
{
	jpeg_source_mgr& manager = DecodeOf(cinfo)->sourceManager;
	while (count > 0) {
		if (manager.bytes_in_buffer == 0)
			FillInputBuffer(cinfo);
		size_t step = std::min(manager.bytes_in_buffer, static_cast<size_t>(count));
		manager.next_input_byte += step;
		manager.bytes_in_buffer -= step;
		count -= static_cast<long>(step);
		if (DecodeOf(cinfo)->endReached)
			return;
	}
}

void TermSource(j_decompress_ptr)
{
}

void ConvertCMYKRow(uint8* row, uint32 width, bool inverted)
{
	for (uint32 x = 0; x < width; x++) {
		uint8* pixel = row + x * 4;
		uint32 c = pixel[0], m = pixel[1], y = pixel[2], k = pixel[3];
		if (!inverted) {
			c = 255 - c;
			m = 255 - m;
			y = 255 - y;
			k = 255 - k;
		}
		// Stored inverted, each value is already "how much light is left".
		pixel[0] = static_cast<uint8>((y * k + 127) / 255);
		pixel[1] = static_cast<uint8>((m * k + 127) / 255);
		pixel[2] = static_cast<uint8>((c * k + 127) / 255);
		pixel[3] = 255;
	}
}

// A file of several scans (a progressive one, most often) is decoded from
// the coefficients of the whole image, which the decoder keeps beside the
// bitmap until the last scan: two bytes each, 64 to a block, in blocks
// rounded up to whole units of each component's sampling.
uint64 CoefficientBytes(const jpeg_decompress_struct& cinfo)
{
	if (!jpeg_has_multiple_scans(const_cast<jpeg_decompress_struct*>(&cinfo)))
		return 0;
	uint64 bytes = 0;
	for (int i = 0; i < cinfo.num_components; i++) {
		const jpeg_component_info& component = cinfo.comp_info[i];
		uint64 h = std::max(component.h_samp_factor, 1);
		uint64 v = std::max(component.v_samp_factor, 1);
		uint64 across = (uint64(component.width_in_blocks) + h - 1) / h * h;
		uint64 down = (uint64(component.height_in_blocks) + v - 1) / v * v;
		bytes += across * down * DCTSIZE2 * sizeof(JCOEF);
	}
	return bytes;
}

// Kept apart from Translate so that no C++ object with a destructor lives in
// the frame that setjmp returns to twice.
void Run(Decode& decode)
{
	jpeg_decompress_struct& cinfo = decode.cinfo;
	if (setjmp(decode.jump) != 0) {
		if (decode.status != B_NO_MEMORY)
			decode.status = B_ILLEGAL_DATA;
		return;
	}
	if (jpeg_read_header(&cinfo, TRUE) != JPEG_HEADER_OK)
		return;
	decode.status = CheckImportSize(cinfo.image_width, cinfo.image_height);
	if (decode.status != B_OK)
		return;
	decode.status = CheckDecoderHolds(cinfo.image_width, cinfo.image_height,
		CoefficientBytes(cinfo));
	if (decode.status != B_OK)
		return;

	bool cmyk = cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK;
	cinfo.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_BGRA;
	jpeg_start_decompress(&cinfo);
	if (cinfo.output_components != 4 || decode.endReached || decode.damaged)
		return;

	decode.status = decode.sink->Begin(cinfo.output_width, cinfo.output_height, B_RGB32);
	if (decode.status != B_OK)
		return;
	for (uint32 y = 0; y < cinfo.output_height; y++) {
		JSAMPROW row = decode.sink->Row(y);
		if (row == nullptr) {
			decode.status = B_NO_MEMORY;
			return;
		}
		if (jpeg_read_scanlines(&cinfo, &row, 1) != 1 || decode.endReached || decode.damaged) {
			decode.status = B_ILLEGAL_DATA;
			return;
		}
		if (cmyk)
			ConvertCMYKRow(row, cinfo.output_width, cinfo.saw_Adobe_marker);
		decode.status = decode.sink->CommitRow(y);
		if (decode.status != B_OK)
			return;
	}
	decode.status = B_OK;
}

}  // namespace

bool JPEGTranslator::Identify(const uint8* header, size_t length, translator_info* info) const
{
	if (length < 3 || header[0] != 0xff || header[1] != 0xd8 || header[2] != 0xff)
		return false;
	Describe(info, B_JPEG_FORMAT, 0.8f, 0.8f, "JPEG image", "image/jpeg");
	return true;
}

status_t JPEGTranslator::Translate(BPositionIO* source, BPositionIO* destination) const
{
	auto decode = std::make_unique<Decode>();
	BitmapSink sink(destination);
	decode->source = source;
	decode->sink = &sink;

	jpeg_decompress_struct& cinfo = decode->cinfo;
	cinfo.err = jpeg_std_error(&decode->errors);
	decode->errors.error_exit = OnErrorExit;
	decode->errors.output_message = OnMessage;
	decode->errors.emit_message = OnEmitMessage;
	cinfo.client_data = decode.get();
	if (setjmp(decode->jump) != 0)
		return B_NO_MEMORY;
	jpeg_create_decompress(&cinfo);

	jpeg_source_mgr& manager = decode->sourceManager;
	manager.init_source = InitSource;
	manager.fill_input_buffer = FillInputBuffer;
	manager.skip_input_data = SkipInputData;
	manager.resync_to_restart = jpeg_resync_to_restart;
	manager.term_source = TermSource;
	cinfo.src = &manager;

	Run(*decode);
	jpeg_destroy_decompress(&cinfo);
	return decode->status;
}

}  // namespace platform::detail
