// A small program for screenshots.sh: shows an open panel on a folder of
// sample files, or an alert over a window. On the real display it stays
// until it is killed; given a PNG path it runs on the headless display,
// saves the screen there and quits. Not part of the test suite.
#include <app/AppDefs.h>
#include <app/Application.h>
#include <app/Invoker.h>
#include <app/Message.h>
#include <interface/Alert.h>
#include <interface/Window.h>
#include <testing/TestDisplay.h>
#include <interface/InterfaceDefs.h>
#include <storage/FilePanel.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

namespace {

void MakeSamples(const std::string& folder)
{
	std::filesystem::create_directories(folder + "/Icons");
	std::filesystem::create_directories(folder + "/Photos");
	for (const char* name : {"Untitled.rsrc", "app-icons.rsrc", "banner.png", "Logo.jpg",
			 "notes.txt", "splash.webp", "caf\xc3\xa9-menu.png", "broken\xff-name.gif", ".hidden"})
		std::ofstream(folder + "/" + name) << "sample";
}

constexpr uint32 kMsgShowAlert = 'shwa';

class MainWindow : public BWindow {
public:
	MainWindow()
		: BWindow(BRect(250, 200, 549, 399), "Tamsel", B_DOCUMENT_WINDOW, B_NOT_CLOSABLE)
	{
	}

	void MessageReceived(BMessage* message) override
	{
		if (message->what != kMsgShowAlert) {
			BWindow::MessageReceived(message);
			return;
		}
		auto* alert = new BAlert("FileError", "The File Named Untitled.rsrc Could Not Be Created.",
			"OK", nullptr, nullptr, B_WIDTH_AS_USUAL, B_INFO_ALERT);
		alert->Go();
	}
};

class Demo : public BApplication {
public:
	Demo(const char* what, const char* png)
		: BApplication("application/x-vnd.Tamsel"), fWhat(what), fPng(png ? png : "")
	{
	}

	void ReadyToRun() override
	{
		if (fWhat == "panel" || fWhat == "save") {
			const std::string folder = "/tmp/tamsel-demo-folder";
			MakeSamples(folder);
			const bool save = fWhat == "save";
			fPanel = std::make_unique<BFilePanel>(save ? B_SAVE_PANEL : B_OPEN_PANEL);
			fPanel->SetPanelDirectory(folder.c_str());
			fPanel->SetSaveText("Untitled.rsrc");
			fPanel->Show();
			Shoot(save ? "Tamsel: Save" : "Tamsel: Open");
			return;
		}
		if (fWhat == "warning") {
			auto* alert = new BAlert("Replace", "A file named \"Untitled.rsrc\" already exists. "
				"Do you want to replace it?", "Cancel", "Keep Both", "Replace", B_WIDTH_AS_USUAL,
				B_WARNING_ALERT);
			alert->Go(new BInvoker(new BMessage('done'), be_app));
			Shoot("Replace");
			return;
		}
		// As in the program: the main window's own thread shows the alert.
		auto* window = new MainWindow;
		window->Show();
		window->PostMessage(kMsgShowAlert);
		Shoot("FileError");
	}

	// Headless only: the picture is taken here, in a thread of its own so
	// that the application's loop keeps running meanwhile.
	void Shoot(const char* title)
	{
		if (fPng.empty())
			return;
		std::string png = fPng;
		std::string name = title;
		std::thread([png, name, this] {
			platform::test::WindowInfo info;
			if (platform::test::FindWindow(name.c_str(), &info)) {
				if (name == "Tamsel: Open") {
					platform::test::PressKey(B_DOWN_ARROW);
					platform::test::PressKey(B_DOWN_ARROW);
					platform::test::PressKey(B_DOWN_ARROW, B_SHIFT_KEY);
				}
				platform::test::WaitForIdle();
				platform::test::SaveScreenshot(-1, png.c_str());
			}
			PostMessage(B_QUIT_REQUESTED);
		}).detach();
	}

private:
	std::string fWhat;
	std::string fPng;
	std::unique_ptr<BFilePanel> fPanel;
};

}  // namespace

int main(int argc, char** argv)
{
	const char* png = argc > 2 ? argv[2] : nullptr;
	if (png != nullptr)
		platform::test::UseHeadlessDisplay(800, 560);
	Demo demo(argc > 1 ? argv[1] : "panel", png);
	demo.Run();
	return 0;
}
