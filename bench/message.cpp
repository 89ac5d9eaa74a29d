// Flatten and Unflatten of a message holding one 64 MiB B_RAW_TYPE field,
// each timed side by side with memcpy of the same bytes in the same loop. The
// "ratio" counter is the message operation's time over memcpy's.
//
// Both sides get the same memory (BenchAllocation.h): "pages" 0 runs
// everything without huge pages; "pages" 1 gives the baseline's buffers
// huge pages as the kit's fields get. For Unflatten, "reuse" 1 lets each new
// field take the block the kit kept from the one before (compare "ratio",
// a copy into a buffer that exists); "reuse" 0 keeps every field on fresh
// memory (compare "ratio_to_fresh_copy", a copy into a new buffer).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include <app/Message.h>

#include "BenchAllocation.h"

namespace {

constexpr size_t kFieldBytes = 64 << 20;

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point start)
{
	return std::chrono::duration<double>(Clock::now() - start).count();
}

using bench_allocation::Buffer;

void FillPattern(char* bytes, size_t size)
{
	for (size_t i = 0; i < size; i++)
		bytes[i] = static_cast<char>(i * 131 + (i >> 12));
}

BMessage BigMessage(const char* bytes)
{
	BMessage message('ARCV');
	message.AddData("_data", B_RAW_TYPE, bytes, kFieldBytes);
	return message;
}

void Flatten(benchmark::State& state)
{
	const bool hugePages = state.range(0) != 0;
	bench_allocation::HugePages pages(hugePages);
	Buffer sourceBuffer(kFieldBytes, hugePages);
	char* source = sourceBuffer.Data();
	FillPattern(source, kFieldBytes);
	const BMessage message = BigMessage(source);
	const ssize_t size = message.FlattenedSize();
	Buffer flatBuffer(size, hugePages);
	char* flat = flatBuffer.Data();
	memset(flat, 0, size);
	Buffer copyBuffer(kFieldBytes, hugePages);
	char* copy = copyBuffer.Data();
	memset(copy, 0, kFieldBytes);
	double memcpySeconds = 0;
	double flattenSeconds = 0;
	for (auto _ : state) {
		Clock::time_point start = Clock::now();
		memcpy(copy, source, kFieldBytes);
		benchmark::ClobberMemory();
		memcpySeconds += Seconds(start);

		start = Clock::now();
		if (message.Flatten(flat, size) != B_OK)
			state.SkipWithError("Flatten failed");
		benchmark::ClobberMemory();
		const double elapsed = Seconds(start);
		flattenSeconds += elapsed;
		state.SetIterationTime(elapsed);
	}
	state.counters["ratio"] = flattenSeconds / memcpySeconds;
	state.SetBytesProcessed(state.iterations() * kFieldBytes);
}

// Unflatten has to make the memory it fills, so it is compared both with a
// copy into a buffer that already exists and with a copy into a new one.
void Unflatten(benchmark::State& state)
{
	const bool hugePages = state.range(0) != 0;
	bench_allocation::HugePages pages(hugePages);
	Buffer sourceBuffer(kFieldBytes, hugePages);
	char* source = sourceBuffer.Data();
	FillPattern(source, kFieldBytes);
	const BMessage message = BigMessage(source);
	std::vector<char> flat(message.FlattenedSize());
	message.Flatten(flat.data(), flat.size());
	Buffer copyBuffer(kFieldBytes, hugePages);
	char* copy = copyBuffer.Data();
	memset(copy, 0, kFieldBytes);
	if (state.range(1) != 0)
		bench_allocation::LetLargeFieldsReuse(kFieldBytes);
	else
		bench_allocation::KeepLargeFieldsFresh(kFieldBytes);
	double memcpySeconds = 0;
	double freshSeconds = 0;
	double unflattenSeconds = 0;
	for (auto _ : state) {
		Clock::time_point start = Clock::now();
		memcpy(copy, source, kFieldBytes);
		benchmark::ClobberMemory();
		memcpySeconds += Seconds(start);

		start = Clock::now();
		{
			Buffer fresh(kFieldBytes, hugePages);
			memcpy(fresh.Data(), source, kFieldBytes);
			benchmark::DoNotOptimize(fresh.Data());
			benchmark::ClobberMemory();
		}
		freshSeconds += Seconds(start);

		start = Clock::now();
		{
			BMessage back;
			if (back.Unflatten(flat.data(), flat.size()) != B_OK)
				state.SkipWithError("Unflatten failed");
			benchmark::DoNotOptimize(back);
			benchmark::ClobberMemory();
		}
		const double elapsed = Seconds(start);
		unflattenSeconds += elapsed;
		state.SetIterationTime(elapsed);
	}
	state.counters["ratio"] = unflattenSeconds / memcpySeconds;
	state.counters["ratio_to_fresh_copy"] = unflattenSeconds / freshSeconds;
	state.SetBytesProcessed(state.iterations() * kFieldBytes);
}

}  // namespace

BENCHMARK(Flatten)->ArgName("pages")->Arg(0)->Arg(1)
	->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(Unflatten)->ArgNames({"pages", "reuse"})->ArgsProduct({{0, 1}, {0, 1}})
	->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);

BENCHMARK_MAIN();
