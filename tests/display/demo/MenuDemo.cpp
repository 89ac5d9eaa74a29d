// A small program for the desktop smoke test: one window with a menu bar.
// It reports on stdout what the user chose.
#include <app/AppDefs.h>
#include <app/Application.h>
#include <app/Message.h>
#include <interface/Menu.h>
#include <interface/MenuBar.h>
#include <interface/MenuItem.h>
#include <interface/Window.h>

#include <cstdio>

namespace {

enum : uint32 { kMsgOpen = 'open' };

class DemoWindow : public BWindow {
public:
	DemoWindow() : BWindow(BRect(100, 100, 399, 299), "Demo", B_TITLED_WINDOW, B_NOT_RESIZABLE)
	{
		auto* bar = new BMenuBar(BRect(0, 0, 0, 0), "MB");
		auto* file = new BMenu("File");
		file->AddItem(new BMenuItem("Open", new BMessage(kMsgOpen)));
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
		if (message->what == kMsgOpen) {
			printf("chose Open\n");
			fflush(stdout);
			return;
		}
		BWindow::MessageReceived(message);
	}

	bool QuitRequested() override
	{
		printf("quit\n");
		fflush(stdout);
		be_app->PostMessage(B_QUIT_REQUESTED);
		return true;
	}
};

}  // namespace

int main()
{
	BApplication app("application/x-vnd.Tamsel-menu-demo");
	(new DemoWindow())->Show();
	app.Run();
	return 0;
}
