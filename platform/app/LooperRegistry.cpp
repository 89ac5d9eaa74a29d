/*
 * Maps each registered looper's address to the looper and a shared reference to its lock, with one
 * mutex around every access. A bare address is only compared as a key, so it may dangle.
 */
#include "LooperRegistry.h"

#include <unordered_map>

#include "LooperLock.h"

namespace platform::detail {

namespace {

struct Entry {
	BLooper* looper;
	std::shared_ptr<LooperLock> lock;
};

// Never destroyed: loopers may still be deleted while static objects of the
// process are being torn down.
std::unordered_map<const BLooper*, Entry>& Loopers()
{
	static auto* loopers = new std::unordered_map<const BLooper*, Entry>();
	return *loopers;
}

}  // namespace

std::mutex& LooperRegistry::Mutex()
{
	// Left allocated like the map, because Remove may still lock it during teardown.
	static auto* mutex = new std::mutex();
	return *mutex;
}

void LooperRegistry::Add(BLooper* looper, std::shared_ptr<LooperLock> lock)
{
	std::lock_guard<std::mutex> guard(Mutex());
	Loopers()[looper] = Entry{looper, std::move(lock)};
}

void LooperRegistry::Remove(const BLooper* looper)
{
	std::lock_guard<std::mutex> guard(Mutex());
	Loopers().erase(looper);
}

std::shared_ptr<LooperLock> LooperRegistry::FindLock(const BLooper* looper)
{
	std::lock_guard<std::mutex> guard(Mutex());
	auto found = Loopers().find(looper);
	// The reference is copied under the mutex, so the lock outlives its entry.
	return found == Loopers().end() ? nullptr : found->second.lock;
}

BLooper* LooperRegistry::FindByThread(thread_id thread)
{
	// Loopers without a running loop hold -1, which must not match.
	if (thread < 0)
		return nullptr;
	std::lock_guard<std::mutex> guard(Mutex());
	for (const auto& [key, entry] : Loopers()) {
		if (entry.lock->Thread() == thread)
			return entry.looper;
	}
	return nullptr;
}

BLooper* LooperRegistry::FindLocked(const BLooper* looper)
{
	auto found = Loopers().find(looper);
	return found == Loopers().end() ? nullptr : found->second.looper;
}

}  // namespace platform::detail
