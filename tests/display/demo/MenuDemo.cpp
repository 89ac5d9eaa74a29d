// A small program for the desktop smoke test: one window with a menu bar and
// a modal dialog that comes and goes from the keyboard. It reports on stdout
// what the user chose and which window has the keyboard.
#include <app/AppDefs.h>
#include <app/Application.h>
#include <app/Message.h>
#include <app/Messenger.h>
#include <interface/InterfaceDefs.h>
#include <interface/Menu.h>
#include <interface/MenuBar.h>
#include <interface/MenuItem.h>
#include <interface/View.h>
#include <interface/Window.h>

#include <cstdio>

namespace {

enum : uint32 {
	kMsgOpen = 'open',
	kMsgDialog = 'dlog',
	kMsgDialogGone = 'dgon',
};

// Where the dialog is put after it is made, as the file panels and alerts
// are: its screen window must follow.
const BPoint kDialogPlace(500, 300);

void Say(const char* line)
{
	printf("%s\n", line);
	fflush(stdout);
}

// Escape hides the dialog, Enter closes it, any other key is reported.
class DialogView : public BView {
public:
	explicit DialogView(BRect frame)
		: BView(frame, "keys", B_FOLLOW_ALL_SIDES, B_WILL_DRAW | B_NAVIGABLE) {}

	void KeyDown(const char* bytes, int32 count) override
	{
		if (count == 1 && bytes[0] == B_ESCAPE) {
			Say("dialog hidden");
			Window()->Hide();
			return;
		}
		if (count == 1 && bytes[0] == B_ENTER) {
			Window()->PostMessage(B_QUIT_REQUESTED);
			return;
		}
		printf("dialog key %.*s\n", static_cast<int>(count), bytes);
		fflush(stdout);
	}
};

class DialogWindow : public BWindow {
public:
	explicit DialogWindow(BMessenger owner)
		: BWindow(BRect(0, 0, 199, 99), "Demo Dialog", B_MODAL_WINDOW_LOOK,
			  B_MODAL_APP_WINDOW_FEEL, B_NOT_RESIZABLE),
		  fOwner(owner)
	{
		auto* view = new DialogView(Bounds());
		AddChild(view);
		view->MakeFocus(true);
		MoveTo(kDialogPlace);
	}

	void WindowActivated(bool active) override { Say(active ? "dialog active" : "dialog inactive"); }

	bool QuitRequested() override
	{
		Say("dialog closed");
		fOwner.SendMessage(kMsgDialogGone);
		return true;
	}

private:
	BMessenger fOwner;
};

class DemoWindow : public BWindow {
public:
	DemoWindow() : BWindow(BRect(100, 100, 399, 299), "Demo", B_TITLED_WINDOW, B_NOT_RESIZABLE)
	{
		auto* bar = new BMenuBar(BRect(0, 0, 0, 0), "MB");
		auto* file = new BMenu("File");
		file->AddItem(new BMenuItem("Open", new BMessage(kMsgOpen)));
		file->AddItem(new BMenuItem("Dialog", new BMessage(kMsgDialog), 'D'));
		file->AddSeparatorItem();
		file->AddItem(new BMenuItem("Quit", new BMessage(B_QUIT_REQUESTED), 'Q'));
		bar->AddItem(file);
		auto* edit = new BMenu("Edit");
		edit->AddItem(new BMenuItem("Copy", new BMessage(B_COPY)));
		bar->AddItem(edit);
		AddChild(bar);
		BRect item = file->Superitem()->Frame();
		printf("bar %g %g %g %g\n", bar->Frame().left, bar->Frame().top, bar->Frame().right,
			bar->Frame().bottom);
		printf("file %g %g %g %g\n", item.left, item.top, item.right, item.bottom);
		fflush(stdout);
	}

	void MessageReceived(BMessage* message) override
	{
		switch (message->what) {
			case kMsgOpen:
				Say("chose Open");
				return;
			case kMsgDialog:
				ShowDialog();
				return;
			case kMsgDialogGone:
				fDialog = nullptr;
				return;
			default:
				BWindow::MessageReceived(message);
		}
	}

	void WindowActivated(bool active) override { Say(active ? "main active" : "main inactive"); }

	bool QuitRequested() override
	{
		Say("quit");
		be_app->PostMessage(B_QUIT_REQUESTED);
		return true;
	}

private:
	// The dialog tells this window when it has gone; until then it is only
	// hidden and comes back.
	void ShowDialog()
	{
		if (fDialog == nullptr) {
			fDialog = new DialogWindow(BMessenger(this));
			Say("dialog shown");
			fDialog->Show();
			return;
		}
		if (!fDialog->Lock())
			return;
		if (fDialog->IsHidden()) {
			Say("dialog shown");
			fDialog->Show();
		}
		fDialog->Unlock();
	}

	DialogWindow* fDialog = nullptr;
};

}  // namespace

int main()
{
	BApplication app("application/x-vnd.Tamsel-menu-demo");
	(new DemoWindow())->Show();
	app.Run();
	return 0;
}
