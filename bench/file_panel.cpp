// How reading and ordering a folder for the file panel grows with the
// number of entries, and the cost of making file names displayable.
#include <benchmark/benchmark.h>

#include <filepanel/detail/FilePanelFolder.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using platform::detail::FilePanelEntry;
using platform::detail::FilePanelFolder;

namespace {

// The folders made for the run, removed when it ends.
struct Folders {
	std::vector<std::pair<int, std::string>> made;
	~Folders()
	{
		for (const auto& entry : made)
			std::filesystem::remove_all(entry.second);
	}
};

// A folder of count files with mixed-case names, a tenth of them folders.
const std::string& Folder(int count)
{
	static Folders folders;
	auto& made = folders.made;
	for (const auto& [n, path] : made) {
		if (n == count)
			return path;
	}
	char pattern[] = "/tmp/tamsel-bench-panel-XXXXXX";
	std::string path = mkdtemp(pattern);
	for (int i = 0; i < count; i++) {
		const std::string name = path + "/" + (i % 3 ? "Image-" : "image-") + std::to_string(i * 7919 % count);
		if (i % 10 == 0)
			std::filesystem::create_directory(name + ".d");
		else
			std::ofstream(name + ".png") << "x";
	}
	made.emplace_back(count, path);
	return made.back().second;
}

void BM_ReadFolder(benchmark::State& state)
{
	const std::string& folder = Folder(static_cast<int>(state.range(0)));
	std::vector<FilePanelEntry> entries;
	for (auto _ : state) {
		FilePanelFolder::Read(folder, false, &entries);
		benchmark::DoNotOptimize(entries.data());
	}
	state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ReadFolder)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

void BM_DisplayName(benchmark::State& state)
{
	std::string name;
	for (int i = 0; i < 20; i++)
		name += state.range(0) ? "caf\xc3\xa9-\xff" : "plain-name";
	for (auto _ : state)
		benchmark::DoNotOptimize(FilePanelFolder::DisplayName(name));
	state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(name.size()));
}
BENCHMARK(BM_DisplayName)->Arg(0)->Arg(1);

}  // namespace

BENCHMARK_MAIN();
