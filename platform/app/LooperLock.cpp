/*
 * Turns away new callers once quitting is marked, while the holder may still nest; ReleaseAll and
 * Reacquire carry the nesting depth across a full release.
 */
#include "LooperLock.h"

namespace platform::detail {

status_t LooperLock::Acquire(bigtime_t timeout)
{
	if (fLocker.IsLocked())
		return fLocker.LockWithTimeout(timeout);
	if (IsQuitting())
		return B_BAD_VALUE;
	status_t status = fLocker.LockWithTimeout(timeout);
	if (status != B_OK)
		return status;
	// Quitting may have begun while this thread waited.
	if (IsQuitting()) {
		fLocker.Unlock();
		return B_BAD_VALUE;
	}
	return B_OK;
}

void LooperLock::AcquireIgnoringQuit()
{
	fLocker.Lock();
}

void LooperLock::Release()
{
	fLocker.Unlock();
}

int32 LooperLock::ReleaseAll()
{
	if (!fLocker.IsLocked())
		return 0;
	// Read once before the loop, because CountLocks would shrink with each Unlock.
	int32 levels = fLocker.CountLocks();
	for (int32 i = 0; i < levels; i++)
		fLocker.Unlock();
	return levels;
}

void LooperLock::Reacquire(int32 levels)
{
	for (int32 i = 0; i < levels; i++)
		fLocker.Lock();
}

}  // namespace platform::detail
