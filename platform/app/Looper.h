// A message loop running in a thread of its own (or, for the application, in
// the thread that calls Run). Its lock is recursive, may be taken from any
// thread, and is held by the loop while it dispatches a message.
#pragma once

#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "../support/Locker.h"
#include "Handler.h"
#include "Message.h"

class BLooper;

namespace platform::detail {
class BlockingWait;
class LooperLock;
class LooperQueue;
struct QueuedMessage;
bigtime_t LooperStalledSince(const BLooper* looper);
}

class BLooper : public BHandler {
public:
	explicit BLooper(const char* name = nullptr);
	~BLooper() override;

	// Copies the message into the queue and returns at once; any thread may
	// call it. B_BAD_PORT_ID when the looper has quit or is quitting.
	status_t PostMessage(uint32 command);
	status_t PostMessage(BMessage* message);
	status_t PostMessage(uint32 command, BHandler* handler, BHandler* replyTo = nullptr);
	status_t PostMessage(BMessage* message, BHandler* handler, BHandler* replyTo = nullptr);

	// Delivers the message to the handler (the looper's preferred handler,
	// normally itself, when handler is null). B_QUIT_REQUESTED sent to the
	// looper itself calls QuitRequested and, when it agrees, Quit.
	virtual void DispatchMessage(BMessage* message, BHandler* handler);
	void MessageReceived(BMessage* message) override;
	BMessage* CurrentMessage() const { return fCurrentMessage; }
	BMessage* DetachCurrentMessage();

	void AddHandler(BHandler* handler);
	bool RemoveHandler(BHandler* handler);
	int32 CountHandlers() const;
	BHandler* HandlerAt(int32 index) const;
	BHandler* PreferredHandler() const { return fPreferredHandler; }
	void SetPreferredHandler(BHandler* handler) { fPreferredHandler = handler; }

	// Starts the loop in a new thread; returns its id.
	virtual thread_id Run();
	// From the looper's own thread: ends the loop and deletes the looper. It
	// returns to its caller, but the looper is deleted only once the message
	// being dispatched is done, so `Quit(); return;` is safe; no further
	// message is dispatched and posts are refused from the moment it is
	// called. From another thread (Quit takes the lock when needed): asks the
	// loop to end, releases the lock, waits for its thread, and deletes the
	// looper. A looper that never ran is deleted at once.
	virtual void Quit();
	virtual bool QuitRequested();   // default: true

	bool Lock();
	void Unlock();
	status_t LockWithTimeout(bigtime_t timeout);
	bool IsLocked() const;
	thread_id LockingThread() const;
	int32 CountLocks() const;
	thread_id Thread() const { return fThread; }
	bool IsRunning() const;

	// Registry of loopers alive in the process, for messengers.
	static bool IsAlive(const BLooper* looper);
	static BLooper* LooperForThread(thread_id thread);

protected:
	// The loop itself, for BApplication::Run to reuse in the calling thread.
	void Loop();
	// Hook for subclasses: called in the loop's thread once the queue is empty.
	virtual void QueueEmptied() {}
	// Ends the loop from its own thread without deleting (used by BApplication).
	void StopLoop();

private:
	friend class BMessenger;
	friend class BApplication;
	friend class platform::detail::BlockingWait;
	friend bigtime_t platform::detail::LooperStalledSince(const BLooper* looper);

	static void ThreadMain(BLooper* looper);
	// Posts a copy of message to looper, which may be gone; handler null and
	// preferred set means the looper's preferred handler.
	static status_t PostTo(const BLooper* looper, const BMessage& message,
		const BHandler* handler, bool preferred);
	// The looper is alive, takes messages, and handler (when given) is its own.
	static bool AcceptsMessages(const BLooper* looper, const BHandler* handler);
	// Locks looper, which may be gone: callers holding a pointer that may
	// dangle must not even make a member call through it.
	static status_t LockByAddress(const BLooper* looper, bigtime_t timeout);
	static void UnlockByAddress(const BLooper* looper);

	bool HasHandler(const BHandler* handler) const;
	BHandler* PreferredTarget() const;
	void DispatchQueued(platform::detail::QueuedMessage& entry);
	bool IsLoopThread() const;
	bool HasThread();
	void WaitForThread();
	void QuitFromOtherThread();

	std::shared_ptr<platform::detail::LooperLock> fLock;
	std::unique_ptr<platform::detail::LooperQueue> fQueue;
	mutable std::mutex fHandlersMutex;
	std::vector<BHandler*> fHandlers;
	BHandler* fPreferredHandler = nullptr;
	BMessage* fCurrentMessage = nullptr;
	bool fCurrentDetached = false;
	thread_id fThread = -1;
	std::mutex fThreadMutex;   // guards fThreadObject between Run and the thread itself
	std::thread fThreadObject;
};

namespace platform::detail {

// True when no looper has a message queued or is dispatching one, counting a
// looper whose thread waits inside a BlockingWait as idle. Tests wait on it.
bool AllLoopersIdle();

// Since when the looper has had messages waiting and taken none (-1: it is
// keeping up, or waits in a BlockingWait). The display server asks it to
// tell a window whose thread is stuck from one with nothing to do; the
// caller makes sure the looper is alive.
bigtime_t LooperStalledSince(const BLooper* looper);

// Marks the calling thread's looper as waiting, not busy, for the life of the
// object (an alert's Go, a modal wait).
class BlockingWait {
public:
	BlockingWait();
	~BlockingWait();
	// Counts the looper as busy again from now on. Any thread may call it,
	// once or more: whoever wakes the waiting thread calls it first, so that
	// an idle check never falls between the wake-up and the waiter running.
	void End();
	BlockingWait(const BlockingWait&) = delete;
	BlockingWait& operator=(const BlockingWait&) = delete;

private:
	BLooper* fLooper;
	std::atomic<bool> fEnded{false};
};

}  // namespace platform::detail
