#include "Looper.h"

#include <algorithm>

#include "AppDefs.h"
#include "LooperLock.h"
#include "LooperQueue.h"
#include "LooperRegistry.h"
#include "LooperUnlock.h"
#include "../support/detail/ThreadIds.h"

using platform::detail::LoopStop;
using platform::detail::LooperLock;
using platform::detail::LooperQueue;
using platform::detail::LooperRegistry;
using platform::detail::QueuedMessage;

BLooper::BLooper(const char* name)
	: BHandler(name),
	  fLock(std::make_shared<LooperLock>()),
	  fQueue(std::make_unique<LooperQueue>())
{
	AddHandler(this);
	LooperRegistry::Add(this, fLock);
}

BLooper::~BLooper()
{
	fLock->MarkQuitting();
	fQueue->Stop(LoopStop::kByAnotherThread);
	LooperRegistry::Remove(this);

	// Only a looper deleted directly, not through Quit, still has its thread
	// here; wait for it rather than leave it running on freed memory.
	{
		std::lock_guard<std::mutex> guard(fThreadMutex);
		if (fThreadObject.joinable() && fThreadObject.get_id() == std::this_thread::get_id())
			fThreadObject.detach();
	}
	if (HasThread()) {
		int32 levels = fLock->ReleaseAll();
		WaitForThread();
		fLock->Reacquire(levels);
	}

	{
		std::lock_guard<std::mutex> guard(fHandlersMutex);
		for (BHandler* handler : fHandlers)
			handler->fLooper = nullptr;
		fHandlers.clear();
	}
	// Threads waiting for the lock wake up, see the looper quitting and give up.
	fLock->ReleaseAll();
}

// ---- posting ---------------------------------------------------------------

status_t BLooper::PostMessage(uint32 command)
{
	BMessage message(command);
	return PostTo(this, message, this, false);
}

status_t BLooper::PostMessage(BMessage* message)
{
	if (message == nullptr)
		return B_BAD_VALUE;
	return PostTo(this, *message, this, false);
}

status_t BLooper::PostMessage(uint32 command, BHandler* handler, BHandler* replyTo)
{
	BMessage message(command);
	return PostMessage(&message, handler, replyTo);
}

status_t BLooper::PostMessage(BMessage* message, BHandler* handler, BHandler* replyTo)
{
	(void)replyTo;   // replies are not delivered anywhere
	if (message == nullptr)
		return B_BAD_VALUE;
	return PostTo(this, *message, handler, handler == nullptr);
}

status_t BLooper::PostTo(const BLooper* looper, const BMessage& message, const BHandler* handler,
	bool preferred)
{
	// Copy before taking the registry: a big message must not stall every poster.
	auto copy = std::make_unique<BMessage>(message);
	status_t status = B_BAD_PORT_ID;
	LooperRegistry::Visit(looper, [&](BLooper* live) {
		if (!preferred && !live->HasHandler(handler)) {
			status = B_MISMATCHED_VALUES;
			return;
		}
		status = live->fQueue->Post(std::move(copy), const_cast<BHandler*>(handler), preferred);
	});
	return status;
}

bool BLooper::AcceptsMessages(const BLooper* looper, const BHandler* handler)
{
	bool accepts = false;
	LooperRegistry::Visit(looper, [&](BLooper* live) {
		accepts = !live->fLock->IsQuitting() && !live->fQueue->IsStopped()
			&& (handler == nullptr || live->HasHandler(handler));
	});
	return accepts;
}

// ---- dispatching -------------------------------------------------------------

void BLooper::DispatchMessage(BMessage* message, BHandler* handler)
{
	if (message == nullptr)
		return;
	if (handler == nullptr)
		handler = PreferredTarget();
	if (message->what == B_QUIT_REQUESTED && handler == this) {
		if (QuitRequested())
			Quit();
		return;
	}
	handler->MessageReceived(message);
}

void BLooper::MessageReceived(BMessage* message)
{
	BHandler::MessageReceived(message);
}

BMessage* BLooper::DetachCurrentMessage()
{
	BMessage* message = fCurrentMessage;
	if (message != nullptr) {
		fCurrentMessage = nullptr;
		fCurrentDetached = true;
	}
	return message;
}

BHandler* BLooper::PreferredTarget() const
{
	BHandler* preferred = fPreferredHandler;
	if (preferred != nullptr && HasHandler(preferred))
		return preferred;
	return const_cast<BLooper*>(this);
}

void BLooper::DispatchQueued(QueuedMessage& entry)
{
	BHandler* handler = entry.preferred ? PreferredTarget() : entry.handler;
	// A handler removed (perhaps deleted) since the message was posted gets nothing.
	if (!entry.preferred && !HasHandler(handler))
		return;

	BMessage* previous = fCurrentMessage;
	bool previousDetached = fCurrentDetached;
	fCurrentMessage = entry.message.get();
	fCurrentDetached = false;
	DispatchMessage(entry.message.get(), handler);
	if (fCurrentDetached)
		(void)entry.message.release();   // the handler owns it now
	fCurrentMessage = previous;
	fCurrentDetached = previousDetached;
}

void BLooper::Loop()
{
	QueuedMessage entry;
	while (fQueue->Next(&entry)) {
		fLock->AcquireIgnoringQuit();
		if (!fQueue->IsStopped()) {
			DispatchQueued(entry);
			entry = QueuedMessage();
			if (!fQueue->IsStopped() && fQueue->IsEmpty())
				QueueEmptied();
		}
		fLock->Release();
		if (fQueue->IsStopped()) {
			// A looper deleting itself keeps its message counted until it is gone.
			if (fQueue->Stopped() != LoopStop::kByItsOwnThread)
				fQueue->Finished();
			return;
		}
		fQueue->Finished();
	}
}

void BLooper::StopLoop()
{
	fQueue->Stop(LoopStop::kLoopOnly);
}

// ---- handlers ----------------------------------------------------------------

void BLooper::AddHandler(BHandler* handler)
{
	if (handler == nullptr)
		return;
	std::lock_guard<std::mutex> guard(fHandlersMutex);
	if (handler->fLooper != nullptr)
		return;   // a handler belongs to one looper at a time
	handler->fLooper = this;
	fHandlers.push_back(handler);
}

bool BLooper::RemoveHandler(BHandler* handler)
{
	if (handler == nullptr || handler == this)
		return false;
	std::lock_guard<std::mutex> guard(fHandlersMutex);
	auto found = std::find(fHandlers.begin(), fHandlers.end(), handler);
	if (found == fHandlers.end())
		return false;
	fHandlers.erase(found);
	handler->fLooper = nullptr;
	if (fPreferredHandler == handler)
		fPreferredHandler = nullptr;
	return true;
}

int32 BLooper::CountHandlers() const
{
	std::lock_guard<std::mutex> guard(fHandlersMutex);
	return static_cast<int32>(fHandlers.size());
}

BHandler* BLooper::HandlerAt(int32 index) const
{
	std::lock_guard<std::mutex> guard(fHandlersMutex);
	if (index < 0 || static_cast<size_t>(index) >= fHandlers.size())
		return nullptr;
	return fHandlers[static_cast<size_t>(index)];
}

bool BLooper::HasHandler(const BHandler* handler) const
{
	if (handler == nullptr)
		return false;
	std::lock_guard<std::mutex> guard(fHandlersMutex);
	return std::find(fHandlers.begin(), fHandlers.end(), handler) != fHandlers.end();
}

// ---- running and quitting ----------------------------------------------------

thread_id BLooper::Run()
{
	std::lock_guard<std::mutex> guard(fThreadMutex);
	if (fThreadObject.joinable() || fThread >= 0)
		return B_ALREADY_RUNNING;
	if (fQueue->IsStopped())
		return B_BAD_VALUE;
	thread_id thread = platform::detail::ReserveThreadId();
	fThread = thread;
	fLock->SetThread(thread);
	fQueue->SetRunning(true);
	fThreadObject = std::thread([this, thread] {
		platform::detail::AdoptThreadId(thread);
		ThreadMain(this);
	});
	return thread;
}

void BLooper::ThreadMain(BLooper* looper)
{
	looper->Loop();
	if (looper->fQueue->Stopped() != LoopStop::kByItsOwnThread)
		return;   // the thread that quit it waits for us and deletes it
	{
		std::lock_guard<std::mutex> guard(looper->fThreadMutex);
		looper->fThreadObject.detach();
	}
	// Destructors run locked, as the dispatch that quit the looper did.
	looper->fLock->AcquireIgnoringQuit();
	delete looper;
}

bool BLooper::IsLoopThread() const
{
	thread_id thread = fLock->Thread();
	return thread >= 0 && thread == find_thread(nullptr);
}

bool BLooper::HasThread()
{
	std::lock_guard<std::mutex> guard(fThreadMutex);
	return fThreadObject.joinable();
}

void BLooper::WaitForThread()
{
	std::thread thread;
	{
		std::lock_guard<std::mutex> guard(fThreadMutex);
		thread.swap(fThreadObject);
	}
	if (!thread.joinable())
		return;
	platform::detail::LooperUnlock unlocked;
	thread.join();
}

void BLooper::Quit()
{
	if (IsLoopThread()) {
		fLock->MarkQuitting();
		fQueue->Stop(LoopStop::kByItsOwnThread);
		return;
	}
	QuitFromOtherThread();
}

void BLooper::QuitFromOtherThread()
{
	// The caller's own looper is let go for the whole wait, for the lock as
	// well as for the thread: this looper may be busy waiting for it.
	platform::detail::LooperUnlock unlocked;
	// Lock fails when the looper is gone or already on its way out.
	if (!Lock())
		return;
	fLock->MarkQuitting();
	fQueue->Stop(LoopStop::kByAnotherThread);
	if (HasThread()) {
		fLock->ReleaseAll();   // every level, or the loop could never finish
		WaitForThread();
		fLock->AcquireIgnoringQuit();
	}
	delete this;
}

bool BLooper::QuitRequested()
{
	return true;
}

bool BLooper::IsRunning() const
{
	return fLock->Thread() >= 0 && !fQueue->IsStopped();
}

// ---- locking -------------------------------------------------------------------
// Each of these looks the looper up by address first, so that a call on a
// looper that has been deleted answers as for an unlocked, absent looper.

bool BLooper::Lock()
{
	return LockWithTimeout(-1) == B_OK;
}

status_t BLooper::LockWithTimeout(bigtime_t timeout)
{
	return LockByAddress(this, timeout);
}

void BLooper::Unlock()
{
	UnlockByAddress(this);
}

status_t BLooper::LockByAddress(const BLooper* looper, bigtime_t timeout)
{
	std::shared_ptr<LooperLock> lock = LooperRegistry::FindLock(looper);
	if (!lock)
		return B_BAD_VALUE;
	return lock->Acquire(timeout);
}

void BLooper::UnlockByAddress(const BLooper* looper)
{
	std::shared_ptr<LooperLock> lock = LooperRegistry::FindLock(looper);
	if (lock)
		lock->Release();
}

bool BLooper::IsLocked() const
{
	std::shared_ptr<LooperLock> lock = LooperRegistry::FindLock(this);
	return lock && lock->IsHeldByCaller();
}

thread_id BLooper::LockingThread() const
{
	std::shared_ptr<LooperLock> lock = LooperRegistry::FindLock(this);
	return lock ? lock->Holder() : -1;
}

int32 BLooper::CountLocks() const
{
	std::shared_ptr<LooperLock> lock = LooperRegistry::FindLock(this);
	return lock ? lock->Levels() : 0;
}

// ---- registry --------------------------------------------------------------------

bool BLooper::IsAlive(const BLooper* looper)
{
	std::shared_ptr<LooperLock> lock = LooperRegistry::FindLock(looper);
	return lock && !lock->IsQuitting();
}

BLooper* BLooper::LooperForThread(thread_id thread)
{
	return LooperRegistry::FindByThread(thread);
}
