/*
 * Builds a small form in the constructor, sizes the window around its controls and shows it. The
 * OK button sends its message to the window itself, where MessageReceived adds the two field
 * values and passes the same message code on to the application. The window then quits, so it
 * serves one request.
 */
#include "TSEditWindow.h"

#include <app/Application.h>
#include <app/AppDefs.h>
#include <app/Message.h>
#include <codes/Codes.h>
#include <interface/Button.h>
#include <interface/TextControl.h>
#include <interface/TextView.h>
#include <interface/View.h>

namespace {

constexpr float kMargin = 5;
constexpr float kMinFieldWidth = 250;
constexpr int32 kNameMaxBytes = 16;
constexpr int32 kIdMaxBytes = 12;
constexpr uint32 kControlFlags = B_WILL_DRAW | B_NAVIGABLE;

}  // namespace

TSEditWindow::TSEditWindow(const char* name, BRect frame, const char* title,
	window_look look, window_feel feel, uint32 flags)
	:
	BWindow(frame, title, look, feel, flags, B_CURRENT_WORKSPACE),
	fNameControl(nullptr),
	fIdControl(nullptr)
{
	BRect zero(0, 0, 0, 0);

	BButton* okButton = new BButton(zero, nullptr, "OK", new BMessage(kMsgAddBitmap),
		B_FOLLOW_NONE, kControlFlags);
	// The window, not the application, must get the click first, because only it can read the
	// fields.
	okButton->SetTarget(this);
	okButton->ResizeToPreferred();
	float buttonWidth = 0;
	float buttonHeight = 0;
	okButton->GetPreferredSize(&buttonWidth, &buttonHeight);

	// The limit applies to typing; a longer proposed name stays whole.
	fNameControl = new BTextControl(zero, "EName", "Res.Name", name, nullptr,
		B_FOLLOW_LEFT | B_FOLLOW_TOP, kControlFlags);
	fNameControl->TextView()->SetMaxBytes(kNameMaxBytes);
	fNameControl->ResizeToPreferred();
	float nameWidth = 0;
	float nameHeight = 0;
	fNameControl->GetPreferredSize(&nameWidth, &nameHeight);

	fIdControl = new BTextControl(zero, "EID", "Res.ID", "0", nullptr,
		B_FOLLOW_LEFT | B_FOLLOW_TOP, kControlFlags);
	fIdControl->TextView()->SetMaxBytes(kIdMaxBytes);

	// Three rows: the name field, the ID field under it, the button at the
	// bottom right, each with a margin above and one below the last.
	float width = nameWidth < kMinFieldWidth ? kMinFieldWidth : nameWidth;
	// With a name height of 20 and a button height of 24 this is 5+20+5+20+5+24+5 = 84; the ID
	// field then starts at 30 and the button at 55.
	float height = kMargin + nameHeight + kMargin + nameHeight + kMargin + buttonHeight
		+ kMargin;
	// The ID field takes the name field's height, which the row arithmetic counts twice.
	fIdControl->ResizeTo(width, nameHeight);

	ResizeTo(width + 2 * kMargin, height);
	MoveTo(100, 100);

	BView* background = new BView(BRect(0, 0, width + 2 * kMargin, height), nullptr,
		B_FOLLOW_ALL_SIDES, B_WILL_DRAW);
	background->SetViewColor(209, 209, 209, 0);
	AddChild(background);
	background->AddChild(fNameControl);
	background->AddChild(fIdControl);
	background->AddChild(okButton);

	fNameControl->MoveTo(kMargin, kMargin);
	okButton->MoveTo(width + 2 * kMargin - (buttonWidth + kMargin),
		height - (buttonHeight + kMargin));
	fIdControl->MoveTo(kMargin, kMargin + nameHeight + kMargin);

	// Comes last because the first Show starts the window's message loop, and MessageReceived uses
	// both field pointers.
	Show();
}

TSEditWindow::~TSEditWindow() = default;

void TSEditWindow::MessageReceived(BMessage* message)
{
	if (message->what != kMsgAddBitmap) {
		BWindow::MessageReceived(message);
		return;
	}
	message->AddString("ResName", fNameControl->Text());
	message->AddInt32("IDNum", AlphaToLong(fIdControl->Text()));
	// Posting copies the message, so the request does not depend on this window, which quits next.
	be_app->PostMessage(message);
	Quit();
}
