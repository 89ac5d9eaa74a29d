// Shared pieces of the looper and application tests: a gate threads wait at,
// a bounded wait for a condition, and a looper that records what it gets.
#pragma once

#include <app/AppDefs.h>
#include <app/Looper.h>
#include <app/Message.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace looper_test {

// A one-shot event: Open wakes every Wait.
class Gate {
public:
	void Open()
	{
		std::lock_guard<std::mutex> guard(fMutex);
		fOpen = true;
		fChanged.notify_all();
	}
	// False when the gate stayed shut for a long time: the test failed.
	bool Wait()
	{
		std::unique_lock<std::mutex> guard(fMutex);
		return fChanged.wait_for(guard, std::chrono::seconds(20), [this] { return fOpen; });
	}
	bool IsOpen()
	{
		std::lock_guard<std::mutex> guard(fMutex);
		return fOpen;
	}

private:
	std::mutex fMutex;
	std::condition_variable fChanged;
	bool fOpen = false;
};

// Polls a condition that another thread will make true; false when it never
// does (a guard against a hang, not a measurement).
template <class Condition>
bool Eventually(Condition condition)
{
	auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
	while (!condition()) {
		if (std::chrono::steady_clock::now() > deadline)
			return false;
		std::this_thread::yield();
	}
	return true;
}

constexpr uint32 kMsgPing = 'ping';
constexpr uint32 kMsgQuitNow = 'quit';

// Records every message it receives (what-codes, and the thread it ran in)
// and reports its own destruction.
class RecordingLooper : public BLooper {
public:
	explicit RecordingLooper(Gate* deleted = nullptr) : BLooper("recorder"), fDeleted(deleted) {}
	~RecordingLooper() override
	{
		if (fDeleted != nullptr)
			fDeleted->Open();
	}

	void MessageReceived(BMessage* message) override
	{
		std::lock_guard<std::mutex> guard(fMutex);
		fWhats.push_back(message->what);
		fLockedWhileDispatching = fLockedWhileDispatching && IsLocked();
		fInOwnThread = fInOwnThread && find_thread(nullptr) == Thread();
		fCount++;
		fChanged.notify_all();
	}

	bool WaitForCount(size_t count)
	{
		std::unique_lock<std::mutex> guard(fMutex);
		return fChanged.wait_for(guard, std::chrono::seconds(20), [&] { return fCount >= count; });
	}
	std::vector<uint32> Whats()
	{
		std::lock_guard<std::mutex> guard(fMutex);
		return fWhats;
	}
	bool LockedWhileDispatching()
	{
		std::lock_guard<std::mutex> guard(fMutex);
		return fLockedWhileDispatching;
	}
	bool InOwnThread()
	{
		std::lock_guard<std::mutex> guard(fMutex);
		return fInOwnThread;
	}

private:
	Gate* fDeleted;
	std::mutex fMutex;
	std::condition_variable fChanged;
	std::vector<uint32> fWhats;
	size_t fCount = 0;
	bool fLockedWhileDispatching = true;
	bool fInOwnThread = true;
};

}  // namespace looper_test
