// Adding a large resource costs the same however many the file holds;
// opening and listing a full file is quick; a batch of many small resources
// costs time in proportion to their number and the syncs of one add.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include <storage/File.h>
#include <storage/ResourceBatch.h>
#include <storage/Resources.h>
#include <storage/detail/ResourceFile.h>

namespace {

// TAMSEL_BENCH_DIR picks the file system; memoryFirst prefers /dev/shm,
// where building a large file does not wait for the disk at every sync.
std::string ScratchFolder(bool memoryFirst = false)
{
	const char* chosen = getenv("TAMSEL_BENCH_DIR");
	std::string root = chosen ? chosen : (memoryFirst && access("/dev/shm", W_OK) == 0) ? "/dev/shm" : "/tmp";
	std::string pattern = root + "/tamsel-bench-XXXXXX";
	std::vector<char> buffer(pattern.begin(), pattern.end());
	buffer.push_back('\0');
	return mkdtemp(buffer.data()) ? std::string(buffer.data()) : std::string();
}

void Fill(BResources& resources, int count)
{
	for (int i = 0; i < count; i++) {
		std::string name = "resource " + std::to_string(i);
		resources.AddResource('RAWT', i, name.data(), name.size(), name.c_str());
	}
}

// Each run adds ten 1 MiB resources, which keeps every starting count below
// the next growth of the index section.
void BM_AddMegabyte(benchmark::State& state)
{
	const int count = int(state.range(0));
	std::string folder = ScratchFolder();
	std::string path = folder + "/add.rsrc";
	std::vector<char> data(1 << 20, 'x');
	BFile file(path.c_str(), B_READ_WRITE | B_CREATE_FILE | B_ERASE_FILE);
	BResources resources(&file, true);
	Fill(resources, count);
	int32 id = 100000;
	for (auto _ : state) {
		if (resources.AddResource('BIG ', id++, data.data(), data.size(), "big") != B_OK)
			state.SkipWithError("AddResource failed");
	}
	state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(data.size()));
	resources.Unset();
	unlink(path.c_str());
	rmdir(folder.c_str());
}
BENCHMARK(BM_AddMegabyte)->Arg(10)->Arg(100)->Arg(1000)->Iterations(10)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_OpenAndList10000(benchmark::State& state)
{
	std::string folder = ScratchFolder(true);
	std::string path = folder + "/full.rsrc";
	{
		BFile file(path.c_str(), B_READ_WRITE | B_CREATE_FILE | B_ERASE_FILE);
		BResources resources(&file, true);
		Fill(resources, 10000);
		if (resources.CountResources() != 10000)
			state.SkipWithError("could not build the file");
	}
	for (auto _ : state) {
		BFile file(path.c_str(), B_READ_ONLY);
		BResources resources(&file, false);
		type_code type;
		int32 id;
		const char* name;
		size_t length;
		int32 listed = 0;
		while (resources.GetResourceInfo(listed, &type, &id, &name, &length))
			listed++;
		if (listed != 10000)
			state.SkipWithError("listing incomplete");
		benchmark::DoNotOptimize(listed);
	}
	unlink(path.c_str());
	rmdir(folder.c_str());
}
BENCHMARK(BM_OpenAndList10000)->Unit(benchmark::kMillisecond);

// About what a small decoded icon weighs.
constexpr size_t kSmallResource = 6 * 1024;

// The time per resource and the syncs of a whole run (open, changes, let
// go), which the counters report per resource and per run.
void ReportPerResource(benchmark::State& state, int count, int64_t syncs)
{
	state.counters["per_resource"] = benchmark::Counter(double(count),
		benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
	state.counters["syncs_per_run"] = benchmark::Counter(double(syncs),
		benchmark::Counter::kAvgIterations);
}

// N small resources added to a new file as one batch, as the command line
// adds a folder of images.
void BM_BatchAdd(benchmark::State& state)
{
	using platform::detail::ResourceFile;
	const int count = int(state.range(0));
	std::string folder = ScratchFolder();
	std::string path = folder + "/batch.rsrc";
	std::vector<char> data(kSmallResource, 'b');
	int64_t syncs = 0;
	int64_t commitSyncs = 0;
	for (auto _ : state) {
		ResourceFile::InjectFault(0, platform::detail::StorageFault::kNone);
		{
			BFile file(path.c_str(), B_READ_WRITE | B_CREATE_FILE | B_ERASE_FILE);
			BResources resources(&file, true);
			BResourceBatch batch(&resources);
			for (int i = 0; i < count; i++) {
				std::string name = "image " + std::to_string(i);
				if (batch.AddResource('BBMP', i, data.data(), data.size(), name.c_str()) != B_OK)
					state.SkipWithError("AddResource failed");
			}
			int32 before = ResourceFile::SyncCount();
			if (batch.Commit() != B_OK)
				state.SkipWithError("Commit failed");
			commitSyncs += ResourceFile::SyncCount() - before;
		}
		syncs += ResourceFile::SyncCount();
	}
	ReportPerResource(state, count, syncs);
	state.counters["syncs_per_commit"] = benchmark::Counter(double(commitSyncs),
		benchmark::Counter::kAvgIterations);
	unlink(path.c_str());
	rmdir(folder.c_str());
}
BENCHMARK(BM_BatchAdd)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same resources added one by one: each add is a durable step of its own.
void BM_OneByOneAdd(benchmark::State& state)
{
	using platform::detail::ResourceFile;
	const int count = int(state.range(0));
	std::string folder = ScratchFolder();
	std::string path = folder + "/single.rsrc";
	std::vector<char> data(kSmallResource, 'b');
	int64_t syncs = 0;
	for (auto _ : state) {
		ResourceFile::InjectFault(0, platform::detail::StorageFault::kNone);
		{
			BFile file(path.c_str(), B_READ_WRITE | B_CREATE_FILE | B_ERASE_FILE);
			BResources resources(&file, true);
			for (int i = 0; i < count; i++) {
				std::string name = "image " + std::to_string(i);
				if (resources.AddResource('BBMP', i, data.data(), data.size(), name.c_str()) != B_OK)
					state.SkipWithError("AddResource failed");
			}
		}
		syncs += ResourceFile::SyncCount();
	}
	ReportPerResource(state, count, syncs);
	unlink(path.c_str());
	rmdir(folder.c_str());
}
BENCHMARK(BM_OneByOneAdd)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
