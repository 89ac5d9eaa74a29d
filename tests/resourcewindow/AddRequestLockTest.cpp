// The add request runs in the application thread, which must hold the main
// window's lock for the whole call. The test looks from inside the call: the
// writes that make an add durable end in fsync or fdatasync, which this
// program defines over the C library's for its whole life, checking the
// lock at each one while a check is asked for.
#include "ui/UiSession.h"

#include <app/Application.h>

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <unistd.h>

#include <atomic>

namespace {

std::atomic<BWindow*> gWatched{nullptr};
std::atomic<int> gSyncs{0};
std::atomic<int> gUnlockedSyncs{0};

void CheckLock()
{
	BWindow* window = gWatched.load();
	if (window == nullptr)
		return;
	gSyncs++;
	// Held by this very thread, and this thread is the application's.
	if (window->LockingThread() != find_thread(nullptr) || be_app == nullptr
		|| be_app->Thread() != find_thread(nullptr))
		gUnlockedSyncs++;
}

template <class Function>
Function Next(const char* name)
{
	return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" int fsync(int fd)
{
	CheckLock();
	static auto next = Next<int (*)(int)>("fsync");
	return next(fd);
}

extern "C" int fdatasync(int fd)
{
	CheckLock();
	static auto next = Next<int (*)(int)>("fdatasync");
	return next(fd);
}

TEST(TSWindowAddRequest, RunsInTheApplicationThreadWithTheMainWindowLocked)
{
	const char* png = "images/png/basn2c08.png";
	ASSERT_FIXTURE(FixturePath(png));
	for (bool pictureMode : {false, true}) {
		SCOPED_TRACE(pictureMode ? "picture mode" : "bitmap mode");
		UiSession session;
		session.CreateFile(session.PathIn("locked.rsrc"));
		if (pictureMode)
			session.Choose("Data", "Save As BPicture");
		session.Choose("File", session.AddItemLabel().c_str());
		session.OpenInPanel(FixturePath(png));
		ASSERT_NE(session.Dialog(), nullptr);

		gSyncs = 0;
		gUnlockedSyncs = 0;
		gWatched = session.Main();
		session.PressDialogOK();
		session.Idle();
		gWatched = nullptr;
		EXPECT_NE(session.Log().find("Added:"), std::string::npos) << session.Log();
		EXPECT_GT(gSyncs.load(), 0) << "the add made no durable write to look from";
		EXPECT_EQ(gUnlockedSyncs.load(), 0)
			<< "the add wrote without the application thread holding the main window";
	}
}
