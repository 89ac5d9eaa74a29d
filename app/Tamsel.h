// The application object: makes the main window and hands it the naming
// dialog's add request.
#pragma once

#include <app/Application.h>
#include <app/Messenger.h>

class TSWindow;

class Tamsel : public BApplication {
public:
	explicit Tamsel(const char* signature);
	~Tamsel() override;

	void MessageReceived(BMessage* message) override;
	void RefsReceived(BMessage* message) override;

private:
	TSWindow* fWindow;
	// Tells whether fWindow still exists: the window deletes itself on quit.
	BMessenger fWindowMessenger;
};
