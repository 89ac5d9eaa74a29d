// BlockingWait, AllLoopersIdle and LooperStalledSince, declared at the end of Looper.h.
#include "Looper.h"

#include "LooperQueue.h"
#include "LooperRegistry.h"

namespace platform::detail {

bool AllLoopersIdle()
{
	return LooperQueue::AllIdle();
}

bigtime_t LooperStalledSince(const BLooper* looper)
{
	return looper != nullptr ? looper->fQueue->StalledSince() : -1;
}

BlockingWait::BlockingWait()
	: fLooper(BLooper::LooperForThread(find_thread(nullptr)))
{
	if (fLooper != nullptr)
		fLooper->fQueue->EnterBlockingWait();
}

BlockingWait::~BlockingWait()
{
	End();
}

void BlockingWait::End()
{
	if (fEnded.exchange(true))
		return;
	// Only the waiting thread runs the looper's loop, so the looper cannot
	// have been deleted meanwhile; the registry check guards against a
	// direct delete.
	if (fLooper != nullptr && LooperRegistry::FindLock(fLooper))
		fLooper->fQueue->LeaveBlockingWait();
}

}  // namespace platform::detail
