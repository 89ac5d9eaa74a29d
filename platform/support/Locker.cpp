#include "Locker.h"

#include <chrono>

namespace {

// Timeouts this long (or negative) mean "wait for ever"; converting them to a
// clock duration would overflow.
constexpr bigtime_t kForever = bigtime_t(1) << 62;

}  // namespace

BLocker::BLocker() = default;

BLocker::BLocker(const char* name)
{
	(void)name;
}

BLocker::~BLocker() = default;

bool BLocker::Lock()
{
	return LockWithTimeout(-1) == B_OK;
}

status_t BLocker::LockWithTimeout(bigtime_t timeout)
{
	thread_id self = find_thread(nullptr);
	std::unique_lock<std::mutex> guard(fMutex);
	if (fOwner.load(std::memory_order_relaxed) == self) {
		fCount++;
		return B_OK;
	}

	auto isFree = [this] { return fOwner.load(std::memory_order_relaxed) < 0; };
	if (timeout < 0 || timeout >= kForever)
		fFree.wait(guard, isFree);
	else if (!fFree.wait_for(guard, std::chrono::microseconds(timeout), isFree))
		return B_TIMED_OUT;

	fOwner.store(self, std::memory_order_relaxed);
	fCount = 1;
	return B_OK;
}

void BLocker::Unlock()
{
	std::lock_guard<std::mutex> guard(fMutex);
	// Unlocking a lock held by someone else would break their exclusion.
	if (fOwner.load(std::memory_order_relaxed) != find_thread(nullptr))
		return;
	if (--fCount > 0)
		return;
	fOwner.store(-1, std::memory_order_relaxed);
	fFree.notify_one();
}

bool BLocker::IsLocked() const
{
	// Only the calling thread can make this true or false, so a relaxed read
	// of the owner gives a stable answer.
	return fOwner.load(std::memory_order_relaxed) == find_thread(nullptr);
}

thread_id BLocker::LockingThread() const
{
	return fOwner.load(std::memory_order_relaxed);
}

int32 BLocker::CountLocks() const
{
	std::lock_guard<std::mutex> guard(fMutex);
	return fOwner.load(std::memory_order_relaxed) < 0 ? 0 : fCount;
}
