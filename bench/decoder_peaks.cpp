// What each format's decoder holds beside its bitmap: the peak resident
// memory of a whole add (translate, archive, re-record as a picture in
// picture mode, flatten and store), from the kernel's high-water mark
// (VmHWM) in a child process that does nothing else, as a multiple of the
// bitmap's size. Every format the roster reads is here, in the encodings
// whose decoders differ: baseline and progressive JPEG, lossy, lossless and
// animated WebP, BMP of each depth, and the gdk-pixbuf road (GIF, TIFF, SVG
// plain and with a Gaussian blur). The files are made here by ImageMagick
// from one picture, 4096 x 4096 (a 64 MiB bitmap), so that what a decoder
// keeps per pixel shows well above the fixed amount it keeps besides.
//
// Run it on its own: bench_decoder_peaks. Each case reports add_x_bitmap;
// "picture" 1 is picture mode. An image whose decoder would hold more than
// the decoders' budget is refused before its decode: its label says so.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include <app/Message.h>
#include <import/ImageImport.h>
#include <interface/Bitmap.h>
#include <interface/View.h>
#include <storage/File.h>
#include <storage/Resources.h>
#include <support/Errors.h>
#include <support/MemoryIO.h>
#include <translation/TranslatorRoster.h>

#include "PeakMemory.h"

namespace {

constexpr int kSide = 4096;
constexpr double kBitmapBytes = double(kSide) * kSide * 4;

struct Case {
	const char* name;
	const char* file;
	// ImageMagick's arguments after the source picture; null for a file
	// written here.
	const char* convert;
};

const Case kCases[] = {
	{"png", "image.png", "-depth 8"},
	{"jpeg_baseline", "baseline.jpg", "-quality 90"},
	{"jpeg_progressive", "progressive.jpg", "-quality 90 -interlace Plane"},
	{"webp_lossy", "lossy.webp", "-quality 80"},
	{"webp_lossless", "lossless.webp", "-define webp:lossless=true"},
	{"webp_animated", "animated.webp", nullptr},
	{"bmp_1bit", "one.bmp", "-monochrome -type bilevel BMP3:"},
	{"bmp_4bit", "four.bmp", "-colors 16 -depth 4 -compress None BMP3:"},
	{"bmp_8bit", "eight.bmp", "-colors 256 -type palette -compress None BMP3:"},
	{"bmp_24bit", "twentyfour.bmp", "-type truecolor BMP3:"},
	{"bmp_32bit", "thirtytwo.bmp", "-alpha set -channel A -evaluate set 50% BMP:"},
	{"gif", "image.gif", "-colors 256"},
	{"tiff", "image.tiff", "-depth 8 -compress lzw"},
	{"svg_plain", "plain.svg", nullptr},
	{"svg_blur", "blur.svg", nullptr},
};

std::string Folder()
{
	static std::string folder = [] {
		char name[] = "/tmp/bench-peaks-XXXXXX";
		return std::string(mkdtemp(name) != nullptr ? name : "");
	}();
	return folder;
}

bool WriteText(const std::string& path, const std::string& text)
{
	std::ofstream out(path);
	out << text;
	return bool(out);
}

std::string Svg(bool blur)
{
	std::string side = std::to_string(kSide);
	std::string svg = "<svg xmlns='http://www.w3.org/2000/svg' width='" + side + "' height='"
		+ side + "'>";
	if (blur)
		svg += "<filter id='b'><feGaussianBlur stdDeviation='4'/></filter>";
	svg += "<rect width='100%' height='100%' fill='#c83214'" + std::string(blur ? " filter='url(#b)'" : "")
		+ "/><circle cx='50%' cy='50%' r='30%' fill='#32c864'/></svg>\n";
	return svg;
}

// The file of a case, made once.
std::string Made(const Case& c)
{
	std::string folder = Folder();
	std::string path = folder + "/" + c.file;
	if (access(path.c_str(), R_OK) == 0)
		return path;
	std::string source = folder + "/source.png";
	std::string side = std::to_string(kSide);
	if (access(source.c_str(), R_OK) != 0) {
		std::string make = "convert -size 512x512 gradient:'#c83214-#3214c8' -rotate 30 -resize "
			+ side + "x" + side + "! -depth 8 '" + source + "'";
		if (std::system(make.c_str()) != 0)
			return "";
	}
	std::string command;
	if (std::string(c.name) == "svg_plain" || std::string(c.name) == "svg_blur")
		return WriteText(path, Svg(std::string(c.name) == "svg_blur")) ? path : "";
	if (std::string(c.name) == "webp_animated") {
		command = "convert -size " + side + "x" + side + " xc:'#c83214' xc:'#32c864' -loop 0 '"
			+ path + "'";
	} else {
		std::string arguments = c.convert;
		std::string prefix;
		size_t colon = arguments.rfind(' ');
		std::string last = colon == std::string::npos ? arguments : arguments.substr(colon + 1);
		if (!last.empty() && last.back() == ':') {
			prefix = last;
			arguments = colon == std::string::npos ? "" : arguments.substr(0, colon);
		}
		command = "convert '" + source + "' " + arguments + " '" + prefix + path + "'";
	}
	if (std::system(command.c_str()) != 0)
		return "";
	return path;
}

std::vector<uint8_t> ReadWhole(const std::string& path)
{
	std::ifstream in(path, std::ios::binary);
	return std::vector<uint8_t>(std::istreambuf_iterator<char>(in),
		std::istreambuf_iterator<char>());
}

// As bench/import.cpp measures it: the high-water mark reset in the child,
// its growth over the resident memory it started with. -1 when the add
// failed, -2 when the image was refused before its decode.
double PeakMultiple(const std::vector<uint8_t>& file, bool picture, const std::string& path)
{
	return peak_memory::PeakMultiple([&] {
		status_t status = peak_memory::AddImage(file, picture, path.c_str());
		return status == B_OK ? 1 : status == B_IMAGE_TOO_LARGE_TO_DECODE ? 0 : -1;
	}, kBitmapBytes);
}

void BM_DecoderPeak(benchmark::State& state)
{
	const Case& c = kCases[state.range(0)];
	bool picture = state.range(1) != 0;
	state.SetLabel(c.name);
	std::string path = Made(c);
	if (path.empty()) {
		state.SkipWithError("ImageMagick made no file (scripts/setup.sh installs it)");
		return;
	}
	std::vector<uint8_t> file = ReadWhole(path);
	BTranslatorRoster::Default();
	std::string out = Folder() + "/out.rsrc";
	double add = 0;
	for (auto _ : state)
		add = PeakMultiple(file, picture, out);
	if (add == -2) {
		state.SetLabel(std::string(c.name) + " refused: too large to decode in memory");
		add = 0;
	} else if (add < 0) {
		state.SkipWithError("the add failed");
	}
	state.counters["add_x_bitmap"] = add;
	state.counters["file_MiB"] = double(file.size()) / (1 << 20);
}

void Cases(benchmark::internal::Benchmark* b)
{
	b->ArgNames({"format", "picture"});
	for (int i = 0; i < int(sizeof(kCases) / sizeof(kCases[0])); i++)
		for (int picture : {0, 1})
			b->Args({i, picture});
	b->Unit(benchmark::kMillisecond)->Iterations(1);
}

}  // namespace

BENCHMARK(BM_DecoderPeak)->Apply(Cases);

BENCHMARK_MAIN();
