// A BApplication on the headless display, its loop in a thread of its own,
// for tests of windows and views. ctest runs every test case in a process
// of its own, so each case may make one.
#pragma once

#include <app/Application.h>
#include <app/AppDefs.h>
#include <testing/TestDisplay.h>

#include <memory>
#include <thread>

template <class App = BApplication>
class HeadlessApp {
public:
	template <class... Args>
	explicit HeadlessApp(Args&&... args)
	{
		platform::test::UseHeadlessDisplay();
		fApp = std::make_unique<App>(std::forward<Args>(args)...);
		fThread = std::thread([this] { fApp->Run(); });
	}

	// Asks the application to quit and waits for Run to return.
	~HeadlessApp() { Quit(); }

	void Quit()
	{
		if (!fThread.joinable())
			return;
		fApp->PostMessage(B_QUIT_REQUESTED);
		fThread.join();
	}

	App* operator->() const { return fApp.get(); }
	App* Get() const { return fApp.get(); }

private:
	std::unique_ptr<App> fApp;
	std::thread fThread;
};

#define HEADLESS_APP_SIGNATURE "application/x-vnd.Tamsel-test"
