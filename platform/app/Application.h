// The application object: one per process, its loop runs in the thread that
// calls Run (the main thread). B_QUIT_REQUESTED asks every window in turn
// whether it may quit, quits those that agree, and ends Run once none is left.
#pragma once

#include "Looper.h"

class BWindow;

class BApplication : public BLooper {
public:
	explicit BApplication(const char* signature);
	BApplication(const char* signature, status_t* error);
	~BApplication() override;

	thread_id Run() override;   // returns after the application has quit
	void Quit() override;
	bool QuitRequested() override;   // asks each window; true when all agree
	void DispatchMessage(BMessage* message, BHandler* handler) override;
	void MessageReceived(BMessage* message) override;

	virtual void ReadyToRun() {}
	virtual void ArgvReceived(int32 argc, char** argv) { (void)argc; (void)argv; }
	virtual void RefsReceived(BMessage* message) { (void)message; }
	virtual void AboutRequested() {}

	const char* Signature() const;
	status_t InitCheck() const { return fInitStatus; }

	// Windows alive in the application (loopers registered as windows).
	int32 CountWindows() const;
	BWindow* WindowAt(int32 index) const;

	// Window registry; called by BWindow's constructor and destructor with
	// the window and the same object as a looper (the app kit does not see
	// the window class).
	void RegisterWindow(BWindow* window, BLooper* looper);
	void UnregisterWindow(BWindow* window);

private:
	void WaitForWindowsGone();
	struct WindowEntry {
		BWindow* window;
		BLooper* looper;
	};

	static status_t CheckSignature(const char* signature);
	std::vector<WindowEntry> WindowsSnapshot() const;
	bool IsRegistered(const BWindow* window) const;
	void QuitRemainingWindows();
	void DispatchArgv(BMessage* message);

	std::string fSignature;
	bool fRunCalled = false;
	status_t fInitStatus = B_OK;
	mutable BLocker fWindowsLock;
	std::vector<WindowEntry> fWindows;
};
