/*
 * Runs a real BApplication loop in a second thread and checks its start, its message hooks, its
 * list of windows and the ways it quits. TestApp's hooks note what they were given and open gates
 * that the test thread waits on, AppRunner owns the loop's thread, and FakeWindow stands in for a
 * window that agrees or refuses to quit. Tests declare the runner after the application, so the
 * loop is joined before the application is destroyed.
 */
#include "LooperTestSupport.h"

#include <app/Application.h>
#include <app/Messenger.h>

#include <gtest/gtest.h>

#include <memory>

using namespace looper_test;

namespace {

constexpr char kSignature[] = "application/x-vnd.Tamsel-looper-test";

class TestApp : public BApplication {
public:
	TestApp() : BApplication(kSignature) {}

	void ReadyToRun() override
	{
		fReadyFirst = fOthers.load() == 0;
		fReady.Open();
	}
	void RefsReceived(BMessage* message) override
	{
		fRefsWhat = message->what;
		fRefs.Open();
	}
	void ArgvReceived(int32 argc, char** argv) override
	{
		fArgc = argc;
		for (int32 i = 0; i < argc; i++)
			fArgv.push_back(argv[i]);
		// Reads one past the count on purpose: the array must end in a null pointer, as the one
		// given to main() does.
		fArgvNullEnded = argv[argc] == nullptr;
		fArgs.Open();
	}
	void AboutRequested() override { fAbout.Open(); }
	void MessageReceived(BMessage* message) override
	{
		// Counted before the switch, so whatever reaches this method shows up, including messages
		// handed on to the base class.
		fOthers++;
		switch (message->what) {
			case kMsgPing:
				fPings++;
				break;
			case kMsgQuitNow:
				Quit();
				break;
			default:
				BApplication::MessageReceived(message);
				break;
		}
	}

	// The plain fields below are written in the loop's thread before the matching gate opens, and
	// tests read them only after waiting on it. The counters can be read at any moment and are
	// atomic for that reason.
	Gate fReady, fRefs, fArgs, fAbout;
	bool fReadyFirst = false;
	uint32 fRefsWhat = 0;
	int32 fArgc = 0;
	std::vector<std::string> fArgv;
	bool fArgvNullEnded = false;
	std::atomic<int> fOthers{0};
	std::atomic<int> fPings{0};
};

// Runs the application's loop in a thread of its own, as main would.
class AppRunner {
public:
	explicit AppRunner(BApplication* app) : fApp(app)
	{
		// fResult is set before the gate opens, so it can be read once WaitForReturn() is true.
		// Starting the thread in the body means that the members it uses already exist.
		fThread = std::thread([this] { fResult = fApp->Run(); fReturned.Open(); });
	}
	~AppRunner()
	{
		// Still joinable when WaitForReturn() was not called or gave up, for instance after a
		// failed ASSERT. Destroying a joinable std::thread would end the whole process.
		if (fThread.joinable()) {
			fApp->PostMessage(B_QUIT_REQUESTED);
			fThread.join();
		}
	}
	bool WaitForReturn()
	{
		if (!fReturned.Wait())
			return false;
		fThread.join();
		return true;
	}
	bool HasReturned() { return fReturned.IsOpen(); }
	// True once the loop has dealt with everything posted before this call.
	bool Ping(TestApp* app)
	{
		// Messages are handled in the order they were posted, so a higher count means the earlier
		// ones are done. This needs all former pings to be handled already, as a late one would
		// raise the count too.
		int before = app->fPings.load();
		return app->PostMessage(kMsgPing) == B_OK
			&& Eventually([&] { return app->fPings.load() > before; });
	}
	thread_id fResult = -1;

private:
	BApplication* fApp;
	Gate fReturned;
	std::thread fThread;
};

// A looper registered as a window, the way the interface kit registers one.
class FakeWindow : public BLooper {
public:
	FakeWindow(int index, bool agree, std::vector<int>* asked, std::mutex* askedMutex)
		: BLooper("window"), fIndex(index), fAgree(agree), fAsked(asked), fAskedMutex(askedMutex)
	{
		// Needs a living be_app, so tests create the application first. The order of registration
		// is the order in which windows are asked to quit.
		be_app->RegisterWindow(AsWindow(), this);
	}
	~FakeWindow() override
	{
		if (be_app != nullptr)
			be_app->UnregisterWindow(AsWindow());
		// Comes after unregistering, so a test that has waited on this gate can rely on the window
		// being off the list.
		fDeleted->Open();
	}

	bool QuitRequested() override
	{
		fAskedLocked = IsLocked();
		fAskedInAppThread = be_app != nullptr && find_thread(nullptr) == be_app->Thread();
		// Tests that don't check the order pass null for both the list and its mutex.
		if (fAsked != nullptr) {
			std::lock_guard<std::mutex> guard(*fAskedMutex);
			fAsked->push_back(fIndex);
		}
		return fAgree.load();
	}

	// Serves only as an address to register and compare. The object is no BWindow, so the
	// application has to work through the BLooper registered with it.
	BWindow* AsWindow() { return reinterpret_cast<BWindow*>(static_cast<BLooper*>(this)); }

	int fIndex;
	std::atomic<bool> fAgree;
	std::vector<int>* fAsked;
	std::mutex* fAskedMutex;
	std::atomic<bool> fAskedLocked{false};
	std::atomic<bool> fAskedInAppThread{false};
	// Shared so that a test can copy the pointer while the window lives and still query the gate
	// after the window is deleted.
	std::shared_ptr<Gate> fDeleted = std::make_shared<Gate>();
};

}  // namespace

TEST(Application, SetsBeAppForItsLifeAndIsOnePerProcess)
{
	EXPECT_EQ(be_app, nullptr);
	EXPECT_FALSE(be_app_messenger.IsValid());
	{
		TestApp app;
		EXPECT_EQ(app.InitCheck(), B_OK);
		EXPECT_EQ(be_app, &app);
		EXPECT_STREQ(app.Signature(), kSignature);
		EXPECT_TRUE(be_app_messenger.IsValid());
		BLooper* target = nullptr;
		be_app_messenger.Target(&target);
		EXPECT_EQ(target, &app);

		status_t error = B_OK;
		BApplication second("application/x-vnd.Second", &error);
		EXPECT_EQ(error, B_ALREADY_RUNNING);
		EXPECT_EQ(second.InitCheck(), B_ALREADY_RUNNING);
		EXPECT_EQ(be_app, &app);
		EXPECT_LT(second.Run(), 0);   // refuses instead of running a second loop
	}
	EXPECT_EQ(be_app, nullptr);
	EXPECT_FALSE(be_app_messenger.IsValid());
}

TEST(Application, RefusesMalformedSignatures)
{
	// In turn: null, empty, no subtype, no supertype, and a supertype other than application.
	for (const char* signature : {(const char*)nullptr, "", "application/", "x-vnd.Tamsel", "text/plain"}) {
		status_t error = B_OK;
		BApplication app(signature, &error);
		EXPECT_EQ(error, B_BAD_VALUE) << (signature ? signature : "(null)");
		EXPECT_EQ(app.InitCheck(), B_BAD_VALUE);
	}
	// Starts as B_ERROR so that B_OK must come from the constructor. Success here also shows that
	// the refused objects above did not take the single application's place.
	status_t error = B_ERROR;
	BApplication app("Application/X-Vnd.Mixed-Case", &error);
	EXPECT_EQ(error, B_OK);
}

TEST(Application, RunDeliversTheSystemMessagesToTheirHooks)
{
	TestApp app;
	app.PostMessage(kMsgPing);   // posted before Run: waits for it
	AppRunner runner(&app);
	ASSERT_TRUE(app.fReady.Wait());

	BMessage refs(B_REFS_RECEIVED);
	ASSERT_EQ(app.PostMessage(&refs), B_OK);
	ASSERT_TRUE(app.fRefs.Wait());
	EXPECT_EQ(app.fRefsWhat, uint32(B_REFS_RECEIVED));

	BMessage argv(B_ARGV_RECEIVED);
	argv.AddInt32("argc", 2);
	argv.AddString("argv", "tamsel");
	argv.AddString("argv", "file.rsrc");
	// Goes through the messenger, where the other messages use PostMessage(), so both routes are
	// covered.
	ASSERT_EQ(be_app_messenger.SendMessage(&argv), B_OK);
	ASSERT_TRUE(app.fArgs.Wait());
	EXPECT_EQ(app.fArgc, 2);
	EXPECT_EQ(app.fArgv, (std::vector<std::string>{"tamsel", "file.rsrc"}));
	EXPECT_TRUE(app.fArgvNullEnded);

	ASSERT_EQ(app.PostMessage(B_ABOUT_REQUESTED), B_OK);
	ASSERT_TRUE(app.fAbout.Wait());
	// Queued behind all the others, so the counts below are final once it is handled.
	ASSERT_TRUE(runner.Ping(&app));
	EXPECT_EQ(app.fPings.load(), 2);   // the one from before Run and this one, each once
	EXPECT_EQ(app.fOthers.load(), 2);   // the system messages never reached MessageReceived
}

TEST(Application, QuitFromItsOwnThreadEndsRun)
{
	TestApp app;
	AppRunner runner(&app);
	ASSERT_TRUE(app.fReady.Wait());
	ASSERT_EQ(app.PostMessage(kMsgQuitNow), B_OK);
	ASSERT_TRUE(runner.WaitForReturn());
	EXPECT_GE(runner.fResult, 0);
	EXPECT_EQ(app.PostMessage(kMsgPing), B_BAD_PORT_ID);   // nothing runs its loop any more
	EXPECT_FALSE(be_app_messenger.IsValid());
	EXPECT_EQ(be_app, &app);   // still the application until it is destroyed
}

TEST(Application, QuitRequestedAsksEachWindowInOrderAndStopsAtARefusal)
{
	TestApp app;
	std::vector<int> asked;
	std::mutex askedMutex;
	auto* first = new FakeWindow(0, true, &asked, &askedMutex);
	auto* refuser = new FakeWindow(1, false, &asked, &askedMutex);
	// Never run, so it has no loop of its own to answer a request; the application must still ask
	// it and delete it.
	auto* neverShown = new FakeWindow(2, true, &asked, &askedMutex);
	auto* last = new FakeWindow(3, true, &asked, &askedMutex);
	first->Run();
	refuser->Run();
	last->Run();
	auto firstGone = first->fDeleted, refuserGone = refuser->fDeleted;
	auto neverShownGone = neverShown->fDeleted, lastGone = last->fDeleted;
	ASSERT_EQ(app.CountWindows(), 4);
	EXPECT_EQ(app.WindowAt(1), refuser->AsWindow());
	EXPECT_EQ(app.WindowAt(4), nullptr);

	AppRunner runner(&app);
	ASSERT_TRUE(app.fReady.Wait());
	ASSERT_EQ(app.PostMessage(B_QUIT_REQUESTED), B_OK);
	ASSERT_TRUE(firstGone->Wait());
	ASSERT_TRUE(neverShownGone->Wait());
	ASSERT_TRUE(lastGone->Wait());
	ASSERT_TRUE(runner.Ping(&app));   // the refusal kept the application running
	EXPECT_FALSE(runner.HasReturned());
	{
		std::lock_guard<std::mutex> guard(askedMutex);
		// Window 1 refuses, yet 2 and 3 are asked after it and close because they agree. The
		// refusal saves only window 1 and keeps the application running.
		EXPECT_EQ(asked, (std::vector<int>{0, 1, 2, 3}));
	}
	EXPECT_FALSE(refuserGone->IsOpen());
	EXPECT_TRUE(refuser->fAskedLocked.load());
	EXPECT_TRUE(refuser->fAskedInAppThread.load());
	EXPECT_FALSE(refuser->IsLocked());   // the application gave the lock back
	ASSERT_EQ(app.CountWindows(), 1);
	EXPECT_EQ(app.WindowAt(0), refuser->AsWindow());

	// Only window 1 is left to ask, so its consent is enough to end the loop.
	refuser->fAgree = true;
	ASSERT_EQ(be_app_messenger.SendMessage(B_QUIT_REQUESTED), B_OK);
	ASSERT_TRUE(runner.WaitForReturn());
	EXPECT_TRUE(refuserGone->IsOpen());
	EXPECT_EQ(app.CountWindows(), 0);
}

TEST(Application, AWindowQuittingByItselfLeavesTheApplicationRunning)
{
	TestApp app;
	auto* window = new FakeWindow(0, true, nullptr, nullptr);
	auto gone = window->fDeleted;
	window->Run();
	AppRunner runner(&app);
	ASSERT_TRUE(app.fReady.Wait());
	BMessenger toWindow(window);
	// Sent to the window's own loop, so the application takes no part in this quit and only sees
	// the window unregister.
	ASSERT_EQ(toWindow.SendMessage(B_QUIT_REQUESTED), B_OK);
	ASSERT_TRUE(gone->Wait());
	EXPECT_EQ(app.CountWindows(), 0);
	EXPECT_TRUE(runner.Ping(&app));
	EXPECT_FALSE(runner.HasReturned());
	ASSERT_EQ(app.PostMessage(B_QUIT_REQUESTED), B_OK);   // with no window left, it quits
	EXPECT_TRUE(runner.WaitForReturn());
}

namespace {

// Locks the application from its own thread while the application may be
// asking it to quit: the two must not wait for each other.
class AppLocker : public FakeWindow {
public:
	AppLocker() : FakeWindow(0, true, nullptr, nullptr) {}
	void MessageReceived(BMessage* message) override
	{
		if (message->what != 'lock')
			return;
		// The dispatch holds this window's lock, and the next step wants the application's. The
		// application, asked to quit, wants this window's lock: if it kept its own meanwhile, each
		// would wait for the other.
		fInside.Open();
		fProceed.Wait();
		if (be_app->Lock()) {
			fLockedApp = true;
			be_app->Unlock();
		}
	}
	Gate fInside, fProceed;
	std::atomic<bool> fLockedApp{false};
};

}  // namespace

TEST(Application, AskingWindowsDoesNotHoldTheApplicationLock)
{
	TestApp app;
	auto* window = new AppLocker();
	auto gone = window->fDeleted;
	window->Run();
	AppRunner runner(&app);
	ASSERT_TRUE(app.fReady.Wait());
	ASSERT_EQ(window->PostMessage('lock'), B_OK);
	ASSERT_TRUE(window->fInside.Wait());
	ASSERT_EQ(app.PostMessage(B_QUIT_REQUESTED), B_OK);
	// Let the application reach the window's lock first; a faulty kit then
	// deadlocks here, a sound one finishes in any order.
	std::this_thread::sleep_for(std::chrono::milliseconds(10));
	window->fProceed.Open();
	ASSERT_TRUE(runner.WaitForReturn());
	EXPECT_TRUE(gone->IsOpen());
}

TEST(Application, DestroyingTheApplicationClosesRemainingWindows)
{
	std::shared_ptr<Gate> gone;
	{
		TestApp app;
		// Would refuse if asked, so its end below cannot come from having agreed.
		auto* window = new FakeWindow(0, false, nullptr, nullptr);
		gone = window->fDeleted;
		window->Run();
		AppRunner runner(&app);
		ASSERT_TRUE(app.fReady.Wait());
		ASSERT_EQ(app.PostMessage(kMsgQuitNow), B_OK);   // quits without asking the window
		ASSERT_TRUE(runner.WaitForReturn());
		// The end of Run() leaves the window alone; it is the application's destructor, at the end
		// of this block, that closes it.
		EXPECT_FALSE(gone->IsOpen());
	}
	EXPECT_TRUE(gone->IsOpen());
}

TEST(Application, UnregisterOfAnUnknownWindowIsHarmless)
{
	TestApp app;
	int dummy = 0;
	// The address of an int passes for a window that was never registered, so it may be compared
	// but not followed.
	app.UnregisterWindow(reinterpret_cast<BWindow*>(&dummy));
	app.RegisterWindow(nullptr, nullptr);
	EXPECT_EQ(app.CountWindows(), 0);
	EXPECT_EQ(app.WindowAt(0), nullptr);
}
