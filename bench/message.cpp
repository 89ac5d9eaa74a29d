// Flatten and Unflatten of a message holding one 64 MiB B_RAW_TYPE field,
// each timed side by side with memcpy of the same bytes in the same loop. The
// "ratio" counter is the message operation's time over memcpy's.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include <app/Message.h>

namespace {

constexpr size_t kFieldBytes = 64 << 20;

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point start)
{
	return std::chrono::duration<double>(Clock::now() - start).count();
}

std::vector<char> Pattern(size_t size)
{
	std::vector<char> bytes(size);
	for (size_t i = 0; i < size; i++)
		bytes[i] = static_cast<char>(i * 131 + (i >> 12));
	return bytes;
}

BMessage BigMessage(const std::vector<char>& bytes)
{
	BMessage message('ARCV');
	message.AddData("_data", B_RAW_TYPE, bytes.data(), bytes.size());
	return message;
}

void Flatten(benchmark::State& state)
{
	const std::vector<char> source = Pattern(kFieldBytes);
	const BMessage message = BigMessage(source);
	const ssize_t size = message.FlattenedSize();
	std::vector<char> flat(size);
	std::vector<char> copy(kFieldBytes);
	double memcpySeconds = 0;
	double flattenSeconds = 0;
	for (auto _ : state) {
		Clock::time_point start = Clock::now();
		memcpy(copy.data(), source.data(), kFieldBytes);
		benchmark::ClobberMemory();
		memcpySeconds += Seconds(start);

		start = Clock::now();
		if (message.Flatten(flat.data(), size) != B_OK)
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
	const std::vector<char> source = Pattern(kFieldBytes);
	const BMessage message = BigMessage(source);
	std::vector<char> flat(message.FlattenedSize());
	message.Flatten(flat.data(), flat.size());
	std::vector<char> copy(kFieldBytes);
	double memcpySeconds = 0;
	double freshSeconds = 0;
	double unflattenSeconds = 0;
	for (auto _ : state) {
		Clock::time_point start = Clock::now();
		memcpy(copy.data(), source.data(), kFieldBytes);
		benchmark::ClobberMemory();
		memcpySeconds += Seconds(start);

		start = Clock::now();
		{
			std::unique_ptr<char[]> fresh(new char[kFieldBytes]);
			memcpy(fresh.get(), source.data(), kFieldBytes);
			benchmark::DoNotOptimize(fresh.get());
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

BENCHMARK(Flatten)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(Unflatten)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);

BENCHMARK_MAIN();
