// tamsel-res add of a 4096 x 4096 PNG, JPEG and WebP, side by side with the
// tools a user would otherwise script: vips copying the image into its own
// format (then sync, since tamsel-res's add is on disk when it returns), and
// ImageMagick converting it to raw BGRA (then sync). Every case is one
// process started per iteration, as a build would start it.
//
// The images are made once with ImageMagick (a plasma fractal: texture the
// encoders cannot shrink to nothing). `make bench` installs vips and
// ImageMagick when they are missing.
#include <benchmark/benchmark.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

extern char** environ;

namespace {

const char* const kFormats[] = {"png", "jpg", "webp"};

const std::string& Folder()
{
	static const std::string folder = [] {
		std::string path = std::filesystem::temp_directory_path() / "tamsel-bench-cli";
		std::filesystem::create_directories(path);
		return path;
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

// The input in this format, made on first use.
std::string Input(int format)
{
	std::string base = Folder() + "/plasma";
	std::string png = base + ".png";
	if (!std::filesystem::exists(png)) {
		Shell("convert -size 4096x4096 -seed 7 plasma:fractal -blur 0x1 -depth 8 '" + png + "'");
	}
	std::string path = base + "." + kFormats[format];
	if (!std::filesystem::exists(path))
		Shell("convert '" + png + "' -depth 8 -quality 90 '" + path + "'");
	return path;
}

void Run(benchmark::State& state, const std::vector<std::string>& words, const std::string& output)
{
	for (auto _ : state) {
		state.PauseTiming();
		std::filesystem::remove(output);
		state.ResumeTiming();
		if (Spawn(words) != 0) {
			state.SkipWithError(("failed: " + words[0] + " " + words.back()).c_str());
			return;
		}
	}
}

void BM_TamselResAdd(benchmark::State& state)
{
	std::string input = Input(int(state.range(0)));
	std::string output = Folder() + "/out.rsrc";
	Run(state, {TAMSEL_BINARY_DIR "/tamsel-res", "add", output, input, "--id", "1"}, output);
}

void BM_VipsCopy(benchmark::State& state)
{
	std::string input = Input(int(state.range(0)));
	std::string output = Folder() + "/out.v";
	Run(state, {"/bin/sh", "-c", "vips copy '" + input + "' '" + output + "' && sync"}, output);
}

void BM_MagickToBgra(benchmark::State& state)
{
	std::string input = Input(int(state.range(0)));
	std::string output = Folder() + "/out.bgra";
	Run(state,
		{"/bin/sh", "-c", "convert '" + input + "' -depth 8 'BGRA:" + output + "' && sync"}, output);
}

}  // namespace

// Per format, the three side by side, so that each ratio is measured within
// one stretch of the machine's load.
int main(int argc, char** argv)
{
	const char* names[] = {"TamselResAdd", "VipsCopy", "MagickToBgra"};
	void (*cases[])(benchmark::State&) = {BM_TamselResAdd, BM_VipsCopy, BM_MagickToBgra};
	for (int format = 0; format < 3; format++) {
		for (int c = 0; c < 3; c++) {
			benchmark::RegisterBenchmark((std::string(names[c]) + "/" + kFormats[format]).c_str(),
				cases[c])
				->Arg(format)
				->Unit(benchmark::kMillisecond)
				->UseRealTime()
				->Iterations(8);
		}
	}
	benchmark::Initialize(&argc, argv);
	benchmark::RunSpecifiedBenchmarks();
	benchmark::Shutdown();
	return 0;
}
