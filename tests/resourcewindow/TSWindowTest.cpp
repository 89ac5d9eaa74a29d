// The main window's commands, driven by the messages its menus, panels and
// the naming dialog send, including those the menus never let through.
#include "ui/UiSession.h"

#include <app/Message.h>
#include <display/DisplayServer.h>
#include <interface/Bitmap.h>
#include <storage/Entry.h>
#include <storage/File.h>
#include <storage/NodeInfo.h>
#include <storage/Resources.h>
#include <storage/detail/ResourceFile.h>
#include <support/TypeConstants.h>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <set>
#include <thread>
#include <vector>
#include <string>

namespace {

const char* const kPng = "images/png/basn2c08.png";

#define REQUIRE_FIXTURE(relative) ASSERT_FIXTURE(FixturePath(relative))

// Sends the main window the message an open panel would send. An empty path leaves out the "refs"
// entry altogether, which is how the tests make a request that names no file. The session is idled
// before returning because callers look at the log, the alerts or the open descriptors straight
// afterwards.
void PostRefs(UiSession& session, const std::string& path)
{
	BMessage refs(B_REFS_RECEIVED);
	if (!path.empty()) {
		std::filesystem::path p(path);
		entry_ref ref(p.parent_path().string(), p.filename().string());
		refs.AddRef("refs", &ref);
	}
	session.Main()->PostMessage(&refs);
	session.Idle();
}

// A null name leaves the "name" field out of the message, while an empty string is sent as a name
// of no characters; the tests use both. The folder travels as a ref with an empty leaf, separate
// from the name.
void PostSave(UiSession& session, const std::string& folder, const char* name)
{
	BMessage save(B_SAVE_REQUESTED);
	entry_ref directory(folder, "");
	save.AddRef("directory", &directory);
	if (name != nullptr)
		save.AddString("name", name);
	session.Main()->PostMessage(&save);
	session.Idle();
}

// Reads the alert's text, then dismisses it, so one test can check several alerts of the same
// title in turn. If none comes up, the returned placeholder makes the caller's comparison fail
// with a message that names the missing alert.
std::string AlertText(UiSession& session, const char* title)
{
	std::string text;
	if (!session.WaitForAlert(title, &text))
		return "<no " + std::string(title) + " alert>";
	session.DismissAlert(title);
	return text;
}

// Looks for the two titles used here, "FileError" and "BmAlert"; an alert with another title would
// go unnoticed. It dismisses nothing, so it suits tests that expect no alert.
bool AnyAlert(UiSession& session)
{
	session.Idle();
	return session.WaitForAlert("FileError", nullptr, 0) || session.WaitForAlert("BmAlert", nullptr, 0);
}

// Counts through a read-only file of its own, so the answer comes from the file and not from what
// the window believes. -1 means the file can't be read as a resource file, which keeps it apart
// from 0, a valid file that holds nothing.
int32 CountIn(const std::string& path)
{
	BFile file(path.c_str(), B_READ_ONLY);
	BResources resources;
	if (resources.SetTo(&file, false) != B_OK)
		return -1;
	return resources.CountResources();
}

}  // namespace

TEST(TSWindow, AnAddToAnOpenedFileDescribesTheNewResource)
{
	REQUIRE_FIXTURE("rsrc/begadu.rsrc");
	REQUIRE_FIXTURE(kPng);
	UiSession session;
	std::string path = session.PathIn("begadu.rsrc");
	ASSERT_TRUE(CopyFile(FixturePath("rsrc/begadu.rsrc"), path));
	PostRefs(session, path);
	std::string listing = session.Log();
	// rfind with position 0 can match only at the very start, so this is a prefix test. The same
	// idiom is used throughout the tests below.
	ASSERT_EQ(listing.rfind("Resources Found In: begadu.rsrc\nIndex =   1  Length = 4\n", 0), 0u);

	session.AddImage(FixturePath(kPng), "128");
	// The add appends to the listing, so cutting off the old length leaves just the new text. The
	// file starts with 16 resources: the new one is described as index 17, and the count on disk
	// after closing is 17 too.
	std::string added = session.Log().substr(listing.size());
	EXPECT_EQ(added.rfind("New BBitmap Added:\nIndex =  17  Length = ", 0), 0u) << added;
	EXPECT_NE(added.find("Name  = basn2c08.png\n\n"), std::string::npos) << added;
	session.Choose("File", "Close Resource");
	EXPECT_EQ(CountIn(path), 17);
}

TEST(TSWindow, ACreateRequestWhileAFileIsOpenReleasesThatFileFirst)
{
	REQUIRE_FIXTURE("rsrc/stopwatch.rsrc");
	REQUIRE_FIXTURE(kPng);
	UiSession session;
	std::string old = session.PathIn("old.rsrc");
	ASSERT_TRUE(CopyFile(FixturePath("rsrc/stopwatch.rsrc"), old));
	PostRefs(session, old);
	// Without an open descriptor here, finding none after the create request would prove nothing.
	ASSERT_GT(CountOpenDescriptorsOn(old), 0);
	std::string listing = session.Log();

	PostSave(session, session.Home(), "new.rsrc");
	EXPECT_EQ(CountOpenDescriptorsOn(old), 0);
	// Creating keeps the old listing and adds a line below it, whereas opening a file clears the
	// log first.
	EXPECT_EQ(session.Log(), listing + "Created File: new.rsrc\n");

	// The count starts again with the new file.
	session.AddImage(FixturePath(kPng), "1");
	EXPECT_NE(session.Log().find("Created File: new.rsrc\nNew BBitmap Added:\nIndex =   1  "),
		std::string::npos);
	session.Choose("File", "Close Resource");
	// The old file still has its 4 resources and the new one has 1, so the add went to the new
	// file alone.
	EXPECT_EQ(CountIn(old), 4);
	EXPECT_EQ(CountIn(session.PathIn("new.rsrc")), 1);
}

TEST(TSWindow, CreatingOverAnExistingFileEmptiesItAndTypesIt)
{
	REQUIRE_FIXTURE("rsrc/stopwatch.rsrc");
	UiSession session;
	std::string path = session.PathIn("reused.rsrc");
	ASSERT_TRUE(CopyFile(FixturePath("rsrc/stopwatch.rsrc"), path));
	PostSave(session, session.Home(), "reused.rsrc");
	EXPECT_EQ(session.Log(), "Created File: reused.rsrc\n");
	session.Choose("File", "Close Resource");
	// 0 rather than -1: the old contents are gone, but what is left is still a valid resource
	// file.
	EXPECT_EQ(CountIn(path), 0);
	BFile file(path.c_str(), B_READ_ONLY);
	BNodeInfo info(&file);
	// Starts as an empty string, so a GetType that fails shows up as a mismatch below instead of
	// comparing uninitialised bytes.
	char type[B_MIME_TYPE_LENGTH] = "";
	info.GetType(type);
	EXPECT_STREQ(type, "application/x-be-resource");

	// An empty resource file lists its header alone.
	PostRefs(session, path);
	EXPECT_EQ(session.Log(), "Resources Found In: reused.rsrc\n");
}

struct NameCase {
	const char* name;
	bool accepted;
};

class TSWindowNames : public ::testing::TestWithParam<NameCase> {};

// Each case runs in a session of its own. An accepted name must give a log line and a file on disk
// with no alert; a refused one must give the alert quoting the name and leave the log empty.
TEST_P(TSWindowNames, CreateAcceptsOrRefusesTheName)
{
	UiSession session;
	PostSave(session, session.Home(), GetParam().name);
	if (GetParam().accepted) {
		EXPECT_FALSE(AnyAlert(session));
		EXPECT_EQ(session.Log(), std::string("Created File: ") + GetParam().name + "\n");
		EXPECT_TRUE(std::filesystem::exists(session.PathIn(GetParam().name)));
		return;
	}
	EXPECT_EQ(AlertText(session, "FileError"),
		std::string("The File Named ") + GetParam().name + " Could Not Be Created.");
	EXPECT_EQ(session.Log(), "");
}

// Non-ASCII UTF-8 names are accepted as they are. The refused ones can't name a new file in the
// folder: the empty name, the two directory entries "." and "..", and names holding a slash.
INSTANTIATE_TEST_SUITE_P(Names, TSWindowNames, ::testing::Values(
	NameCase{"\xC3\x84pfel.rsrc", true},
	NameCase{"\xE2\x80\xA6", true},
	NameCase{"plain.rsrc", true},
	NameCase{"", false},
	NameCase{".", false},
	NameCase{"..", false},
	NameCase{"a/b.rsrc", false},
	NameCase{"/", false}),
	[](const ::testing::TestParamInfo<NameCase>& info) {
		// Googletest allows only letters, digits and underscores in a test's name, so the cases
		// are named by their index and not by the file names they carry.
		return "Case" + std::to_string(info.index);
	});

TEST(TSWindow, RequestsWithoutTheirEntriesEndInTheirAlerts)
{
	UiSession session;
	PostRefs(session, "");
	// The two spaces in a row are intended: the missing name is put in as nothing. The create
	// alert for a request without a name, further down, reads the same way.
	EXPECT_EQ(AlertText(session, "FileError"), "The File Named  Could Not Be Opened");

	// Built by hand because PostSave puts a directory in every message.
	BMessage noDirectory(B_SAVE_REQUESTED);
	noDirectory.AddString("name", "x.rsrc");
	session.Main()->PostMessage(&noDirectory);
	EXPECT_EQ(AlertText(session, "FileError"), "The File Named x.rsrc Could Not Be Created.");

	PostSave(session, session.Home(), nullptr);
	EXPECT_EQ(AlertText(session, "FileError"), "The File Named  Could Not Be Created.");
	EXPECT_EQ(session.Log(), "");
}

TEST(TSWindow, AlertTextsHoldLongNamesWhole)
{
	UiSession session;
	// 200 characters would overrun a small fixed text buffer, yet stay below the 255 bytes that
	// common file systems allow for one name, so the file can really be made.
	std::string longName(200, 'x');
	std::string path = session.PathIn(longName.c_str());
	ASSERT_TRUE(WriteFile(path, "not a resource file"));
	PostRefs(session, path);
	EXPECT_EQ(AlertText(session, "FileError"),
		"The File Named " + longName + " Could Not Be Opened");

	// The folder does not exist, so the create fails for that reason and not because of the name's
	// length.
	PostSave(session, session.PathIn("missing-folder"), longName.c_str());
	EXPECT_EQ(AlertText(session, "FileError"),
		"The File Named " + longName + " Could Not Be Created.");
}

TEST(TSWindow, TheNameLineHoldsALongNameWhole)
{
	UiSession session;
	std::string path = session.PathIn("long-names.rsrc");
	// A resource's name is not a file name, so it may be longer than the 255 bytes a file system
	// allows.
	std::string longName(300, 'n');
	{
		// The inner scope destroys the resources and then the file, so the writer is finished with
		// the file before the window opens it.
		BFile file(path.c_str(), B_READ_WRITE | B_CREATE_FILE);
		BResources resources;
		ASSERT_EQ(resources.SetTo(&file, true), B_OK);
		ASSERT_EQ(resources.AddResource('blob', 7, "data", 4, longName.c_str()), B_OK);
	}
	PostRefs(session, path);
	EXPECT_NE(session.Log().find("Name  = " + longName + "\n"), std::string::npos);
}

TEST(TSWindow, AnAddRequestWithNoFileOpenIsIgnored)
{
	UiSession session;
	BMessage request(kMsgAddBitmap);
	request.AddString("ResName", "orphan");
	request.AddInt32("IDNum", 5);
	// Add requests go to the application and not to the window. With no file open, the request
	// must end without an alert or a log line.
	be_app->PostMessage(&request);
	session.Idle();
	EXPECT_FALSE(AnyAlert(session));
	EXPECT_EQ(session.Log(), "");
}

TEST(TSWindow, AnAddRequestAfterTheWindowHasGoneIsIgnored)
{
	UiSession session;
	TSWindow* window = session.Main();
	ASSERT_NE(window, nullptr);
	// A window must be locked by the thread that calls Quit on it. The pointer must not be used
	// after that call, so the rest of the test speaks only to the application.
	ASSERT_TRUE(window->Lock());
	window->Quit();   // from another thread: waits for the window's end
	BMessage request(kMsgAddBitmap);
	request.AddString("ResName", "late");
	request.AddInt32("IDNum", 5);
	be_app->PostMessage(&request);
	session.Idle();
	// The request arrived with no window left to act on; the application must still be running
	// after handling it.
	EXPECT_FALSE(session.RunEnded());
}

TEST(TSWindow, AFailedWriteIsReportedAndNothingIsCounted)
{
	REQUIRE_FIXTURE(kPng);
	UiSession session;
	std::string path = session.PathIn("full.rsrc");
	session.CreateFile(path);
	session.Choose("File", "Add BBitmap\xE2\x80\xA6");
	session.OpenInPanel(FixturePath(kPng));
	// The naming dialog has to be up before the limit is set, so that the failure falls on the add
	// itself and not on the steps leading to it.
	ASSERT_NE(session.Dialog(), nullptr);

	// The file may not grow: the write fails as on a full disk.
	struct stat info;
	ASSERT_EQ(stat(path.c_str(), &info), 0);
	// Writing past the file size limit raises SIGXFSZ, which ends the process by default. With the
	// signal ignored, the write returns an error that the program can report.
	signal(SIGXFSZ, SIG_IGN);
	struct rlimit saved;
	getrlimit(RLIMIT_FSIZE, &saved);
	struct rlimit limit = saved;
	// Only the soft limit is lowered, so it can be raised again without privileges. A file of 1000
	// bytes gets a limit of 1001, which leaves no room for an image.
	limit.rlim_cur = static_cast<rlim_t>(info.st_size) + 1;
	ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
	session.PressDialogOK();
	std::string text = AlertText(session, "BmAlert");
	// The limit holds for the whole process, so it is lifted as soon as the alert has been read
	// and before the second add has to write.
	setrlimit(RLIMIT_FSIZE, &saved);
	EXPECT_EQ(text, "Can't Add Resource.");
	EXPECT_EQ(session.Log(), "Created File: full.rsrc\n");

	// The next add is the file's first resource.
	session.AddImage(FixturePath(kPng), "2");
	EXPECT_NE(session.Log().find("Created File: full.rsrc\nNew BBitmap Added:\nIndex =   1  "),
		std::string::npos) << session.Log();
	session.Choose("File", "Close Resource");
	EXPECT_EQ(CountIn(path), 1);
}

namespace {

// A file of 117 small resources: the next add grows its index, so the whole
// file is written anew and renamed into place, and the last step of that
// add is syncing the folder.
void WriteFullIndex(const std::string& path)
{
	// An ASSERT in a helper returns only from the helper, and needs it to return void; the test
	// that called it goes on. The ids run from 1000 to 1116.
	BFile file(path.c_str(), B_READ_WRITE | B_CREATE_FILE);
	BResources resources;
	ASSERT_EQ(resources.SetTo(&file, true), B_OK);
	for (int32 i = 0; i < 117; i++)
		ASSERT_EQ(resources.AddResource('blob', 1000 + i, "data", 4, "seed"), B_OK);
}

}  // namespace

// An add whose folder sync fails has reached the file but is reported as
// failed. The window counts what the file holds, so the next add is
// described at its own place rather than at the one before.
TEST(TSWindow, AnAddThatFailsAfterReachingTheFileStillCountsIt)
{
	REQUIRE_FIXTURE(kPng);
	using platform::detail::ResourceFile;
	using platform::detail::StorageFault;
	UiSession session;
	std::string probe = session.PathIn("probe.rsrc");
	std::string path = session.PathIn("synced.rsrc");
	WriteFullIndex(probe);
	WriteFullIndex(path);

	// How many changes a whole add makes, counted on a file like the other.
	PostRefs(session, probe);
	session.Choose("File", "Add BBitmap\xE2\x80\xA6");
	session.OpenInPanel(FixturePath(kPng));
	ASSERT_NE(session.Dialog(), nullptr);
	// No fault is set for this first add; the call is made just before it so that the count read
	// afterwards covers this add.
	ResourceFile::InjectFault(0, StorageFault::kNone);
	session.PressDialogOK();
	const int32 steps = ResourceFile::MutationCount();
	ASSERT_EQ(CountIn(probe), 118);
	session.Choose("File", "Close Resource");

	PostRefs(session, path);
	session.Choose("File", "Add BBitmap\xE2\x80\xA6");
	session.OpenInPanel(FixturePath(kPng));
	ASSERT_NE(session.Dialog(), nullptr);
	// Both files were built by the same helper and get the same image, so the add makes the same
	// number of changes. A fault at the last of them, the folder sync, comes when the new file is
	// already in place.
	ResourceFile::InjectFault(steps, StorageFault::kFail);
	session.PressDialogOK();
	std::string text = AlertText(session, "BmAlert");
	ResourceFile::InjectFault(0, StorageFault::kNone);
	EXPECT_EQ(text, "Can't Add Resource.");
	// The alert said the add failed, yet the file holds 117 + 1 resources.
	ASSERT_EQ(CountIn(path), 118);

	session.AddImage(FixturePath(kPng), "2");
	const std::string log = session.Log();
	// Searches from the end, because the text to check is that of the latest add. The check for
	// npos must come before substr, which throws on a position beyond the end.
	const size_t added = log.rfind("New BBitmap Added:\n");
	ASSERT_NE(added, std::string::npos) << log;
	// 117 seeded resources and the one whose add was reported as failed make 118, so this one is
	// the 119th.
	EXPECT_EQ(log.substr(added).rfind("New BBitmap Added:\nIndex = 119  ", 0), 0u)
		<< log.substr(added);
	session.Choose("File", "Close Resource");
	EXPECT_EQ(CountIn(path), 119);
}

namespace {

// Makes the next add fail as on a full disk; undone by the destructor.
class FileMayNotGrow {
public:
	// A constructor can't use ASSERT macros, so the outcome is kept for IsSet, which the test must
	// check. When stat fails, the && skips setrlimit and the limit stays as it was.
	explicit FileMayNotGrow(const std::string& path)
	{
		struct stat info;
		fOk = stat(path.c_str(), &info) == 0;
		signal(SIGXFSZ, SIG_IGN);
		getrlimit(RLIMIT_FSIZE, &fSaved);
		struct rlimit limit = fSaved;
		limit.rlim_cur = static_cast<rlim_t>(info.st_size) + 1;
		fOk = fOk && setrlimit(RLIMIT_FSIZE, &limit) == 0;
	}
	// Puts back the limit alone; SIGXFSZ stays ignored for the rest of the process.
	~FileMayNotGrow() { setrlimit(RLIMIT_FSIZE, &fSaved); }
	bool IsSet() const { return fOk; }

private:
	struct rlimit fSaved;
	bool fOk = false;
};

// The right-hand strip of a frame at mid-height, where the log's scroll bar
// is drawn: one row of pixels.
std::vector<uint32> RightStrip(const BBitmap& frame, int32 width)
{
	// Bounds are inclusive, so a frame 640 pixels wide reports a width of 639. The strip's width
	// must not exceed the number of columns.
	const int32 columns = static_cast<int32>(frame.Bounds().Width()) + 1;
	const int32 row = static_cast<int32>(frame.Bounds().Height()) / 2;
	// BytesPerRow counts bytes and the pointer steps by 4-byte pixels, hence the division. Using
	// it instead of the column count also allows for padding at the end of a row.
	const auto* pixels = static_cast<const uint32*>(frame.Bits())
		+ row * (frame.BytesPerRow() / 4);
	return std::vector<uint32>(pixels + columns - width, pixels + columns);
}

}  // namespace

// The failed-add alert comes up while the application thread holds the main
// window's lock. It must not wait there: the main window has to go on
// drawing, here after the desktop resized it, with its scroll bar drawn at the
// new right edge (not the old frame, nor new area merely filled).
TEST(TSWindow, TheMainWindowRedrawsWhileTheFailedAddAlertIsUp)
{
	REQUIRE_FIXTURE(kPng);
	UiSession session;
	std::string path = session.PathIn("full.rsrc");
	session.CreateFile(path);
	session.Choose("File", "Add BBitmap\xE2\x80\xA6");
	session.OpenInPanel(FixturePath(kPng));
	ASSERT_NE(session.Dialog(), nullptr);

	platform::test::WindowInfo main;
	ASSERT_TRUE(platform::test::FindWindow("Tamsel", &main));
	std::unique_ptr<BBitmap> before(platform::test::ReadPixels(main.id));
	ASSERT_NE(before, nullptr);
	const int32 kStrip = 20;
	std::vector<uint32> strip = RightStrip(*before, kStrip);
	// A strip of one colour would also match plain filled background, and the comparison below
	// would then prove nothing.
	ASSERT_GT(std::set<uint32>(strip.begin(), strip.end()).size(), 1u)
		<< "the right edge holds no scroll bar to look for";
	// Only the width grows. With the height unchanged, the middle row crosses the scroll bar at
	// the same place, so the strips can be compared pixel by pixel.
	const float width = before->Bounds().Width() + 80;
	const float height = before->Bounds().Height();

	std::string text;
	{
		// The scope ends once the alert is up, so the size limit is gone while the window redraws.
		FileMayNotGrow full(path);
		ASSERT_TRUE(full.IsSet());
		session.PressDialogOK();
		ASSERT_TRUE(session.WaitForAlert("BmAlert", &text));
	}
	EXPECT_EQ(text, "Can't Add Resource.");

	platform::detail::InputEvent resize;
	resize.type = platform::detail::InputEvent::kResized;
	resize.window = main.id;
	resize.width = width;
	resize.height = height;
	platform::detail::DisplayServer::Get().QueueInput(resize);

	bool redrawn = false;
	// Up to 500 tries with 10 ms between them, so at least five seconds before giving up. The
	// alert is dismissed only after the loop, so each frame is read while it is still up.
	for (int i = 0; i < 500 && !redrawn; i++) {
		std::unique_ptr<BBitmap> frame(platform::test::ReadPixels(main.id));
		// The width rules out the old frame, and the strip rules out new area that was filled but
		// not drawn.
		redrawn = frame != nullptr && frame->Bounds().Width() == width
			&& RightStrip(*frame, kStrip) == strip;
		if (!redrawn)
			std::this_thread::sleep_for(std::chrono::milliseconds(10));
	}
	EXPECT_TRUE(redrawn) << "no new frame of the main window while the alert is up";
	session.DismissAlert("BmAlert");
}

TEST(TSWindow, RefsWithoutAnEntryWhileAFileIsOpenChangeNothing)
{
	UiSession session;
	session.CreateFile(session.PathIn("quiet.rsrc"));
	// The same message brings up the open failure alert when no file is open; here it must pass
	// without effect.
	PostRefs(session, "");
	EXPECT_FALSE(AnyAlert(session));
	EXPECT_EQ(session.Dialog(false), nullptr);
	EXPECT_EQ(session.Log(), "Created File: quiet.rsrc\n");
}

TEST(TSWindow, CloseWithNoFileOpenOnlyClearsTheLog)
{
	UiSession session;
	// The test calls the window directly from its own thread, so it must hold the window's lock
	// while it writes the line.
	ASSERT_TRUE(session.Main()->Lock());
	session.Main()->SingleLine("left over");
	session.Main()->Unlock();
	session.Main()->PostMessage(kMsgCloseResource);
	EXPECT_EQ(session.Log(), "");
	EXPECT_FALSE(AnyAlert(session));
}

TEST(TSWindow, OpeningClearsTheLogFirst)
{
	REQUIRE_FIXTURE("rsrc/stopwatch.rsrc");
	UiSession session;
	ASSERT_TRUE(session.Main()->Lock());
	session.Main()->SingleLine("left over");
	session.Main()->Unlock();
	std::string path = session.PathIn("s.rsrc");
	ASSERT_TRUE(CopyFile(FixturePath("rsrc/stopwatch.rsrc"), path));
	PostRefs(session, path);
	EXPECT_EQ(session.Log().rfind("Resources Found In: s.rsrc\n", 0), 0u);
}

TEST(TSWindow, RefsHandedToTheApplicationChangeNothing)
{
	REQUIRE_FIXTURE("rsrc/stopwatch.rsrc");
	UiSession session;
	std::string path = session.PathIn("s.rsrc");
	ASSERT_TRUE(CopyFile(FixturePath("rsrc/stopwatch.rsrc"), path));
	BMessage refs(B_REFS_RECEIVED);
	entry_ref ref(session.Home(), "s.rsrc");
	refs.AddRef("refs", &ref);
	// PostRefs sends this message to the window, which opens the file. Sent to the application, it
	// must leave the log empty and the file unopened.
	be_app->PostMessage(&refs);
	session.Idle();
	EXPECT_EQ(session.Log(), "");
	EXPECT_EQ(CountOpenDescriptorsOn(path), 0);
	EXPECT_FALSE(AnyAlert(session));
}

TEST(TSWindow, AFileChosenInAnOpenPanelShownBeforeACreateIsAnImage)
{
	REQUIRE_FIXTURE(kPng);
	UiSession session;
	session.Choose("File", "Open Resource");
	ASSERT_TRUE(session.PanelShowing("Tamsel: Open"));
	session.CreateFile(session.PathIn("late.rsrc"));
	ASSERT_TRUE(session.PanelShowing("Tamsel: Open"));
	platform::test::WindowInfo panel;
	ASSERT_TRUE(platform::test::FindWindow("Tamsel: Open", &panel));
	// Bring the open panel forward with a click on its title area.
	session.ClickScreen(BPoint(panel.frame.left + 10, panel.frame.top + 10));
	session.OpenInPanel(FixturePath(kPng));
	// What a chosen file is taken for depends on whether a resource file is open at the time of
	// choosing, not on when the panel was shown. The naming dialog shows that it was taken as an
	// image; the log stays as it was because nothing has been added yet.
	EXPECT_NE(session.Dialog(), nullptr);
	EXPECT_EQ(session.Log(), "Created File: late.rsrc\n");
}

// Differs from the request with no file open: here there is a file to write to, but no image was
// chosen to put in it.
TEST(TSWindow, AnAddRequestWithNothingImportedIsIgnored)
{
	UiSession session;
	std::string path = session.PathIn("nothing.rsrc");
	session.CreateFile(path);
	BMessage request(kMsgAddBitmap);
	request.AddString("ResName", "stray");
	request.AddInt32("IDNum", 9);
	be_app->PostMessage(&request);
	session.Idle();
	EXPECT_FALSE(AnyAlert(session));
	EXPECT_EQ(session.Log(), "Created File: nothing.rsrc\n");
	session.Choose("File", "Close Resource");
	EXPECT_EQ(CountIn(path), 0);
}

TEST(TSWindow, OtherCommandsSentToTheApplicationNeverReachTheWindow)
{
	UiSession session;
	be_app->PostMessage(kMsgNewResource);
	be_app->PostMessage(kMsgOpenResource);
	session.Idle();
	EXPECT_FALSE(session.PanelShowing("Tamsel: Save"));
	EXPECT_FALSE(session.PanelShowing("Tamsel: Open"));
}

namespace {

// A resource file of two resources whose info table is said to be empty:
// a reader lists nothing, and a writer would drop both.
std::string DamagedBytes(const std::string& scratch)
{
	{
		// The file is read back only after this scope has destroyed the resources and then the
		// file, so the bytes on disk are complete.
		BFile file(scratch.c_str(), B_READ_WRITE | B_CREATE_FILE | B_ERASE_FILE);
		BResources resources(&file, true);
		resources.AddResource('CSTR', 1, "one", 3, "one");
		resources.AddResource('CSTR', 2, "two", 3, "two");
	}
	std::ifstream in(scratch, std::ios::binary);
	// The extra parentheses around the first iterator keep this from being parsed as a function
	// declaration.
	std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
	// Comes to 4 + 68 + 120 + 4 = 196, so bytes 196 to 199 are cleared. Zero reads the same in
	// either byte order.
	const size_t tableSizeAt = 4 + 0x44 + 30 * 4 + 4;
	for (size_t i = 0; i < 4; i++)
		bytes[tableSizeAt + i] = 0;
	return bytes;
}

}  // namespace

// Opening is for writing: a file that a change would damage further is
// refused with the open failure alert, and left as it was.
TEST(TSWindow, ADamagedFileIsNotOpened)
{
	UiSession session;
	std::string path = session.PathIn("damaged.rsrc");
	std::string bytes = DamagedBytes(session.PathIn("scratch.rsrc"));
	ASSERT_TRUE(WriteFile(path, bytes));
	PostRefs(session, path);
	EXPECT_EQ(AlertText(session, "FileError"), "The File Named damaged.rsrc Could Not Be Opened");
	EXPECT_EQ(session.Log(), "");
	std::ifstream in(path, std::ios::binary);
	// Compared inside EXPECT_TRUE so that a failure does not print both files' binary contents.
	EXPECT_TRUE(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>())
		== bytes);
}
