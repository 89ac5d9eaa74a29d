// A recursive lock that any thread may take; the holder may take it again.
#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>

#include "SupportDefs.h"

class BLocker {
public:
	BLocker();
	explicit BLocker(const char* name);
	~BLocker();

	bool Lock();
	// Waits at most timeout microseconds; B_TIMED_OUT when it could not lock.
	status_t LockWithTimeout(bigtime_t timeout);
	void Unlock();
	bool IsLocked() const;   // true when the calling thread holds it
	thread_id LockingThread() const;
	int32 CountLocks() const;

private:
	mutable std::mutex fMutex;
	std::condition_variable fFree;
	std::atomic<thread_id> fOwner{-1};
	int32 fCount = 0;
};

// Locks for the life of a scope.
class BAutolock {
public:
	explicit BAutolock(BLocker* locker) : fLocker(locker), fLocked(locker && locker->Lock()) {}
	explicit BAutolock(BLocker& locker) : BAutolock(&locker) {}
	~BAutolock() { if (fLocked) fLocker->Unlock(); }
	bool IsLocked() const { return fLocked; }
	BAutolock(const BAutolock&) = delete;
	BAutolock& operator=(const BAutolock&) = delete;

private:
	BLocker* fLocker;
	bool fLocked;
};
