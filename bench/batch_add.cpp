// tamsel-res add of many images in one command, side by side with the two
// tools a build would otherwise run over the same images: ImageMagick
// writing them all into one MIFF, and vips joining them into one .v image,
// each followed by a sync of its output (tamsel-res's add is on disk when
// it returns). Every run is one process started, as a build would start it;
// time is wall time from spawn to the end of the sync.
//
// The images: 10, 100, 1,000 and 10,000 icons of 64 x 64 (PNG), and 20
// photos of 2048 x 2048 (JPEG, quality 90), made on first use in a folder
// that later runs reuse. Each iteration runs the three in turn, in an order
// that rotates, so that every ratio is taken over the same stretch of a
// shared machine's load.
//
// Counters: each tool's time, tamsel-res's time per image, its time over
// the faster peer's, the threads it reads with, and each tool's peak
// memory (the kernel's high-water mark of its resident set, as wait4 gives
// it) in MiB and, for tamsel-res, as a multiple of one bitmap.
// With TAMSEL_RES_BEFORE=<an older tamsel-res>, that build runs in the same
// rounds too (counters before_ms, before_peak_MiB and tamsel_per_before).
// `make bench` installs vips and ImageMagick when they are missing.
#include "SpawnIn.h"
#include "SyntheticImage.h"

#include <benchmark/benchmark.h>

#include <jpeglib.h>

#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr int kIconSide = 64;
constexpr int kPhotoSide = 2048;
constexpr int kPhotos = 20;
const char* const kToolNames[] = {"tamsel_res", "vips", "magick", "before"};

const std::string& InputFolder()
{
	static const std::string folder = [] {
		std::string path = std::filesystem::temp_directory_path() / "tamsel-bench-batch";
		std::filesystem::create_directories(path);
		return path;
	}();
	return folder;
}

// Outputs of this run only: two runs at once must not remove each other's.
const std::string& OutputFolder()
{
	static const std::string folder = [] {
		std::string pattern = std::filesystem::temp_directory_path() / "tamsel-bench-batch-XXXXXX";
		if (mkdtemp(pattern.data()) == nullptr) {
			std::perror("mkdtemp");
			std::exit(1);
		}
		return pattern;
	}();
	return folder;
}

// Written beside its final name and renamed, so that a run started
// meanwhile never reads half an image.
void Keep(const std::string& path, const std::vector<uint8_t>& bytes)
{
	if (std::filesystem::exists(path))
		return;
	std::string part = path + ".part" + std::to_string(getpid());
	std::ofstream(part, std::ios::binary)
		.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
	std::filesystem::rename(part, path);
}

std::vector<uint8_t> EncodeJPEG(const std::vector<uint8_t>& rgb, int side)
{
	jpeg_compress_struct jpeg;
	jpeg_error_mgr errors;
	jpeg.err = jpeg_std_error(&errors);
	jpeg_create_compress(&jpeg);
	unsigned char* buffer = nullptr;
	unsigned long size = 0;
	jpeg_mem_dest(&jpeg, &buffer, &size);
	jpeg.image_width = side;
	jpeg.image_height = side;
	jpeg.input_components = 3;
	jpeg.in_color_space = JCS_RGB;
	jpeg_set_defaults(&jpeg);
	jpeg_set_quality(&jpeg, 90, TRUE);
	jpeg_start_compress(&jpeg, TRUE);
	while (jpeg.next_scanline < jpeg.image_height) {
		JSAMPROW row = const_cast<JSAMPROW>(rgb.data() + size_t(jpeg.next_scanline) * side * 3);
		jpeg_write_scanlines(&jpeg, &row, 1);
	}
	jpeg_finish_compress(&jpeg);
	jpeg_destroy_compress(&jpeg);
	std::vector<uint8_t> out(buffer, buffer + size);
	free(buffer);
	return out;
}

// The picture, made different for each image so that no two files are
// alike.
std::vector<uint8_t> Variant(int side, int index)
{
	std::vector<uint8_t> rgb = SyntheticRGB(side);
	for (size_t i = 0; i < rgb.size(); i += 3)
		rgb[i + 2] = static_cast<uint8_t>(rgb[i + 2] + index * 37);
	return rgb;
}

// The leaf names of the images (icons, or photos), made on first use; the
// tools run in the input folder, so that 10,000 names fit a command line.
std::vector<std::string> Images(int count, bool photos)
{
	std::vector<std::string> names;
	for (int i = 1; i <= count; i++) {
		char leaf[32];
		snprintf(leaf, sizeof(leaf), photos ? "p%02d.jpg" : "%05d.png", i);
		std::string path = InputFolder() + "/" + leaf;
		if (!std::filesystem::exists(path)) {
			Keep(path, photos ? EncodeJPEG(Variant(kPhotoSide, i), kPhotoSide)
				: EncodePNG(Variant(kIconSide, i), kIconSide));
		}
		names.push_back(leaf);
	}
	return names;
}

struct Run {
	double milliseconds = 0;
	long peakKiB = 0;
	bool ok = false;
};

// Runs the words in the input folder; the peak is the child's own.
bool Spawn(const std::vector<std::string>& words, long* peakKiB)
{
	return SpawnIn(InputFolder(), words, peakKiB);
}

struct Tool {
	std::vector<std::string> words;
	std::string output;
	bool sync;   // its output is synced after it
};

std::string Joined(const std::vector<std::string>& names)
{
	std::string text;
	for (const std::string& name : names)
		text += (text.empty() ? "" : " ") + name;
	return text;
}

std::vector<Tool> Tools(const std::vector<std::string>& images)
{
	std::string folder = OutputFolder();
	std::string rsrc = folder + "/out.rsrc";
	std::string miff = folder + "/out.miff";
	std::string v = folder + "/out.v";
	// The real ImageMagick, not a wrapper that may stand before it on PATH.
	std::string convert = std::filesystem::exists("/usr/bin/convert") ? "/usr/bin/convert" : "convert";
	Tool tamsel{{TAMSEL_BINARY_DIR "/tamsel-res", "add", rsrc}, rsrc, false};
	tamsel.words.insert(tamsel.words.end(), images.begin(), images.end());
	tamsel.words.insert(tamsel.words.end(), {"--id", "1"});
	Tool vips{{"vips", "arrayjoin", Joined(images), v, "--across", "40"}, v, true};
	Tool magick{{convert}, miff, true};
	magick.words.insert(magick.words.end(), images.begin(), images.end());
	magick.words.insert(magick.words.end(), {"-depth", "8", miff});
	std::vector<Tool> tools = {tamsel, vips, magick};
	if (const char* before = std::getenv("TAMSEL_RES_BEFORE"); before != nullptr && *before != 0) {
		Tool older = tamsel;
		older.words[0] = before;
		older.output = folder + "/before.rsrc";
		older.words[2] = older.output;
		tools.push_back(older);
	}
	return tools;
}

Run Time(const Tool& tool)
{
	Run run;
	std::filesystem::remove(tool.output);
	auto start = std::chrono::steady_clock::now();
	run.ok = Spawn(tool.words, &run.peakKiB) && (!tool.sync || Spawn({"sync", tool.output}, nullptr));
	run.milliseconds = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now()
		- start).count();
	return run;
}

// The threads tamsel-res reads count images with.
int ThreadsFor(int count)
{
	cpu_set_t set;
	int cores = sched_getaffinity(0, sizeof(set), &set) == 0 ? CPU_COUNT(&set) : 1;
	return std::min(count, std::max(cores, 1));
}

// Arguments: the number of images, then 1 for photos and 0 for icons.
void BM_BatchAddBesideVipsAndMagick(benchmark::State& state)
{
	int count = static_cast<int>(state.range(0));
	bool photos = state.range(1) != 0;
	std::vector<Tool> tools = Tools(Images(count, photos));
	const int kTools = static_cast<int>(tools.size());
	double total[4] = {};
	long peak[4] = {};
	int round = 0;
	for (auto _ : state) {
		for (int i = 0; i < kTools; i++) {
			int which = (i + round) % kTools;
			Run run = Time(tools[which]);
			if (!run.ok) {
				state.SkipWithError((std::string(kToolNames[which]) + " failed").c_str());
				return;
			}
			total[which] += run.milliseconds;
			peak[which] = std::max(peak[which], run.peakKiB);
		}
		round++;
	}
	for (int i = 0; i < kTools; i++) {
		state.counters[std::string(kToolNames[i]) + "_ms"] = total[i] / round;
		state.counters[std::string(kToolNames[i]) + "_peak_MiB"] = double(peak[i]) / 1024;
	}
	state.counters["tamsel_us_per_image"] = total[0] / round * 1000 / count;
	state.counters["tamsel_per_faster"] = total[0] / std::min(total[1], total[2]);
	state.counters["threads"] = ThreadsFor(count);
	if (kTools > 3)
		state.counters["tamsel_per_before"] = total[0] / total[3];
	if (photos) {
		double bitmap = double(kPhotoSide) * kPhotoSide * 4;
		state.counters["tamsel_peak_x_bitmap"] = double(peak[0]) * 1024 / bitmap;
		state.counters["tamsel_peak_budget_MiB"] = (4 * bitmap) / (1 << 20) + 64;
	}
	for (const Tool& tool : tools)
		std::filesystem::remove(tool.output);
}

}  // namespace

BENCHMARK(BM_BatchAddBesideVipsAndMagick)
	->ArgNames({"images", "photos"})
	->Args({10, 0})
	->Args({100, 0})
	->Args({1000, 0})
	->Unit(benchmark::kMillisecond)
	->UseRealTime()
	->Iterations(7);
BENCHMARK(BM_BatchAddBesideVipsAndMagick)
	->ArgNames({"images", "photos"})
	->Args({10000, 0})
	->Args({kPhotos, 1})
	->Unit(benchmark::kMillisecond)
	->UseRealTime()
	->Iterations(3);

int main(int argc, char** argv)
{
	benchmark::Initialize(&argc, argv);
	benchmark::RunSpecifiedBenchmarks();
	benchmark::Shutdown();
	std::filesystem::remove_all(OutputFolder());
	return 0;
}
