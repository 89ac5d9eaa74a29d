// Every looper alive in the process, by address, under one mutex. Messengers,
// posts and locks look a looper up here before they touch it, so that a
// pointer to a looper that has been deleted is answered with an error and
// never followed. A looper leaves the registry at the start of its
// destructor's last stage, under the same mutex, so a visit sees either a
// looper whose BLooper part is intact or nothing.
#pragma once

#include <memory>
#include <mutex>

#include "../support/SupportDefs.h"

class BLooper;

namespace platform::detail {

class LooperLock;

class LooperRegistry {
public:
	static void Add(BLooper* looper, std::shared_ptr<LooperLock> lock);
	static void Remove(const BLooper* looper);

	// The looper's lock, also while it is quitting; null when it is gone.
	static std::shared_ptr<LooperLock> FindLock(const BLooper* looper);
	// The looper whose loop runs in this thread, or null.
	static BLooper* FindByThread(thread_id thread);

	// Calls visit(looper) with the registry held when the looper is still
	// registered; false when it is not. visit must not lock the registry nor
	// wait for anything but the looper's own small internal mutexes.
	template <class Visitor>
	static bool Visit(const BLooper* looper, Visitor&& visit)
	{
		std::lock_guard<std::mutex> guard(Mutex());
		BLooper* live = FindLocked(looper);
		if (live == nullptr)
			return false;
		visit(live);
		return true;
	}

private:
	static std::mutex& Mutex();
	static BLooper* FindLocked(const BLooper* looper);
};

}  // namespace platform::detail
