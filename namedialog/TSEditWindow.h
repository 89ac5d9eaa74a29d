// The modal dialog that asks for the name and ID of the resource about to be
// added, and sends the add request to the application.
#pragma once

#include <interface/Window.h>

class BTextControl;

enum : uint32 {
	kMsgAddBitmap = 'Abmp',
};

class TSEditWindow : public BWindow {
public:
	// Lays itself out and shows itself, whatever the frame says.
	TSEditWindow(const char* name, BRect frame, const char* title, window_look look,
		window_feel feel, uint32 flags);
	~TSEditWindow() override;

	void MessageReceived(BMessage* message) override;

private:
	BTextControl* fNameControl;
	BTextControl* fIdControl;
};
