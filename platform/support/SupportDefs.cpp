/*
 * Supplies the clock, sleeping and thread ids. A thread's id lives in thread-local storage, set
 * either by AdoptThreadId or on the first find_thread(nullptr) call.
 */
#include "SupportDefs.h"

#include <atomic>
#include <chrono>
#include <thread>

#include "detail/ThreadIds.h"

namespace {

std::atomic<thread_id> sNextThreadId{1};
thread_local thread_id tThreadId = -1;

}  // namespace

namespace platform::detail {

thread_id ReserveThreadId()
{
	// Relaxed order is enough, because only the uniqueness of the number matters and no other data
	// is published with it.
	return sNextThreadId.fetch_add(1, std::memory_order_relaxed);
}

void AdoptThreadId(thread_id id)
{
	tThreadId = id;
}

}  // namespace platform::detail

bigtime_t system_time()
{
	using namespace std::chrono;
	return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

void snooze(bigtime_t microseconds)
{
	if (microseconds <= 0)
		return;
	std::this_thread::sleep_for(std::chrono::microseconds(microseconds));
}

thread_id find_thread(const char* name)
{
	// Threads carry no names here; only the caller's own id can be found.
	if (name != nullptr)
		return B_NAME_NOT_FOUND;
	if (tThreadId < 0)
		tThreadId = platform::detail::ReserveThreadId();
	return tThreadId;
}
