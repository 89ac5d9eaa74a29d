/*
 * Keeps the address of a handler and its looper as plain pointers, without owning either. Before a
 * looper is used, its address goes through BLooper's static calls, which take the pointer as a key
 * and report when it is gone. Sending, locking and validity checks all follow this path.
 */
#include "Messenger.h"

#include "Handler.h"
#include "Looper.h"
#include "Message.h"

BMessenger::BMessenger() = default;

// On any error both pointers stay null, as in a default messenger. A given handler is
// dereferenced, so it must be alive.
BMessenger::BMessenger(const BHandler* handler, const BLooper* looper, status_t* result)
{
	status_t status = B_OK;
	if (handler != nullptr) {
		const BLooper* owner = handler->Looper();
		if (owner == nullptr)
			status = B_BAD_HANDLER;
		else if (looper != nullptr && looper != owner)
			status = B_MISMATCHED_VALUES;
		else {
			fHandler = handler;
			fLooper = owner;
		}
	} else if (looper != nullptr) {
		if (BLooper::IsAlive(looper))
			fLooper = looper;
		else
			status = B_BAD_PORT_ID;
	} else {
		status = B_BAD_VALUE;
	}
	if (result != nullptr)
		*result = status;
}

BMessenger::BMessenger(const BMessenger& other) = default;
BMessenger& BMessenger::operator=(const BMessenger& other) = default;
BMessenger::~BMessenger() = default;

bool BMessenger::IsValid() const
{
	return fLooper != nullptr && BLooper::AcceptsMessages(fLooper, fHandler);
}

// A null result doesn't prove the target invalid: a messenger for a looper alone has no handler.
// The looper output tells the two cases apart.
BHandler* BMessenger::Target(BLooper** looper) const
{
	bool valid = IsValid();
	if (looper != nullptr)
		*looper = valid ? const_cast<BLooper*>(fLooper) : nullptr;
	return valid ? const_cast<BHandler*>(fHandler) : nullptr;
}

bool BMessenger::LockTarget() const
{
	return LockTargetWithTimeout(-1) == B_OK;
}

// B_OK leaves the looper locked, and the caller must unlock it; after any other result it holds no
// lock from this call.
status_t BMessenger::LockTargetWithTimeout(bigtime_t timeout) const
{
	if (fLooper == nullptr)
		return B_BAD_VALUE;
	// The looper may be gone; the static call looks it up before touching it.
	status_t status = BLooper::LockByAddress(fLooper, timeout);
	if (status != B_OK)
		return status;
	// Tested under the lock, as the handler may have moved to another looper during the wait.
	if (fHandler != nullptr && fHandler->Looper() != fLooper) {
		BLooper::UnlockByAddress(fLooper);
		return B_BAD_VALUE;
	}
	return B_OK;
}

status_t BMessenger::SendMessage(uint32 command, BHandler* replyTo) const
{
	BMessage message(command);
	return SendMessage(&message, replyTo);
}

status_t BMessenger::SendMessage(BMessage* message, BHandler* replyTo, bigtime_t timeout) const
{
	(void)replyTo;
	(void)timeout;   // posting never waits, so there is nothing to time out
	if (message == nullptr)
		return B_BAD_VALUE;
	if (fLooper == nullptr)
		return B_BAD_PORT_ID;
	status_t status = BLooper::PostTo(fLooper, *message, fHandler, fHandler == nullptr);
	// A handler that left its looper is as gone as a looper that quit.
	return status == B_MISMATCHED_VALUES ? B_BAD_PORT_ID : status;
}

// A messenger for a looper alone differs from one naming a handler in that same looper.
bool BMessenger::operator==(const BMessenger& other) const
{
	return fHandler == other.fHandler && fLooper == other.fLooper;
}
