// What importing a large image costs: translating a 4096 x 4096 PNG, JPEG,
// WebP, AVIF, HEIC and JPEG XL into a bitmap, archiving it and flattening the archive, against a
// plain decode of the same file with the same library, asked for the same
// blue-first bytes with the same decoder options, into pixel memory got the
// way the bitmap gets its own (a BBitmap's, its pages faulted in beside the
// decode as the bitmap stream does it, so both pay the same page faults).
// The images are made here, by encoding a synthetic picture (AVIF, HEIC and
// JPEG XL with the libraries' own command-line encoders, at their quick
// settings). libheif decodes only into memory of its own, so its plain
// decode leaves the pixels there.
//
// BM_ImportBesideDecode times the two alternately, in one loop, and gives
// import / decode: the overhead of the kit. "pages" 0 runs it all without
// huge pages (BenchAllocation.h), 1 lets both have them, as the kit asks for
// a large bitmap; the baseline's memory is a bitmap's in both, so it is
// what the kit gets either way. "reuse" 1 lets the archive's field reuse the
// block the kit keeps from the previous iteration, 0 keeps it on fresh
// memory as the program's single import is. The PeakMemory cases report the
// peak resident memory of a whole add, in bitmap and in picture mode, as a
// multiple of the bitmap's size (each runs in a child process of its own),
// beside a plain decode's.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include <jpeglib.h>
#include <png.h>
#include <webp/decode.h>
#include <webp/encode.h>
#include <avif/avif.h>
#include <jxl/decode.h>
#include <jxl/thread_parallel_runner.h>
#include <libheif/heif.h>

#include <app/Message.h>
#include <import/ImageImport.h>
#include <interface/Bitmap.h>
#include <interface/View.h>
#include <storage/File.h>
#include <storage/Resources.h>
#include <support/GatheredData.h>
#include <support/MemoryIO.h>
#include <translation/BitmapStream.h>
#include <translation/detail/PagePopulator.h>
#include <translation/TranslatorRoster.h>

#include "BenchAllocation.h"
#include "PeakMemory.h"
#include "SyntheticImage.h"

namespace {

constexpr int kSide = 4096;
constexpr size_t kBitmapBytes = size_t(kSide) * kSide * 4;

enum Format { kPNG, kJPEG, kWebP, kAVIF, kHEIC, kJXL, kFormatCount };

std::vector<uint8_t> EncodeJPEG(const std::vector<uint8_t>& rgb)
{
	jpeg_compress_struct cinfo;
	jpeg_error_mgr errors;
	cinfo.err = jpeg_std_error(&errors);
	jpeg_create_compress(&cinfo);
	unsigned char* buffer = nullptr;
	unsigned long size = 0;
	jpeg_mem_dest(&cinfo, &buffer, &size);
	cinfo.image_width = kSide;
	cinfo.image_height = kSide;
	cinfo.input_components = 3;
	cinfo.in_color_space = JCS_RGB;
	jpeg_set_defaults(&cinfo);
	jpeg_set_quality(&cinfo, 90, TRUE);
	jpeg_start_compress(&cinfo, TRUE);
	while (cinfo.next_scanline < cinfo.image_height) {
		JSAMPROW row = const_cast<JSAMPROW>(rgb.data() + size_t(cinfo.next_scanline) * kSide * 3);
		jpeg_write_scanlines(&cinfo, &row, 1);
	}
	jpeg_finish_compress(&cinfo);
	std::vector<uint8_t> out(buffer, buffer + size);
	jpeg_destroy_compress(&cinfo);
	std::free(buffer);
	return out;
}

std::vector<uint8_t> EncodeWebP(const std::vector<uint8_t>& rgb)
{
	uint8_t* output = nullptr;
	size_t size = WebPEncodeRGB(rgb.data(), kSide, kSide, kSide * 3, 80, &output);
	std::vector<uint8_t> out(output, output + size);
	WebPFree(output);
	return out;
}

// The picture through a command-line encoder: its PNG written to a scratch
// folder, the command run there on in.png to make out.<suffix>.
std::vector<uint8_t> EncodeWithTool(const std::vector<uint8_t>& png, const char* command,
	const char* suffix)
{
	char folder[] = "/tmp/bench-encode-XXXXXX";
	if (mkdtemp(folder) == nullptr)
		return {};
	std::string in = std::string(folder) + "/in.png";
	std::string out = std::string(folder) + "/out." + suffix;
	std::vector<uint8_t> encoded;
	if (FILE* file = std::fopen(in.c_str(), "wb")) {
		bool written = std::fwrite(png.data(), 1, png.size(), file) == png.size();
		if (std::fclose(file) == 0 && written) {
			std::string line = std::string("cd ") + folder + " && " + command + " >/dev/null 2>&1";
			if (std::system(line.c_str()) == 0) {
				if (FILE* result = std::fopen(out.c_str(), "rb")) {
					uint8_t buffer[65536];
					for (size_t n; (n = std::fread(buffer, 1, sizeof(buffer), result)) > 0;)
						encoded.insert(encoded.end(), buffer, buffer + n);
					std::fclose(result);
				}
			}
		}
	}
	unlink(in.c_str());
	unlink(out.c_str());
	rmdir(folder);
	return encoded;
}

const std::vector<uint8_t>& Encoded(Format format)
{
	static const std::vector<uint8_t> rgb = SyntheticRGB(kSide);
	static const std::vector<uint8_t> png = EncodePNG(rgb, kSide);
	static std::vector<uint8_t> files[kFormatCount];
	static bool made[kFormatCount] = {};
	if (!made[format]) {
		switch (format) {
			case kPNG:
				files[format] = png;
				break;
			case kJPEG:
				files[format] = EncodeJPEG(rgb);
				break;
			case kWebP:
				files[format] = EncodeWebP(rgb);
				break;
			case kAVIF:
				files[format] = EncodeWithTool(png, "avifenc -s 10 -j all -y 420 in.png out.avif", "avif");
				break;
			case kHEIC:
				files[format] = EncodeWithTool(png, "heif-enc -q 80 -p preset=ultrafast in.png -o out.heic", "heic");
				break;
			case kJXL:
				files[format] = EncodeWithTool(png, "cjxl in.png out.jxl -d 1 -e 3", "jxl");
				break;
			default:
				break;
		}
		made[format] = true;
	}
	return files[format];
}

// The program's road, through its own functions: translate, the archive
// taking the bitmap's pixels over, flatten into the pieces that go to the
// file (the pixels referred to where the archive holds them), free it all.
bool Import(const std::vector<uint8_t>& file)
{
	BMemoryIO source(file.data(), file.size());
	BMessage archive(kImportArchive);
	if (TranslateImage(&source, &archive) != B_OK)
		return false;
	BGatheredData flattened;
	if (archive.Flatten(&flattened) != B_OK)
		return false;
	benchmark::DoNotOptimize(flattened.Size());
	return true;
}

struct PNGReader {
	const std::vector<uint8_t>* file;
	size_t offset;
};

void ReadPNG(png_structp png, png_bytep data, png_size_t length)
{
	auto* reader = static_cast<PNGReader*>(png_get_io_ptr(png));
	if (reader->offset + length > reader->file->size())
		png_error(png, "short");
	std::memcpy(data, reader->file->data() + reader->offset, length);
	reader->offset += length;
}

bool PlainDecodePNG(const std::vector<uint8_t>& file, uint8_t* pixels)
{
	png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
	png_infop info = png_create_info_struct(png);
	PNGReader reader{&file, 0};
	if (setjmp(png_jmpbuf(png)) != 0) {
		png_destroy_read_struct(&png, &info, nullptr);
		return false;
	}
	png_set_read_fn(png, &reader, ReadPNG);
	png_read_info(png, info);
	png_set_filler(png, 0xff, PNG_FILLER_AFTER);
	png_set_bgr(png);
	png_read_update_info(png, info);
	for (int y = 0; y < kSide; y++)
		png_read_row(png, pixels + size_t(y) * kSide * 4, nullptr);
	png_destroy_read_struct(&png, &info, nullptr);
	return true;
}

bool PlainDecodeJPEG(const std::vector<uint8_t>& file, uint8_t* pixels)
{
	jpeg_decompress_struct cinfo;
	jpeg_error_mgr errors;
	cinfo.err = jpeg_std_error(&errors);
	jpeg_create_decompress(&cinfo);
	jpeg_mem_src(&cinfo, file.data(), file.size());
	jpeg_read_header(&cinfo, TRUE);
	cinfo.out_color_space = JCS_EXT_BGRA;
	jpeg_start_decompress(&cinfo);
	while (cinfo.output_scanline < cinfo.output_height) {
		JSAMPROW row = pixels + size_t(cinfo.output_scanline) * kSide * 4;
		jpeg_read_scanlines(&cinfo, &row, 1);
	}
	jpeg_finish_decompress(&cinfo);
	jpeg_destroy_decompress(&cinfo);
	return true;
}

// With the threaded loop filter, as the translator decodes.
bool PlainDecodeWebP(const std::vector<uint8_t>& file, uint8_t* pixels)
{
	WebPDecoderConfig config;
	if (!WebPInitDecoderConfig(&config))
		return false;
	config.options.use_threads = 1;
	config.output.colorspace = MODE_BGRA;
	config.output.is_external_memory = 1;
	config.output.u.RGBA.rgba = pixels;
	config.output.u.RGBA.stride = kSide * 4;
	config.output.u.RGBA.size = kBitmapBytes;
	bool ok = WebPDecode(file.data(), file.size(), &config) == VP8_STATUS_OK;
	WebPFreeDecBuffer(&config.output);
	return ok;
}

unsigned Threads()
{
	return std::max(1u, std::thread::hardware_concurrency());
}

// Every thread (the translator stops at eight, which decode it no slower
// and hold less: the ratio shows what that costs), libavif's conversion
// straight into the pixel memory.
bool PlainDecodeAVIF(const std::vector<uint8_t>& file, uint8_t* pixels)
{
	avifDecoder* decoder = avifDecoderCreate();
	decoder->maxThreads = static_cast<int>(Threads());
	decoder->ignoreExif = AVIF_TRUE;
	decoder->ignoreXMP = AVIF_TRUE;
	bool ok = avifDecoderSetIOMemory(decoder, file.data(), file.size()) == AVIF_RESULT_OK
		&& avifDecoderParse(decoder) == AVIF_RESULT_OK
		&& avifDecoderNextImage(decoder) == AVIF_RESULT_OK;
	if (ok) {
		avifRGBImage rgb;
		avifRGBImageSetDefaults(&rgb, decoder->image);
		rgb.format = AVIF_RGB_FORMAT_BGRA;
		rgb.depth = 8;
		rgb.pixels = pixels;
		rgb.rowBytes = kSide * 4;
		ok = avifImageYUVToRGB(decoder->image, &rgb) == AVIF_RESULT_OK;
	}
	avifDecoderDestroy(decoder);
	return ok;
}

// libheif decodes into an image of its own: the plain decode stops there,
// the pixels memory left untouched.
bool PlainDecodeHEIC(const std::vector<uint8_t>& file, uint8_t* /*pixels*/)
{
	heif_context* context = heif_context_alloc();
	heif_context_set_max_decoding_threads(context, static_cast<int>(Threads()));
	heif_image_handle* handle = nullptr;
	heif_image* image = nullptr;
	bool ok = heif_context_read_from_memory_without_copy(context, file.data(), file.size(),
			nullptr).code == heif_error_Ok
		&& heif_context_get_primary_image_handle(context, &handle).code == heif_error_Ok
		&& heif_decode_image(handle, &image, heif_colorspace_RGB, heif_chroma_interleaved_RGB,
			nullptr).code == heif_error_Ok;
	if (image != nullptr)
		heif_image_release(image);
	if (handle != nullptr)
		heif_image_handle_release(handle);
	heif_context_free(context);
	return ok;
}

// Into the pixel memory, red first (libjxl has no blue-first output), on
// libjxl's own count of threads (the translator stops at eight: the ratio
// shows what that costs).
bool PlainDecodeJXL(const std::vector<uint8_t>& file, uint8_t* pixels)
{
	JxlDecoder* decoder = JxlDecoderCreate(nullptr);
	void* runner = JxlThreadParallelRunnerCreate(nullptr, JxlThreadParallelRunnerDefaultNumWorkerThreads());
	JxlDecoderSetParallelRunner(decoder, JxlThreadParallelRunner, runner);
	JxlDecoderSubscribeEvents(decoder, JXL_DEC_FULL_IMAGE);
	JxlDecoderSetInput(decoder, file.data(), file.size());
	JxlDecoderCloseInput(decoder);
	const JxlPixelFormat format = {4, JXL_TYPE_UINT8, JXL_NATIVE_ENDIAN, 0};
	bool ok = false;
	for (;;) {
		JxlDecoderStatus status = JxlDecoderProcessInput(decoder);
		if (status == JXL_DEC_NEED_IMAGE_OUT_BUFFER) {
			if (JxlDecoderSetImageOutBuffer(decoder, &format, pixels, kBitmapBytes) != JXL_DEC_SUCCESS)
				break;
			continue;
		}
		ok = status == JXL_DEC_FULL_IMAGE;
		break;
	}
	JxlThreadParallelRunnerDestroy(runner);
	JxlDecoderDestroy(decoder);
	return ok;
}

bool PlainDecode(Format format)
{
	const std::vector<uint8_t>& file = Encoded(format);
	// Pixel memory as a translated bitmap gets it, its pages faulted in
	// beside the decode as the bitmap stream has them. Huge pages or none
	// follow the process's setting, for the bitmap as for this.
	BBitmap memory(BRect(0, 0, kSide - 1, kSide - 1), B_RGB32);
	if (!memory.IsValid() || size_t(memory.BitsSize()) != kBitmapBytes)
		return false;
	auto* pixels = static_cast<uint8_t*>(memory.Bits());
	platform::detail::PagePopulator populator;
	populator.Start(pixels, kBitmapBytes);
	bool ok = false;
	switch (format) {
		case kPNG:
			ok = PlainDecodePNG(file, pixels);
			break;
		case kJPEG:
			ok = PlainDecodeJPEG(file, pixels);
			break;
		case kWebP:
			ok = PlainDecodeWebP(file, pixels);
			break;
		case kAVIF:
			ok = PlainDecodeAVIF(file, pixels);
			break;
		case kHEIC:
			ok = PlainDecodeHEIC(file, pixels);
			break;
		case kJXL:
			ok = PlainDecodeJXL(file, pixels);
			break;
		default:
			break;
	}
	populator.Finish();
	benchmark::DoNotOptimize(pixels[kBitmapBytes / 2]);
	return ok;
}

// The import and the plain decode in turn, which goes first alternating, so
// that both see the same stretch of a shared machine's load.
void BM_ImportBesideDecode(benchmark::State& state)
{
	Format format = static_cast<Format>(state.range(0));
	const std::vector<uint8_t>& file = Encoded(format);
	bench_allocation::HugePages pages(state.range(1) != 0);
	if (state.range(2) != 0)
		bench_allocation::LetLargeFieldsReuse(kBitmapBytes);
	else
		bench_allocation::KeepLargeFieldsFresh(kBitmapBytes);
	BTranslatorRoster::Default();
	double importMs = 0;
	double decodeMs = 0;
	int64_t round = 0;
	std::vector<double> pairRatios;
	for (auto _ : state) {
		double pair[2] = {};
		for (int turn = 0; turn < 2; turn++) {
			bool importing = (turn + round) % 2 == 0;
			auto start = std::chrono::steady_clock::now();
			bool ok = importing ? Import(file) : PlainDecode(format);
			double ms = std::chrono::duration<double, std::milli>(
				std::chrono::steady_clock::now() - start).count();
			if (!ok) {
				state.SkipWithError(importing ? "import failed" : "decode failed");
				return;
			}
			(importing ? importMs : decodeMs) += ms;
			pair[importing ? 0 : 1] = ms;
		}
		pairRatios.push_back(pair[0] / pair[1]);
		round++;
	}
	// The median of each round's own ratio: one round slowed by a neighbour's
	// burst of work moves it less than it moves the totals.
	std::sort(pairRatios.begin(), pairRatios.end());
	size_t middle = pairRatios.size() / 2;
	state.counters["median_import_per_decode"] = pairRatios.size() % 2 != 0
		? pairRatios[middle]
		: (pairRatios[middle - 1] + pairRatios[middle]) / 2;
	state.counters["import_ms"] = importMs / double(round);
	state.counters["decode_ms"] = decodeMs / double(round);
	state.counters["import_per_decode"] = importMs / decodeMs;
	state.counters["file_MiB"] = double(file.size()) / (1 << 20);
}

// Translation alone, the bitmap deleted: the kit's own cost over the library.
void BM_Translate(benchmark::State& state)
{
	Format format = static_cast<Format>(state.range(0));
	const std::vector<uint8_t>& file = Encoded(format);
	bench_allocation::HugePages pages(state.range(1) != 0);
	for (auto _ : state) {
		BMemoryIO source(file.data(), file.size());
		BBitmapStream stream;
		if (BTranslatorRoster::Default()->Translate(&source, nullptr, nullptr, &stream,
				B_TRANSLATOR_BITMAP) != B_OK) {
			state.SkipWithError("translation failed");
			return;
		}
	}
}

// Peak resident memory that one add takes, as a multiple of the bitmap's
// size, from the kernel's own high-water mark (VmHWM) in a child process
// that does nothing but the add. The mark is reset first (clear_refs 5), so
// that what the child inherits from this process counts only as the start.
//
// Run these on their own (--benchmark_filter=PeakMemory). The child starts
// with its parent's memory, and after the timing benchmarks that includes a
// large freed block the message kit keeps resident for reuse: a road that
// copies the pixels into a message field takes that block again without a
// page of growth, and reads one bitmap low. That is where a thread sampling
// VmRSS (2.02) and VmHWM (1.02) once seemed to disagree: read in the same
// child they agree to a hundredth, 2.02 for the copying road when it runs
// alone and 1.02 for both after the timing benchmarks. The run differed,
// not the instrument, so the sampler went.
template <class Work>
double PeakMultiple(Work work)
{
	return peak_memory::PeakMultiple([&] { return work() ? 1 : -1; }, double(kBitmapBytes));
}

// Arguments: the format, then 0 for bitmap mode and 1 for picture mode.
void BM_PeakMemory(benchmark::State& state)
{
	Format format = static_cast<Format>(state.range(0));
	bool picture = state.range(1) != 0;
	const std::vector<uint8_t>& file = Encoded(format);
	BTranslatorRoster::Default();
	char path[] = "/tmp/bench-peak-XXXXXX";
	int fd = mkstemp(path);
	if (fd < 0) {
		state.SkipWithError("no scratch file");
		return;
	}
	close(fd);
	double add = 0;
	double plain = 0;
	for (auto _ : state) {
		add = PeakMultiple([&] { return peak_memory::AddImage(file, picture, path) == B_OK; });
		plain = PeakMultiple([&] { return PlainDecode(format); });
	}
	unlink(path);
	if (add < 0 || plain < 0)
		state.SkipWithError("the add failed");
	state.counters["add_x_bitmap"] = add;
	state.counters["plain_x_bitmap"] = plain;
}

// The format argument: 0 PNG, 1 JPEG, 2 WebP, 3 AVIF, 4 HEIC, 5 JPEG XL.
constexpr const char* kFormatArg = "png_jpeg_webp_avif_heic_jxl";

void Modes(benchmark::internal::Benchmark* b)
{
	b->ArgNames({kFormatArg, "picture"});
	for (int format : {kPNG, kJPEG, kWebP, kAVIF, kHEIC, kJXL})
		for (int picture : {0, 1})
			b->Args({format, picture});
	b->Unit(benchmark::kMillisecond);
}

void Formats(benchmark::internal::Benchmark* b)
{
	b->ArgNames({kFormatArg, "pages"})
		->ArgsProduct({{kPNG, kJPEG, kWebP, kAVIF, kHEIC, kJXL}, {0, 1}})
		->Unit(benchmark::kMillisecond);
}

void FormatsAndReuse(benchmark::internal::Benchmark* b)
{
	b->ArgNames({kFormatArg, "pages", "reuse"})
		->ArgsProduct({{kPNG, kJPEG, kWebP, kAVIF, kHEIC, kJXL}, {0, 1}, {0, 1}})
		->Unit(benchmark::kMillisecond);
}

}  // namespace

BENCHMARK(BM_ImportBesideDecode)->Apply(FormatsAndReuse)->Iterations(16);
BENCHMARK(BM_Translate)->Apply(Formats);
BENCHMARK(BM_PeakMemory)->Apply(Modes)->Iterations(1);

BENCHMARK_MAIN();
