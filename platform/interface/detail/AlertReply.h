// The answer an alert hands back to the thread blocked in BAlert::Go.
#pragma once

#include <condition_variable>
#include <mutex>

#include "../../app/Looper.h"
#include "../../support/SupportDefs.h"

namespace platform::detail {

struct AlertReply {
	std::mutex mutex;
	std::condition_variable answered;
	bool done = false;
	int32 which = -1;
	bool deleted = false;   // the alert went away without Go's help
	// The waiting thread's idle mark, ended as the answer is given; set and
	// cleared by the waiter under the mutex.
	BlockingWait* waiter = nullptr;

	void Set(int32 index)
	{
		{
			std::lock_guard<std::mutex> lock(mutex);
			if (done)
				return;
			done = true;
			which = index;
			if (waiter != nullptr)
				waiter->End();
		}
		answered.notify_all();
	}

	void Gone()
	{
		{
			std::lock_guard<std::mutex> lock(mutex);
			deleted = true;
			if (!done)
				which = -1;
			done = true;
			if (waiter != nullptr)
				waiter->End();
		}
		answered.notify_all();
	}

	bool IsGone()
	{
		std::lock_guard<std::mutex> lock(mutex);
		return deleted;
	}
};

}  // namespace platform::detail
