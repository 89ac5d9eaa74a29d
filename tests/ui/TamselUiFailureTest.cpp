// What the user sees when a file cannot be opened, created or imported, and
// how the program ends.
#include "UiSession.h"
#include "Unprivileged.h"

#include <app/Message.h>
#include <interface/TextView.h>
#include <storage/Entry.h>
#include <storage/File.h>
#include <storage/Resources.h>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

namespace {

const char* const kPng = "images/png/basn2c08.png";

#define REQUIRE_FIXTURE(relative) ASSERT_FIXTURE(FixturePath(relative))

// Waits for the "FileError" alert, compares its text and closes it. The wording is checked with
// EXPECT, so a wrong text still gets the alert dismissed. The ASSERT leaves only this helper: with
// no alert the test is marked failed, but its caller runs on.
void ExpectFileAlert(UiSession& session, const std::string& text)
{
	std::string shown;
	ASSERT_TRUE(session.WaitForAlert("FileError", &shown)) << "no FileError alert";
	EXPECT_EQ(shown, text);
	session.DismissAlert("FileError");
}

// The same steps for "BmAlert", which the image import raises. Callers look for the naming dialog
// only after this has closed the alert.
void ExpectBitmapAlert(UiSession& session, const std::string& text)
{
	std::string shown;
	ASSERT_TRUE(session.WaitForAlert("BmAlert", &shown)) << "no BmAlert alert";
	EXPECT_EQ(shown, text);
	session.DismissAlert("BmAlert");
}

// Judges by the "File" menu: the first two items must be enabled, the third and fifth disabled.
// The size is compared first, so a menu of another length gives false before any item is indexed.
// The remaining items are not looked at.
bool NoFileOpen(UiSession& session)
{
	std::vector<UiSession::ItemState> items = session.MenuItems("File");
	return items.size() == 7 && items[0].enabled && items[1].enabled && !items[2].enabled
		&& !items[4].enabled;
}

}  // namespace

TEST(TamselUiFailure, OpeningATextFileShowsTheOpenAlert)
{
	UiSession session;
	std::string path = session.PathIn("notes.txt");
	ASSERT_TRUE(WriteFile(path, "not a resource file\n"));
	session.OpenFile(path);
	ExpectFileAlert(session, "The File Named notes.txt Could Not Be Opened");
	EXPECT_EQ(session.Log(), "");
	EXPECT_TRUE(NoFileOpen(session));
}

TEST(TamselUiFailure, OpeningAReadOnlyResourceFileShowsTheOpenAlert)
{
	RUN_WITHOUT_FILE_OVERRIDES();
	REQUIRE_FIXTURE("rsrc/stopwatch.rsrc");
	UiSession session;
	std::string path = session.PathIn("locked.rsrc");
	ASSERT_TRUE(CopyFile(FixturePath("rsrc/stopwatch.rsrc"), path));
	ASSERT_EQ(chmod(path.c_str(), 0444), 0);
	// Mode 0444 proves nothing for a process that may override permission bits, as root may. This
	// confirms that writing is really denied before the alert is expected.
	ASSERT_TRUE(unprivileged::CannotWrite(path));
	session.OpenFile(path);
	ExpectFileAlert(session, "The File Named locked.rsrc Could Not Be Opened");
	EXPECT_EQ(session.Log(), "");
	EXPECT_TRUE(NoFileOpen(session));
}

TEST(TamselUiFailure, OpeningAFifoShowsTheOpenAlert)
{
	UiSession session;
	std::string path = session.PathIn("pipe.rsrc");
	// A plain blocking open of a FIFO for reading waits until a writer appears, and none ever does
	// here. The alert must therefore come without the window getting stuck on the pipe.
	ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
	session.OpenFile(path);
	ExpectFileAlert(session, "The File Named pipe.rsrc Could Not Be Opened");
	EXPECT_EQ(session.Log(), "");
	EXPECT_TRUE(NoFileOpen(session));
}

TEST(TamselUiFailure, CreatingInAnUnwritableFolderShowsTheCreateAlert)
{
	RUN_WITHOUT_FILE_OVERRIDES();
	UiSession session;
	std::string folder = session.PathIn("sealed");
	ASSERT_TRUE(std::filesystem::create_directory(folder));
	// 0555 keeps read and search permission, so the folder can still be entered and listed, but no
	// entry can be created in it.
	ASSERT_EQ(chmod(folder.c_str(), 0555), 0);
	ASSERT_TRUE(unprivileged::CannotWrite(folder));
	session.CreateFile(folder + "/new.rsrc");
	ExpectFileAlert(session, "The File Named new.rsrc Could Not Be Created.");
	EXPECT_EQ(session.Log(), "");
	EXPECT_TRUE(NoFileOpen(session));
	EXPECT_FALSE(std::filesystem::exists(folder + "/new.rsrc"));
}

TEST(TamselUiFailure, CreatingWithAnEmptyNameShowsTheCreateAlert)
{
	UiSession session;
	// The panel itself refuses an empty name, so the request is sent as a
	// panel would send it.
	BMessage request(B_SAVE_REQUESTED);
	entry_ref home(session.Home(), "");
	request.AddRef("directory", &home);
	request.AddString("name", "");
	session.Main()->PostMessage(&request);
	// The two spaces after "Named" are the empty name standing between the words of the message.
	ExpectFileAlert(session, "The File Named  Could Not Be Created.");
	EXPECT_EQ(session.Log(), "");
	EXPECT_TRUE(NoFileOpen(session));
}

TEST(TamselUiFailure, ATextFileCannotBeTranslated)
{
	UiSession session;
	std::string path = session.PathIn("image.rsrc");
	session.CreateFile(path);
	std::string text = session.PathIn("readme.txt");
	ASSERT_TRUE(WriteFile(text, "plain text, not an image\n"));
	// The three escaped bytes are the UTF-8 form of the single ellipsis character that ends the
	// menu label, not three dots.
	session.Choose("File", "Add BBitmap\xE2\x80\xA6");
	session.OpenInPanel(text);
	ExpectBitmapAlert(session, "Can't Translate Bitmap.");
	EXPECT_EQ(session.Dialog(false), nullptr);
	EXPECT_EQ(session.Log(), "Created File: image.rsrc\n");
}

TEST(TamselUiFailure, AnUnreadableFileCannotBeOpenedAsAnImage)
{
	RUN_WITHOUT_FILE_OVERRIDES();
	UiSession session;
	session.CreateFile(session.PathIn("image.rsrc"));
	std::string path = session.PathIn("secret.png");
	ASSERT_TRUE(WriteFile(path, "\x89PNG"));
	// With mode 0 the bytes are out of reach, so this import fails at opening and not at
	// translating. That is why the expected alert differs from the one for a text file.
	ASSERT_EQ(chmod(path.c_str(), 0), 0);
	ASSERT_TRUE(unprivileged::CannotRead(path));
	session.Choose("File", "Add BBitmap\xE2\x80\xA6");
	session.OpenInPanel(path);
	ExpectBitmapAlert(session, "Can't Open Bitmap File.");
	EXPECT_EQ(session.Dialog(false), nullptr);
	EXPECT_EQ(session.Log(), "Created File: image.rsrc\n");
}

TEST(TamselUiFailure, OnlyTheFirstOfSeveralChosenFilesIsOpened)
{
	REQUIRE_FIXTURE("rsrc/stopwatch.rsrc");
	REQUIRE_FIXTURE("rsrc/begadu.rsrc");
	UiSession session;
	std::string folder = session.PathIn("several");
	ASSERT_TRUE(std::filesystem::create_directory(folder));
	ASSERT_TRUE(CopyFile(FixturePath("rsrc/stopwatch.rsrc"), folder + "/a.rsrc"));
	ASSERT_TRUE(CopyFile(FixturePath("rsrc/begadu.rsrc"), folder + "/b.rsrc"));

	session.Choose("File", "Open Resource");
	session.OpenInPanel(folder);   // a folder's path shows that folder
	// Home goes to the first entry, Shift+Down extends the selection to the second, and Enter
	// confirms both, so the window is handed two files at once.
	platform::test::PressKey(B_HOME);
	platform::test::PressKey(B_DOWN_ARROW, B_SHIFT_KEY);
	platform::test::PressKey(B_ENTER);
	session.Idle();

	std::string log = session.Log();
	// rfind with position 0 can match only at the very start, so this is a prefix test: the
	// listing of a.rsrc must be the first thing in the log.
	EXPECT_EQ(log.rfind("Resources Found In: a.rsrc\n", 0), 0u) << log;
	EXPECT_EQ(log.find("b.rsrc"), std::string::npos);
	EXPECT_GT(CountOpenDescriptorsOn(folder + "/a.rsrc"), 0);
	EXPECT_EQ(CountOpenDescriptorsOn(folder + "/b.rsrc"), 0);
}

TEST(TamselUiFailure, OnlyTheFirstOfSeveralChosenImagesIsAdded)
{
	REQUIRE_FIXTURE(kPng);
	UiSession session;
	std::string folder = session.PathIn("images");
	ASSERT_TRUE(std::filesystem::create_directory(folder));
	ASSERT_TRUE(CopyFile(FixturePath(kPng), folder + "/a.png"));
	ASSERT_TRUE(CopyFile(FixturePath(kPng), folder + "/b.png"));
	std::string path = session.PathIn("two.rsrc");
	session.CreateFile(path);

	session.Choose("File", "Add BBitmap\xE2\x80\xA6");
	session.OpenInPanel(folder);
	platform::test::PressKey(B_HOME);
	platform::test::PressKey(B_DOWN_ARROW, B_SHIFT_KEY);
	platform::test::PressKey(B_ENTER);
	ASSERT_NE(session.Dialog(), nullptr);
	EXPECT_EQ(session.DialogName(), "a.png");
	session.PressDialogOK();
	// Had the second image been queued, its naming dialog would appear once the first one was
	// confirmed.
	EXPECT_EQ(session.Dialog(false), nullptr) << "a second dialog opened";

	// The window closes the file before the test opens it separately and counts what was stored.
	session.Choose("File", "Close Resource");
	BFile file(path.c_str(), B_READ_ONLY);
	BResources resources(&file);
	EXPECT_EQ(resources.CountResources(), 1);
}

TEST(TamselUiFailure, QuitFromTheMenuEndsTheProgramAndReleasesTheFile)
{
	UiSession session;
	std::string path = session.PathIn("held.rsrc");
	session.CreateFile(path);
	// A count above zero shows that the helper sees the open file, which gives the zero after the
	// run has ended its meaning.
	EXPECT_GT(CountOpenDescriptorsOn(path), 0);
	session.Choose("File", "Quit");
	ASSERT_TRUE(session.WaitForRunToEnd());
	EXPECT_EQ(CountOpenDescriptorsOn(path), 0);
}

TEST(TamselUiFailure, CtrlQEndsTheProgramAndReleasesTheFile)
{
	UiSession session;
	std::string path = session.PathIn("held.rsrc");
	session.CreateFile(path);
	EXPECT_GT(CountOpenDescriptorsOn(path), 0);
	platform::test::PressKey('q', B_COMMAND_KEY);
	ASSERT_TRUE(session.WaitForRunToEnd());
	EXPECT_EQ(CountOpenDescriptorsOn(path), 0);
}

TEST(TamselUiFailure, F10AndTheArrowsReachTheMenus)
{
	UiSession session;
	// F10 opens "File" at its first item; Enter chooses "New Resource".
	platform::test::PressFunctionKey(10);
	// Lets the menu finish opening, so that Enter reaches it and not the window behind.
	session.Idle();
	platform::test::PressKey(B_ENTER);
	EXPECT_TRUE(session.PanelShowing("Tamsel: Save"));
}

TEST(TamselUiFailure, TheLogKeepsAtMost128Lines)
{
	REQUIRE_FIXTURE("rsrc/begadu.rsrc");
	REQUIRE_FIXTURE(kPng);
	UiSession session;
	std::string path = session.PathIn("long.rsrc");
	ASSERT_TRUE(CopyFile(FixturePath("rsrc/begadu.rsrc"), path));
	session.OpenFile(path);
	// Kept from before the adds, to be compared with whatever is left at the top of the log later.
	std::string listing = session.Log();
	ASSERT_EQ(listing.rfind("Resources Found In: long.rsrc\n", 0), 0u);

	// 81 lines of listing, 6 more per add.
	for (int i = 0; i < 9; i++)
		session.AddImage(FixturePath(kPng), "ICON");
	std::string log = session.Log();
	// Declared outside the block so that the check runs after Unlock; the view belongs to the
	// window's thread and may be read only under its lock.
	int32 lines = 0;
	{
		TSWindow* window = session.Main();
		ASSERT_TRUE(window->Lock());
		lines = static_cast<BTextView*>(window->FindView("text_view"))->CountLines();
		window->Unlock();
	}
	// 81 + 9 * 6 = 135 lines are printed, more than the limit. The 129th allowed line is the empty
	// one after the final newline.
	EXPECT_LE(lines, 129);
	// The oldest lines went; what is left is the end of what was printed.
	EXPECT_EQ(log.find("Resources Found In:"), std::string::npos);
	// Only about 7 of the 135 lines drop out, so the first line left must still be one from the
	// original listing.
	EXPECT_NE(listing.find(log.substr(0, log.find('\n') + 1)), std::string::npos);
	std::string tail = "\nName  = basn2c08.png\n\n";
	EXPECT_EQ(log.substr(log.size() - tail.size()), tail);
	EXPECT_NE(log.find("Index =  25  Length = "), std::string::npos) << log;
}
