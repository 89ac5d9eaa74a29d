/*
 * Remembers how many levels ReleaseAll dropped and takes back as many; without a looper both ends
 * do nothing.
 */
#include "LooperUnlock.h"

#include "LooperLock.h"
#include "LooperRegistry.h"

namespace platform::detail {

LooperUnlock::LooperUnlock()
	: fLock(LooperRegistry::FindLock(LooperRegistry::FindByThread(find_thread(nullptr))))
{
	if (fLock)
		fLevels = fLock->ReleaseAll();
}

LooperUnlock::~LooperUnlock()
{
	if (fLock)
		fLock->Reacquire(fLevels);
}

}  // namespace platform::detail
