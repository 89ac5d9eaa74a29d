#include "LooperQueue.h"

#include <atomic>

namespace platform::detail {

namespace {

std::atomic<int64> sBusy{0};

}  // namespace

LooperQueue::~LooperQueue()
{
	// Whatever this queue still counted (the message its looper was quit
	// from, messages never served) ends with it.
	std::lock_guard<std::mutex> guard(fMutex);
	sBusy.fetch_sub(BusyLocked());
}

int64 LooperQueue::BusyLocked() const
{
	if (!fRunning || fBlockingWaits > 0)
		return 0;
	return static_cast<int64>(fMessages.size()) + fInFlight;
}

// Applies change under the mutex and moves the global count by the
// difference it made, in the same critical section, so that the global count
// is always the sum of what every queue counts.
template <class Change>
void LooperQueue::Update(Change change)
{
	int64 before = BusyLocked();
	change();
	int64 after = BusyLocked();
	if (after != before)
		sBusy.fetch_add(after - before);
}

status_t LooperQueue::Post(std::unique_ptr<BMessage> message, BHandler* handler, bool preferred)
{
	std::lock_guard<std::mutex> guard(fMutex);
	if (fStop != LoopStop::kNotStopped)
		return B_BAD_PORT_ID;
	if (fMessages.empty())
		fWaitingSince = system_time();
	Update([&] { fMessages.push_back(QueuedMessage{std::move(message), handler, preferred}); });
	fArrived.notify_one();
	return B_OK;
}

bool LooperQueue::Next(QueuedMessage* next)
{
	std::unique_lock<std::mutex> guard(fMutex);
	fArrived.wait(guard, [this] { return fStop != LoopStop::kNotStopped || !fMessages.empty(); });
	if (fStop != LoopStop::kNotStopped)
		return false;
	Update([&] {
		*next = std::move(fMessages.front());
		fMessages.pop_front();
		fInFlight++;
	});
	fWaitingSince = system_time();
	return true;
}

void LooperQueue::Finished()
{
	std::lock_guard<std::mutex> guard(fMutex);
	if (fInFlight > 0)
		Update([&] { fInFlight--; });
}

bool LooperQueue::IsEmpty() const
{
	std::lock_guard<std::mutex> guard(fMutex);
	return fMessages.empty();
}

bigtime_t LooperQueue::StalledSince() const
{
	std::lock_guard<std::mutex> guard(fMutex);
	if (fMessages.empty() || fBlockingWaits > 0 || fStop != LoopStop::kNotStopped)
		return -1;
	return fWaitingSince;
}

void LooperQueue::Stop(LoopStop how)
{
	std::deque<QueuedMessage> dropped;
	{
		std::lock_guard<std::mutex> guard(fMutex);
		if (fStop != LoopStop::kNotStopped)
			return;
		Update([&] {
			fStop = how;
			dropped.swap(fMessages);
		});
		fArrived.notify_all();
	}
	// dropped messages are destroyed here, outside the mutex.
}

LoopStop LooperQueue::Stopped() const
{
	std::lock_guard<std::mutex> guard(fMutex);
	return fStop;
}

void LooperQueue::SetRunning(bool running)
{
	std::lock_guard<std::mutex> guard(fMutex);
	Update([&] { fRunning = running; });
}

void LooperQueue::EnterBlockingWait()
{
	std::lock_guard<std::mutex> guard(fMutex);
	Update([&] { fBlockingWaits++; });
}

void LooperQueue::LeaveBlockingWait()
{
	std::lock_guard<std::mutex> guard(fMutex);
	if (fBlockingWaits > 0)
		Update([&] { fBlockingWaits--; });
}

bool LooperQueue::AllIdle()
{
	return sBusy.load() == 0;
}

}  // namespace platform::detail
