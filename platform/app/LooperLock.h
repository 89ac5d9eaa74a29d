// The lock of one looper, kept apart from the looper so that a thread waiting
// for it can outlive the looper: when the looper is deleted the waiter wakes,
// finds it marked as going away, and gives up instead of touching freed memory.
#pragma once

#include <atomic>

#include "../support/Locker.h"

namespace platform::detail {

class LooperLock {
public:
	// B_OK; B_TIMED_OUT; B_BAD_VALUE when the looper is quitting. The thread
	// that already holds the lock always nests, even while the looper is
	// being deleted (its destructors may lock it again).
	status_t Acquire(bigtime_t timeout);
	// Takes the lock whether or not the looper is quitting: for the loop and
	// for the thread that deletes the looper.
	void AcquireIgnoringQuit();
	void Release();
	// Drops every level the calling thread holds; returns how many it held.
	int32 ReleaseAll();
	void Reacquire(int32 levels);

	bool IsHeldByCaller() const { return fLocker.IsLocked(); }
	thread_id Holder() const { return fLocker.LockingThread(); }
	int32 Levels() const { return fLocker.CountLocks(); }

	void MarkQuitting() { fQuitting.store(true); }
	bool IsQuitting() const { return fQuitting.load(); }

	// The thread that runs the looper's loop, or -1.
	void SetThread(thread_id thread) { fThread.store(thread); }
	thread_id Thread() const { return fThread.load(); }

private:
	BLocker fLocker;
	std::atomic<bool> fQuitting{false};
	std::atomic<thread_id> fThread{-1};
};

}  // namespace platform::detail
