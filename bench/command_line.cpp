// tamsel-res add of a 4096 x 4096 PNG, JPEG and WebP, side by side with the
// tools a user would otherwise script: vips copying the image into its own
// format, then syncing that file (tamsel-res's add is on disk when it
// returns), and ImageMagick converting it to raw BGRA, then syncing that.
// Every run is one process started, as a build would start it.
//
// The three are interleaved: each iteration runs all three in turn, in an
// order that rotates, so that every ratio is taken over the same stretch of
// a shared machine's load. Time is wall time from spawn to exit.
//
// With TAMSEL_RES_BEFORE naming another build's tamsel-res, that one runs in
// the same turns too (tamsel_res_before_ms), for a before-and-after figure
// from one run.
//
// The images are made once with ImageMagick (a plasma fractal: texture the
// encoders cannot shrink to nothing). Outputs go to a folder of this run's
// own. `make bench` installs vips and ImageMagick when they are missing.
#include <benchmark/benchmark.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

extern char** environ;

namespace {

const char* const kFormats[] = {"png", "jpg", "webp"};
const char* const kToolNames[] = {"tamsel_res", "vips", "magick", "tamsel_res_before"};

const std::string& InputFolder()
{
	static const std::string folder = [] {
		std::string path = std::filesystem::temp_directory_path() / "tamsel-bench-cli";
		std::filesystem::create_directories(path);
		return path;
	}();
	return folder;
}

// Outputs of this run only: two runs at once must not remove each other's.
const std::string& OutputFolder()
{
	static const std::string folder = [] {
		std::string pattern = std::filesystem::temp_directory_path() / "tamsel-bench-cli-XXXXXX";
		if (mkdtemp(pattern.data()) == nullptr) {
			std::perror("mkdtemp");
			std::exit(1);
		}
		return pattern;
	}();
	return folder;
}

int Spawn(const std::vector<std::string>& words)
{
	std::vector<char*> argv;
	for (const std::string& word : words)
		argv.push_back(const_cast<char*>(word.c_str()));
	argv.push_back(nullptr);
	pid_t child;
	if (posix_spawnp(&child, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
		return -1;
	int status = 0;
	waitpid(child, &status, 0);
	return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int Shell(const std::string& command)
{
	return Spawn({"/bin/sh", "-c", command});
}

// Made beside its final name and renamed, so that a run started meanwhile
// never reads half an image.
void Make(const std::string& path, const std::string& command)
{
	if (std::filesystem::exists(path))
		return;
	std::string part = path + ".part" + std::to_string(getpid()) + path.substr(path.rfind('.'));
	Shell(command + " '" + part + "'");
	std::filesystem::rename(part, path);
}

// The input in this format, made on first use.
std::string Input(int format)
{
	std::string base = InputFolder() + "/plasma";
	std::string png = base + ".png";
	Make(png, "convert -size 4096x4096 -seed 7 plasma:fractal -blur 0x1 -depth 8");
	std::string path = base + "." + kFormats[format];
	Make(path, "convert '" + png + "' -depth 8 -quality 90");
	return path;
}

struct Tool {
	std::vector<std::string> words;
	std::string output;
};

std::vector<Tool> Tools(int format)
{
	std::string input = Input(format);
	std::string folder = OutputFolder();
	std::string rsrc = folder + "/out.rsrc";
	std::string v = folder + "/out.v";
	std::string bgra = folder + "/out.bgra";
	std::vector<Tool> tools = {
		{{TAMSEL_BINARY_DIR "/tamsel-res", "add", rsrc, input, "--id", "1"}, rsrc},
		{{"/bin/sh", "-c", "vips copy '" + input + "' '" + v + "' && sync '" + v + "'"}, v},
		{{"/bin/sh", "-c",
			 "convert '" + input + "' -depth 8 'BGRA:" + bgra + "' && sync '" + bgra + "'"},
			bgra},
	};
	if (const char* before = std::getenv("TAMSEL_RES_BEFORE"); before != nullptr && *before != 0) {
		std::string old = folder + "/before.rsrc";
		tools.push_back({{before, "add", old, input, "--id", "1"}, old});
	}
	return tools;
}

void BM_AddBesideVipsAndMagick(benchmark::State& state)
{
	int format = static_cast<int>(state.range(0));
	std::vector<Tool> tools = Tools(format);
	const int kTools = static_cast<int>(tools.size());
	double total[4] = {};
	int round = 0;
	for (auto _ : state) {
		for (int i = 0; i < kTools; i++) {
			const Tool& tool = tools[(i + round) % kTools];
			std::filesystem::remove(tool.output);
			auto start = std::chrono::steady_clock::now();
			int status = Spawn(tool.words);
			auto end = std::chrono::steady_clock::now();
			if (status != 0) {
				state.SkipWithError(("failed: " + tool.words.back()).c_str());
				return;
			}
			total[(i + round) % kTools] += std::chrono::duration<double, std::milli>(end - start).count();
		}
		round++;
	}
	for (int i = 0; i < kTools; i++)
		state.counters[std::string(kToolNames[i]) + "_ms"] = total[i] / round;
	state.counters["add_per_vips"] = total[0] / total[1];
	state.counters["add_per_magick"] = total[0] / total[2];
	if (kTools > 3)
		state.counters["before_per_vips"] = total[3] / total[1];
	for (const Tool& tool : tools)
		std::filesystem::remove(tool.output);
}

}  // namespace

BENCHMARK(BM_AddBesideVipsAndMagick)
	->ArgName("png_jpg_webp")
	->Arg(0)
	->Arg(1)
	->Arg(2)
	->Unit(benchmark::kMillisecond)
	->UseRealTime()
	->Iterations(9);

int main(int argc, char** argv)
{
	benchmark::Initialize(&argc, argv);
	benchmark::RunSpecifiedBenchmarks();
	benchmark::Shutdown();
	std::filesystem::remove_all(OutputFolder());
	return 0;
}
