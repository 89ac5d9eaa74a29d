// Message passing and locking costs of the application kit, each next to a
// plain standard-library baseline doing the same job, so that the ratio shows
// what the kit's safety (copying messages, the live-looper registry, the
// recursive lock) costs.
#include <app/Looper.h>
#include <app/Message.h>
#include <app/Messenger.h>
#include <support/detail/Checksum.h>
#include <support/Locker.h>

#include <benchmark/benchmark.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace {

constexpr int kBatch = 1000;

// Counts dispatched messages; the posting thread sleeps until a count is reached.
class Counter {
public:
	void Add()
	{
		if (fReceived.fetch_add(1) + 1 >= fTarget.load()) {
			std::lock_guard<std::mutex> guard(fMutex);
			fDone.notify_all();
		}
	}
	void WaitFor(int count)
	{
		fTarget = count;
		std::unique_lock<std::mutex> guard(fMutex);
		while (fReceived.load() < count)
			fDone.wait_for(guard, std::chrono::milliseconds(1));
	}

private:
	std::atomic<int> fReceived{0};
	std::atomic<int> fTarget{0};
	std::mutex fMutex;
	std::condition_variable fDone;
};

class CountingLooper : public BLooper {
public:
	void MessageReceived(BMessage*) override { fCounter.Add(); }
	Counter fCounter;
};

// Posts a batch of messages from this thread and waits until the looper has
// dispatched them all.
void BM_LooperPostAndDispatch(benchmark::State& state)
{
	auto* looper = new CountingLooper();
	looper->Run();
	BMessage message('bnch');
	message.AddInt32("index", 1);
	message.AddString("text", "a short string field");
	int sent = 0;
	for (auto _ : state) {
		for (int i = 0; i < kBatch; i++)
			looper->PostMessage(&message);
		sent += kBatch;
		looper->fCounter.WaitFor(sent);
	}
	state.SetItemsProcessed(state.iterations() * kBatch);
	looper->Lock();
	looper->Quit();
}
BENCHMARK(BM_LooperPostAndDispatch)->UseRealTime();

// The baseline: the same messages copied into a mutex-and-condition-variable
// queue served by one thread.
void BM_PlainQueuePostAndDispatch(benchmark::State& state)
{
	std::mutex mutex;
	std::condition_variable arrived;
	std::deque<std::unique_ptr<BMessage>> queue;
	Counter received;
	bool stop = false;
	std::thread server([&] {
		std::unique_lock<std::mutex> guard(mutex);
		for (;;) {
			arrived.wait(guard, [&] { return stop || !queue.empty(); });
			if (stop)
				return;
			auto message = std::move(queue.front());
			queue.pop_front();
			guard.unlock();
			benchmark::DoNotOptimize(message->what);
			received.Add();
			guard.lock();
		}
	});
	BMessage message('bnch');
	message.AddInt32("index", 1);
	message.AddString("text", "a short string field");
	int sent = 0;
	for (auto _ : state) {
		for (int i = 0; i < kBatch; i++) {
			auto copy = std::make_unique<BMessage>(message);
			std::lock_guard<std::mutex> guard(mutex);
			queue.push_back(std::move(copy));
			arrived.notify_one();
		}
		sent += kBatch;
		received.WaitFor(sent);
	}
	state.SetItemsProcessed(state.iterations() * kBatch);
	{
		std::lock_guard<std::mutex> guard(mutex);
		stop = true;
	}
	arrived.notify_all();
	server.join();
}
BENCHMARK(BM_PlainQueuePostAndDispatch)->UseRealTime();

void BM_LooperLockUnlock(benchmark::State& state)
{
	auto* looper = new CountingLooper();
	looper->Run();
	for (auto _ : state) {
		looper->Lock();
		looper->Unlock();
	}
	looper->Lock();
	looper->Quit();
}
BENCHMARK(BM_LooperLockUnlock);

void BM_LockerLockUnlock(benchmark::State& state)
{
	BLocker locker;
	for (auto _ : state) {
		locker.Lock();
		locker.Unlock();
	}
}
BENCHMARK(BM_LockerLockUnlock);

void BM_RecursiveMutexLockUnlock(benchmark::State& state)
{
	std::recursive_mutex mutex;
	for (auto _ : state) {
		mutex.lock();
		mutex.unlock();
	}
}
BENCHMARK(BM_RecursiveMutexLockUnlock);

void BM_WordChecksum(benchmark::State& state)
{
	std::vector<uint8> data(static_cast<size_t>(state.range(0)) + 3);
	for (size_t i = 0; i < data.size(); i++)
		data[i] = static_cast<uint8>(i * 31);
	for (auto _ : state)
		benchmark::DoNotOptimize(platform::detail::WordChecksum(data.data(), data.size()));
	state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(data.size()));
}
BENCHMARK(BM_WordChecksum)->Arg(64 << 10);

// The baseline: the byte-at-a-time form of the same sum.
void BM_WordChecksumBytewise(benchmark::State& state)
{
	std::vector<uint8> data(static_cast<size_t>(state.range(0)) + 3);
	for (size_t i = 0; i < data.size(); i++)
		data[i] = static_cast<uint8>(i * 31);
	for (auto _ : state) {
		uint32 sum = 0, word = 0;
		size_t i = 0;
		for (; i < data.size(); i++) {
			word = word << 8 | data[i];
			if (i % 4 == 3) {
				sum += word;
				word = 0;
			}
		}
		benchmark::DoNotOptimize(sum + word);
	}
	state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(data.size()));
}
BENCHMARK(BM_WordChecksumBytewise)->Arg(64 << 10);

}  // namespace

BENCHMARK_MAIN();
