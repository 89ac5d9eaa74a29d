#include "Application.h"

#include <strings.h>

#include <algorithm>
#include <cstring>

#include "AppDefs.h"
#include "LooperLock.h"
#include "LooperQueue.h"
#include "LooperUnlock.h"
#include "Messenger.h"

BApplication* be_app = nullptr;
BMessenger be_app_messenger;

namespace {

constexpr size_t kMaxSignatureLength = 255;
constexpr char kSignaturePrefix[] = "application/";

}  // namespace

BApplication::BApplication(const char* signature)
	: BApplication(signature, nullptr)
{
}

BApplication::BApplication(const char* signature, status_t* error)
	: BLooper("application"), fSignature(signature ? signature : "")
{
	fInitStatus = CheckSignature(signature);
	// One application per process: a second one neither replaces the first
	// nor runs.
	if (be_app != nullptr) {
		fInitStatus = B_ALREADY_RUNNING;
	} else {
		be_app = this;
		be_app_messenger = BMessenger(this);
	}
	if (error != nullptr)
		*error = fInitStatus;
}

BApplication::~BApplication()
{
	// Windows still open when the application goes are closed, not left
	// running against an application that no longer exists.
	QuitRemainingWindows();
	WaitForWindowsGone();
	if (be_app == this) {
		be_app = nullptr;
		be_app_messenger = BMessenger();
	}
}

status_t BApplication::CheckSignature(const char* signature)
{
	if (signature == nullptr)
		return B_BAD_VALUE;
	size_t length = strlen(signature);
	size_t prefix = sizeof kSignaturePrefix - 1;
	if (length <= prefix || length > kMaxSignatureLength)
		return B_BAD_VALUE;
	if (strncasecmp(signature, kSignaturePrefix, prefix) != 0)
		return B_BAD_VALUE;
	return B_OK;
}

const char* BApplication::Signature() const
{
	return fSignature.c_str();
}

// ---- the loop ----------------------------------------------------------------

thread_id BApplication::Run()
{
	if (fInitStatus != B_OK)
		return fInitStatus;
	if (fRunCalled)
		return B_ALREADY_RUNNING;
	fRunCalled = true;
	fThread = find_thread(nullptr);
	fLock->SetThread(fThread);
	fQueue->SetRunning(true);
	PostMessage(B_READY_TO_RUN);
	Loop();
	fQueue->SetRunning(false);
	fLock->SetThread(-1);
	return fThread;
}

void BApplication::Quit()
{
	// From any thread the application only stops its loop; Run then returns
	// in its own thread, and main owns the object.
	StopLoop();
}

void BApplication::DispatchMessage(BMessage* message, BHandler* handler)
{
	if (message == nullptr)
		return;
	if (handler != nullptr && handler != this) {
		BLooper::DispatchMessage(message, handler);
		return;
	}
	switch (message->what) {
		case B_READY_TO_RUN:
			ReadyToRun();
			break;
		case B_ARGV_RECEIVED:
			DispatchArgv(message);
			break;
		case B_REFS_RECEIVED:
			RefsReceived(message);
			break;
		case B_ABOUT_REQUESTED:
			AboutRequested();
			break;
		case B_QUIT_REQUESTED:
			if (QuitRequested())
				Quit();
			break;
		default:
			BLooper::DispatchMessage(message, handler);
			break;
	}
}

void BApplication::MessageReceived(BMessage* message)
{
	BLooper::MessageReceived(message);
}

void BApplication::DispatchArgv(BMessage* message)
{
	std::vector<char*> argv;
	const char* argument = nullptr;
	for (int32 i = 0; message->FindString("argv", i, &argument) == B_OK; i++)
		argv.push_back(const_cast<char*>(argument));
	if (argv.empty())
		return;
	int32 argc = static_cast<int32>(argv.size());
	argv.push_back(nullptr);
	ArgvReceived(argc, argv.data());
}

// ---- quitting ------------------------------------------------------------------

bool BApplication::QuitRequested()
{
	// Asking a window means waiting for its lock and then for its thread;
	// the application's own lock is let go meanwhile so that a window busy
	// locking the application can finish.
	platform::detail::LooperUnlock unlocked;
	bool allQuit = true;
	for (const WindowEntry& entry : WindowsSnapshot()) {
		// A window may quit by itself at any moment; the static lock call
		// tells a gone one without touching it.
		if (!IsRegistered(entry.window) || BLooper::LockByAddress(entry.looper, -1) != B_OK)
			continue;
		if (entry.looper->QuitRequested()) {
			entry.looper->Quit();
		} else {
			entry.looper->Unlock();
			allQuit = false;
		}
	}
	return allQuit;
}

void BApplication::QuitRemainingWindows()
{
	platform::detail::LooperUnlock unlocked;
	for (const WindowEntry& entry : WindowsSnapshot()) {
		if (IsRegistered(entry.window) && BLooper::LockByAddress(entry.looper, -1) == B_OK)
			entry.looper->Quit();
	}
}

// A window that quit by itself may still be deleting itself in its own
// thread when Run returns; it unregisters at the end of its destructor and
// still uses the application until then. Bounded, so that a window stuck in
// its destructor cannot keep the process from ending.
void BApplication::WaitForWindowsGone()
{
	const bigtime_t deadline = system_time() + 5000000;
	while (CountWindows() > 0 && system_time() < deadline)
		snooze(1000);
}

// ---- windows -------------------------------------------------------------------

void BApplication::RegisterWindow(BWindow* window, BLooper* looper)
{
	if (window == nullptr || looper == nullptr)
		return;
	BAutolock guard(fWindowsLock);
	if (!IsRegistered(window))
		fWindows.push_back(WindowEntry{window, looper});
}

void BApplication::UnregisterWindow(BWindow* window)
{
	BAutolock guard(fWindowsLock);
	auto found = std::find_if(fWindows.begin(), fWindows.end(),
		[window](const WindowEntry& entry) { return entry.window == window; });
	if (found != fWindows.end())
		fWindows.erase(found);
}

int32 BApplication::CountWindows() const
{
	BAutolock guard(fWindowsLock);
	return static_cast<int32>(fWindows.size());
}

BWindow* BApplication::WindowAt(int32 index) const
{
	BAutolock guard(fWindowsLock);
	if (index < 0 || static_cast<size_t>(index) >= fWindows.size())
		return nullptr;
	return fWindows[static_cast<size_t>(index)].window;
}

std::vector<BApplication::WindowEntry> BApplication::WindowsSnapshot() const
{
	BAutolock guard(fWindowsLock);
	return fWindows;
}

bool BApplication::IsRegistered(const BWindow* window) const
{
	BAutolock guard(fWindowsLock);   // recursive, so callers may hold it already
	return std::any_of(fWindows.begin(), fWindows.end(),
		[window](const WindowEntry& entry) { return entry.window == window; });
}
