// A small modal window with an icon, a text and one to three buttons. Go
// shows it modal to the application and blocks the calling thread until a
// button is pressed; a window that calls Go keeps redrawing meanwhile.
#pragma once

#include <memory>

#include "Window.h"

class BButton;
class BInvoker;
class BTextView;

namespace platform::detail {
struct AlertReply;
}

enum alert_type { B_EMPTY_ALERT = 0, B_INFO_ALERT, B_IDEA_ALERT, B_WARNING_ALERT, B_STOP_ALERT };
enum button_width { B_WIDTH_AS_USUAL = 0, B_WIDTH_FROM_WIDEST, B_WIDTH_FROM_LABEL };

class BAlert : public BWindow {
public:
	BAlert(const char* title, const char* text, const char* button0,
		const char* button1 = nullptr, const char* button2 = nullptr,
		button_width width = B_WIDTH_AS_USUAL, alert_type type = B_INFO_ALERT);
	~BAlert() override;

	// The last button is the default (Enter) unless another button is made
	// the default before Go; a choice that destroys something should not be.
	// Shows the alert and waits; returns the index of the pressed button and
	// deletes the alert.
	int32 Go();
	// Shows the alert and returns at once; the invoker's message gets "which".
	status_t Go(BInvoker* invoker);

	void SetShortcut(int32 index, char key);
	char Shortcut(int32 index) const;
	BButton* ButtonAt(int32 index) const;
	BTextView* TextView() const { return fTextView; }
	alert_type Type() const { return fType; }
	int32 CountButtons() const { return fButtonCount; }

	void MessageReceived(BMessage* message) override;
	void DispatchMessage(BMessage* message, BHandler* handler) override;
	bool QuitRequested() override;   // while Go waits: dismisses the alert with -1

private:
	BTextView* fTextView = nullptr;
	BButton* fButtons[3] = {nullptr, nullptr, nullptr};
	char fShortcuts[3] = {0, 0, 0};
	int32 fButtonCount = 0;
	alert_type fType;
	std::shared_ptr<platform::detail::AlertReply> fReply;   // the pending Go
	BInvoker* fInvoker = nullptr;                           // owned
	bool fAnswered = false;
	button_width fWidth = B_WIDTH_AS_USUAL;

	void LayOut(button_width width);
	void PlaceOver(BWindow* caller);
	bool PressForKey(char key);
	void Answer(int32 which);
	static BWindow* CallingWindow();
	static int32 WaitForReply(platform::detail::AlertReply& reply, BWindow* caller);
};
