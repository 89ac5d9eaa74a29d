// Something that receives messages: it belongs to at most one looper.
#pragma once

#include <string>

#include "../support/SupportDefs.h"

class BLooper;
class BMessage;

class BHandler {
public:
	explicit BHandler(const char* name = nullptr);
	virtual ~BHandler();

	virtual void MessageReceived(BMessage* message);   // default: ignore (replies B_MESSAGE_NOT_UNDERSTOOD nowhere)

	BLooper* Looper() const { return fLooper; }
	const char* Name() const { return fName.c_str(); }
	void SetName(const char* name) { fName = name ? name : ""; }
	BHandler* NextHandler() const { return fNextHandler; }
	void SetNextHandler(BHandler* handler) { fNextHandler = handler; }

	// Locks this handler's looper; false when it has none or it is gone.
	bool LockLooper();
	void UnlockLooper();

private:
	friend class BLooper;
	std::string fName;
	BLooper* fLooper = nullptr;
	BHandler* fNextHandler = nullptr;
};
