#include "Tamsel.h"

#include <app/Message.h>
#include <namedialog/TSEditWindow.h>
#include <resourcewindow/TSWindow.h>

Tamsel::Tamsel(const char* signature)
	:
	BApplication(signature),
	fWindow(nullptr)
{
	fWindow = new TSWindow(BRect(50, 50, 350, 250), "Tamsel");
	fWindowMessenger = BMessenger(fWindow);
	fWindow->Show();
}

Tamsel::~Tamsel() = default;

void Tamsel::MessageReceived(BMessage* message)
{
	if (message->what != kMsgAddBitmap) {
		BApplication::MessageReceived(message);
		return;
	}
	// The window runs its own thread; holding its lock for the whole call
	// keeps that thread out of the state the add changes. A request that
	// arrives after the window has gone has nowhere to go.
	if (!fWindowMessenger.LockTarget())
		return;
	fWindow->MessageReceived(message);
	fWindow->Unlock();
}

void Tamsel::RefsReceived(BMessage* /*message*/)
{
	// Files reach the program only through the main window's panels.
}
