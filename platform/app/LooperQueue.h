// The message queue of one looper, and the process-wide count of work that
// tests wait on: every message queued to a running looper or being
// dispatched by it counts, unless the looper's thread sits in a BlockingWait.
#pragma once

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>

#include "Message.h"

class BHandler;

namespace platform::detail {

struct QueuedMessage {
	std::unique_ptr<BMessage> message;
	BHandler* handler = nullptr;   // ignored when preferred is set
	bool preferred = false;        // for the looper's preferred handler
};

// Who ends the loop decides who deletes the looper afterwards.
enum class LoopStop {
	kNotStopped,
	kByItsOwnThread,   // the loop's thread deletes the looper once the loop ends
	kByAnotherThread,  // the thread that asked waits for the loop, then deletes
	kLoopOnly,         // nobody deletes (the application, owned by main)
};

class LooperQueue {
public:
	LooperQueue() = default;
	~LooperQueue();
	LooperQueue(const LooperQueue&) = delete;
	LooperQueue& operator=(const LooperQueue&) = delete;

	// B_BAD_PORT_ID once the loop was asked to stop.
	status_t Post(std::unique_ptr<BMessage> message, BHandler* handler, bool preferred);
	// Waits for the next message; false once the loop was asked to stop.
	bool Next(QueuedMessage* next);
	// The message taken by Next has been dealt with.
	void Finished();
	bool IsEmpty() const;
	// Since when the loop has had a message waiting without taking one; -1
	// while nothing waits or the loop's thread sits in a BlockingWait.
	bigtime_t StalledSince() const;

	// The first request wins; messages still waiting are dropped.
	void Stop(LoopStop how);
	LoopStop Stopped() const;
	bool IsStopped() const { return Stopped() != LoopStop::kNotStopped; }

	// Work counts towards AllIdle only once a loop serves the queue.
	void SetRunning(bool running);
	void EnterBlockingWait();
	void LeaveBlockingWait();

	static bool AllIdle();

private:
	int64 BusyLocked() const;
	template <class Change>
	void Update(Change change);

	mutable std::mutex fMutex;
	std::condition_variable fArrived;
	std::deque<QueuedMessage> fMessages;
	int64 fInFlight = 0;
	int32 fBlockingWaits = 0;
	bigtime_t fWaitingSince = 0;   // the front message's arrival, or the last take
	bool fRunning = false;
	LoopStop fStop = LoopStop::kNotStopped;
};

}  // namespace platform::detail
