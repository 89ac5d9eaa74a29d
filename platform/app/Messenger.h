// An address for messages: a handler in a looper, or a looper's preferred
// handler. Copies freely; stays safe to use after the target is gone (sends
// then fail with B_BAD_PORT_ID).
#pragma once

#include "../support/SupportDefs.h"

class BHandler;
class BLooper;
class BMessage;

class BMessenger {
public:
	BMessenger();
	// A handler that belongs to a looper, or a looper (looper may be null and
	// is then taken from the handler; a window is its own handler).
	explicit BMessenger(const BHandler* handler, const BLooper* looper = nullptr,
		status_t* result = nullptr);
	BMessenger(const BMessenger& other);
	BMessenger& operator=(const BMessenger& other);
	~BMessenger();

	bool IsValid() const;   // the target looper is alive
	bool IsTargetLocal() const { return true; }
	BHandler* Target(BLooper** looper) const;
	bool LockTarget() const;
	status_t LockTargetWithTimeout(bigtime_t timeout) const;

	// Posts a copy and returns without waiting for a reply.
	status_t SendMessage(uint32 command, BHandler* replyTo = nullptr) const;
	status_t SendMessage(BMessage* message, BHandler* replyTo = nullptr,
		bigtime_t timeout = -1) const;

	bool operator==(const BMessenger& other) const;
	bool operator!=(const BMessenger& other) const { return !(*this == other); }

private:
	const BHandler* fHandler = nullptr;   // null: the looper's preferred handler
	const BLooper* fLooper = nullptr;
};
