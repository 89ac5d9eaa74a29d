/*
 * Pairs an owned message with a messenger, each replaceable on its own, and joins them only in
 * Invoke.
 */
#include "Invoker.h"

#include "Message.h"

BInvoker::BInvoker() = default;

BInvoker::BInvoker(BMessage* message, const BHandler* handler, const BLooper* looper)
	: fMessage(message)
{
	SetTarget(handler, looper);
}

BInvoker::BInvoker(BMessage* message, BMessenger target)
	: fMessage(message), fMessenger(target)
{
}

BInvoker::~BInvoker() = default;

status_t BInvoker::SetMessage(BMessage* message)
{
	// Resetting to the pointer already held would delete the message and keep a dangling pointer.
	if (message != fMessage.get())
		fMessage.reset(message);
	return B_OK;
}

uint32 BInvoker::Command() const
{
	return fMessage ? fMessage->what : 0;
}

status_t BInvoker::SetTarget(const BHandler* handler, const BLooper* looper)
{
	// Two nulls clear the target, which counts as success.
	if (handler == nullptr && looper == nullptr) {
		fMessenger = BMessenger();
		return B_OK;
	}
	status_t status = B_OK;
	// The old target is replaced even when status reports a failure.
	fMessenger = BMessenger(handler, looper, &status);
	return status;
}

status_t BInvoker::SetTarget(BMessenger messenger)
{
	fMessenger = messenger;
	return B_OK;
}

BHandler* BInvoker::Target(BLooper** looper) const
{
	return fMessenger.Target(looper);
}

status_t BInvoker::Invoke(BMessage* message)
{
	// A message passed in serves this call only and stays the caller's.
	BMessage* sent = message != nullptr ? message : fMessage.get();
	if (sent == nullptr)
		return B_BAD_VALUE;
	return fMessenger.SendMessage(sent);
}
