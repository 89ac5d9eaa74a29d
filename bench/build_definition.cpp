// tamsel-res build of a definition naming 1,000 icons, beside tamsel-res add
// of the same 1,000 icons with the same IDs and names, in the same rounds:
// what reading the definition and the choice of road cost over the add
// itself. Both write the same bytes (the tests check that), both are durable
// on return; each run is one process started, timed from spawn to its end.
// The two take turns, the order alternating each round, so that the ratio is
// taken over the same stretch of a shared machine's load.
//
// Counters: each one's median time over the rounds, and the median of the
// rounds' ratios of build over add (goal: at most 1.1). Medians, since a
// shared machine's load comes in bursts that a mean takes in whole.
#include "SpawnIn.h"
#include "SyntheticImage.h"

#include <benchmark/benchmark.h>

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
constexpr int kIcons = 1000;

// Inputs and outputs of this run only.
const std::string& Folder()
{
	static const std::string folder = [] {
		std::string pattern = std::filesystem::temp_directory_path() / "tamsel-bench-build-XXXXXX";
		if (mkdtemp(pattern.data()) == nullptr) {
			std::perror("mkdtemp");
			std::exit(1);
		}
		return pattern;
	}();
	return folder;
}

// The icons, each a little different, and the definition naming them as
// add names them: IDs from 1, the file's name as the resource's.
std::vector<std::string> MakeInputs()
{
	std::vector<std::string> names;
	std::string definition;
	for (int i = 1; i <= kIcons; i++) {
		std::vector<uint8_t> rgb = SyntheticRGB(kIconSide);
		for (size_t k = 0; k < rgb.size(); k += 3)
			rgb[k + 2] = static_cast<uint8_t>(rgb[k + 2] + i * 37);
		std::vector<uint8_t> png = EncodePNG(rgb, kIconSide);
		char leaf[32];
		snprintf(leaf, sizeof(leaf), "%05d.png", i);
		std::ofstream(Folder() + "/" + leaf, std::ios::binary)
			.write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
		names.push_back(leaf);
		definition += "[[resource]]\nid = " + std::to_string(i) + "\nname = \"" + leaf
			+ "\"\nimage = \"" + leaf + "\"\n\n";
	}
	std::ofstream(Folder() + "/icons.toml") << definition;
	return names;
}

bool Spawn(const std::vector<std::string>& words)
{
	return SpawnIn(Folder(), words);
}

double Time(const std::vector<std::string>& words, const std::string& output, bool* ok)
{
	std::filesystem::remove(Folder() + "/" + output);
	auto start = std::chrono::steady_clock::now();
	*ok = Spawn(words);
	return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
		.count();
}

double Median(std::vector<double> values)
{
	std::sort(values.begin(), values.end());
	size_t middle = values.size() / 2;
	return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

void BM_BuildBesideAdd(benchmark::State& state)
{
	std::vector<std::string> icons = MakeInputs();
	const std::string binary = TAMSEL_BINARY_DIR "/tamsel-res";
	std::vector<std::string> add = {binary, "add", "add.rsrc"};
	add.insert(add.end(), icons.begin(), icons.end());
	add.insert(add.end(), {"--id", "1"});
	std::vector<std::string> build = {binary, "build", "icons.toml", "-o", "build.rsrc"};
	std::vector<double> adds;
	std::vector<double> builds;
	std::vector<double> ratios;
	int round = 0;
	for (auto _ : state) {
		double times[2] = {};
		for (int turn = 0; turn < 2; turn++) {
			bool ok = false;
			int which = (turn + round) % 2;
			times[which] = which == 0 ? Time(add, "add.rsrc", &ok)
				: Time(build, "build.rsrc", &ok);
			if (!ok) {
				state.SkipWithError("tamsel-res failed");
				return;
			}
		}
		adds.push_back(times[0]);
		builds.push_back(times[1]);
		ratios.push_back(times[1] / times[0]);
		round++;
	}
	state.counters["add_ms"] = Median(adds);
	state.counters["build_ms"] = Median(builds);
	state.counters["build_per_add"] = Median(ratios);
}

}  // namespace

BENCHMARK(BM_BuildBesideAdd)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(21);

int main(int argc, char** argv)
{
	benchmark::Initialize(&argc, argv);
	benchmark::RunSpecifiedBenchmarks();
	benchmark::Shutdown();
	std::filesystem::remove_all(Folder());
	return 0;
}
