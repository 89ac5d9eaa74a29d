#include "Handler.h"

#include "Looper.h"

BHandler::BHandler(const char* name)
	: fName(name ? name : "")
{
}

BHandler::~BHandler()
{
	// A looper clears fLooper of all its handlers, itself included, when it
	// goes, so a handler outliving its looper finds nothing to leave here.
	if (fLooper != nullptr)
		fLooper->RemoveHandler(this);
}

void BHandler::MessageReceived(BMessage* message)
{
	if (fNextHandler != nullptr && fNextHandler != this)
		fNextHandler->MessageReceived(message);
}

bool BHandler::LockLooper()
{
	BLooper* looper = fLooper;
	if (looper == nullptr || !looper->Lock())
		return false;
	// The handler may have moved to another looper while we waited.
	if (fLooper != looper) {
		looper->Unlock();
		return false;
	}
	return true;
}

void BHandler::UnlockLooper()
{
	if (fLooper != nullptr)
		fLooper->Unlock();
}
