/*
 * Drives open and save file panels with simulated keys and clicks, then checks the messages they
 * send, the folder they show and whether they hide. Each test builds its own fixture, shows the
 * panel, sends input and waits for idle before it reads the message log, because the panel works
 * through what it is given asynchronously. The log holds the messages of all panels a fixture
 * makes, so its counts run on through a whole test. Window state is mostly read under the window's
 * lock. Rows are numbered from the top, with the folder "sub" at row 0 and the files after it.
 */
#include <gtest/gtest.h>

#include <app/AppDefs.h>
#include <interface/Alert.h>
#include <interface/Button.h>
#include <interface/Font.h>
#include <interface/TextControl.h>
#include <interface/TextView.h>
#include <storage/FilePanel.h>
#include <filepanel/detail/FilePanelFolder.h>
#include <filepanel/detail/FilePanelList.h>

#include <dirent.h>
#include <sys/stat.h>

#include <cmath>
#include <memory>

#include "ControlsTestSupport.h"
#include "FilePanelFixture.h"
#include "HeadlessApp.h"
#include "Unprivileged.h"

using namespace platform::test;
using platform::detail::FilePanelFolder;
using platform::detail::FilePanelList;

namespace {

// The names are in the list's order, which ignores case: a plain byte order would put "Beta.txt"
// first. The comparisons with this vector depend on the order too.
const std::vector<std::string> kThreeFiles = {"alpha.png", "Beta.txt", "gamma.rsrc"};

}  // namespace

TEST(FilePanel, TitleNamesTheApplicationAndTheMode)
{
	PanelFixture f(B_OPEN_PANEL);
	EXPECT_STREQ(f.panel->Window()->Title(), "Tamsel-test: Open");
	auto save = f.MakePanel(B_SAVE_PANEL);
	EXPECT_STREQ(save->Window()->Title(), "Tamsel-test: Save");
	EXPECT_EQ(save->PanelMode(), B_SAVE_PANEL);
	// Making a panel does not show it, so its title and mode can be read while it is still hidden.
	EXPECT_FALSE(f.panel->IsShowing());
}

TEST(FilePanel, ShiftDownChoosesThreeFilesInOneMessage)
{
	PanelFixture f(B_OPEN_PANEL);
	f.Show();
	EXPECT_TRUE(f.panel->IsShowing());
	// Rows: sub/, alpha.png, Beta.txt, gamma.rsrc.
	PressKey(B_HOME);
	// Home puts the cursor on row 0, the folder. The plain Down moves to row 1 and drops the
	// folder from the choice; the two shifted ones extend from there to rows 2 and 3.
	PressKey(B_DOWN_ARROW);
	PressKey(B_DOWN_ARROW, B_SHIFT_KEY);
	PressKey(B_DOWN_ARROW, B_SHIFT_KEY);
	PressKey(B_ENTER);
	ASSERT_TRUE(WaitForIdle());

	// Three files must give one message with three refs, not three messages. The assertion also
	// guards the access to the first message below.
	ASSERT_EQ(f.log->CountAll(), 1);
	const BMessage message = f.log->Messages()[0];
	EXPECT_EQ(message.what, static_cast<uint32>(B_REFS_RECEIVED));
	std::string directory;
	EXPECT_EQ(f.RefNames(message, &directory), kThreeFiles);
	EXPECT_EQ(directory, f.folder.Path());
	type_code type = 0;
	ASSERT_EQ(message.GetInfo("refs", &type), B_OK);
	EXPECT_EQ(type, static_cast<type_code>(B_REF_TYPE));
	// Done: the panel hides, and keeps its folder for the next time.
	EXPECT_FALSE(f.panel->IsShowing());
	EXPECT_EQ(f.CurrentFolder(), f.folder.Path());
}

TEST(FilePanel, CtrlClickChoosesThreeFilesWithTheOpenButton)
{
	PanelFixture f(B_OPEN_PANEL);
	f.Show();
	Click(f.RowPoint(1));
	// Row 3 is added before row 2, yet the names are expected in list order: the refs follow the
	// rows and not the order of the clicks.
	Click(f.RowPoint(3), 1, B_COMMAND_KEY);
	Click(f.RowPoint(2), 1, B_COMMAND_KEY);
	ASSERT_TRUE(WaitForIdle());
	ClickView(f.Button("_default_"));
	ASSERT_TRUE(WaitForIdle());
	ASSERT_EQ(f.log->CountAll(), 1);
	EXPECT_EQ(f.RefNames(f.log->Messages()[0]), kThreeFiles);
}

TEST(FilePanel, DoubleClickOpensAFolderAndBackspaceGoesBack)
{
	PanelFixture f(B_OPEN_PANEL);
	f.Show();
	// A double click is sent as two presses on the same point, with click counts 1 and 2.
	Click(f.RowPoint(0), 1);
	Click(f.RowPoint(0), 2);
	ASSERT_TRUE(WaitForIdle());
	EXPECT_EQ(f.CurrentFolder(), f.folder.Path() + "/sub");
	PressKey(B_BACKSPACE);
	ASSERT_TRUE(WaitForIdle());
	EXPECT_EQ(f.CurrentFolder(), f.folder.Path());
	// The folder we came from is selected, so Enter goes straight back in.
	PressKey(B_ENTER);
	ASSERT_TRUE(WaitForIdle());
	EXPECT_EQ(f.CurrentFolder(), f.folder.Path() + "/sub");
	// Moving between folders is not a choice, so the target hears nothing of it.
	EXPECT_EQ(f.log->CountAll(), 0);
}

TEST(FilePanel, LocationFieldGoesToFoldersAndChoosesFiles)
{
	PanelFixture f(B_OPEN_PANEL);
	f.Show();
	f.TypeLocation(f.folder.Path() + "/sub");
	EXPECT_EQ(f.CurrentFolder(), f.folder.Path() + "/sub");
	EXPECT_EQ(f.log->CountAll(), 0);

	// A relative path starts from the folder shown, here "sub": ".." leads out of it, "sub/." back
	// in, and the ref must carry the plain folder path without these detours.
	f.TypeLocation("../sub/./inner.txt");
	ASSERT_EQ(f.log->CountAll(), 1);
	std::string directory;
	EXPECT_EQ(f.RefNames(f.log->Messages()[0], &directory), std::vector<std::string>{"inner.txt"});
	EXPECT_EQ(directory, f.folder.Path() + "/sub");

	// A home-relative path, and one that does not exist.
	setenv("HOME", f.folder.Path().c_str(), 1);
	f.Show();
	f.TypeLocation("~");
	EXPECT_EQ(f.CurrentFolder(), f.folder.Path());
	f.TypeLocation("missing.png");
	// The count is still 1 from "inner.txt". A name that does not exist sends nothing and leaves
	// the panel open for another try.
	EXPECT_EQ(f.log->CountAll(), 1);
	EXPECT_TRUE(f.panel->IsShowing());
}

TEST(FilePanel, HiddenFilesAppearWithCtrlH)
{
	PanelFixture f(B_OPEN_PANEL);
	f.Show();
	auto* list = dynamic_cast<FilePanelList*>(f.panel->Window()->FindView("_list_"));
	ASSERT_NE(list, nullptr);
	// Copies the names while holding the window's lock, because the window's own thread changes
	// the entries.
	auto names = [&] {
		f.panel->Window()->Lock();
		std::vector<std::string> shown;
		for (const auto& entry : list->Entries())
			shown.push_back(entry.name);
		f.panel->Window()->Unlock();
		return shown;
	};
	EXPECT_EQ(names(), (std::vector<std::string>{"sub", "alpha.png", "Beta.txt", "gamma.rsrc"}));
	PressKey('h', B_COMMAND_KEY);
	ASSERT_TRUE(WaitForIdle());
	// The folder stays ahead of the files even though "." sorts before "s"; among the files,
	// ".secret" comes first.
	EXPECT_EQ(names(),
		(std::vector<std::string>{"sub", ".secret", "alpha.png", "Beta.txt", "gamma.rsrc"}));
}

TEST(FilePanel, SaveSendsTheFolderAndTheName)
{
	PanelFixture f(B_SAVE_PANEL);
	f.panel->SetSaveText("Untitled.rsrc");
	f.Show();
	// The proposed name is selected: typing replaces it.
	TypeText("new.rsrc");
	PressKey(B_ENTER);
	ASSERT_TRUE(WaitForIdle());

	ASSERT_EQ(f.log->CountAll(), 1);
	const BMessage message = f.log->Messages()[0];
	EXPECT_EQ(message.what, static_cast<uint32>(B_SAVE_REQUESTED));
	// The ref stands for the folder itself, so its name is the folder's leaf. The file's name
	// travels separately as a string, since a new file need not exist yet.
	entry_ref directory;
	ASSERT_EQ(message.FindRef("directory", &directory), B_OK);
	EXPECT_EQ(directory.Path(), f.folder.Path());
	EXPECT_EQ(directory.name, FilePanelFolder::Leaf(f.folder.Path()));
	EXPECT_STREQ(message.FindString("name"), "new.rsrc");
	EXPECT_FALSE(f.panel->IsShowing());
}

TEST(FilePanel, SaveProposesTheSaveText)
{
	PanelFixture f(B_SAVE_PANEL);
	f.panel->SetSaveText("Untitled.rsrc");
	f.Show();
	// Nothing is typed here, so the name in the message can only be the one proposed.
	ClickView(f.Button("_default_"));
	ASSERT_TRUE(WaitForIdle());
	ASSERT_EQ(f.log->CountAll(), 1);
	EXPECT_STREQ(f.log->Messages()[0].FindString("name"), "Untitled.rsrc");
}

TEST(FilePanel, SaveRefusesNamesThatAreNotFileNames)
{
	PanelFixture f(B_SAVE_PANEL);
	f.Show();
	for (const char* name : {"a/b", ".", ".."}) {
		// Selects the whole field first, so that each name replaces the refused one. Otherwise the
		// second round could try "a/b." in place of ".".
		PressKey('a', B_COMMAND_KEY);
		TypeText(name);
		PressKey(B_ENTER);
		ASSERT_TRUE(WaitForIdle());
		EXPECT_EQ(f.log->CountAll(), 0) << name;
		EXPECT_TRUE(f.panel->IsShowing()) << name;
	}
	f.panel->SetSaveText("");
	PressKey(B_ENTER);
	ASSERT_TRUE(WaitForIdle());
	EXPECT_EQ(f.log->CountAll(), 0);
	EXPECT_TRUE(f.panel->IsShowing());
}

TEST(FilePanel, SaveAsksBeforeReplacing)
{
	PanelFixture f(B_SAVE_PANEL);
	f.panel->SetSaveText("alpha.png");
	f.Show();
	PressKey(B_ENTER);
	// The file exists in the fixture's folder, so Enter brings up the question in place of a
	// message.
	BAlert* alert = f.FindAlert("Replace");
	ASSERT_NE(alert, nullptr);
	ASSERT_TRUE(WaitForIdle());
	// The message is held back while the question is open; the target must not start to write
	// before the answer.
	EXPECT_EQ(f.log->CountAll(), 0);
	EXPECT_NE(std::string(alert->TextView()->Text()).find("\"alpha.png\" already exists"),
		std::string::npos);

	ClickView(alert->ButtonAt(0));   // Cancel
	ASSERT_TRUE(WaitForWindowGone("Replace"));
	ASSERT_TRUE(WaitForIdle());
	EXPECT_EQ(f.log->CountAll(), 0);
	EXPECT_TRUE(f.panel->IsShowing());

	// Cancel keeps the name in the field, so a second Enter asks the same question again.
	PressKey(B_ENTER);
	alert = f.FindAlert("Replace");
	ASSERT_NE(alert, nullptr);
	ASSERT_TRUE(WaitForIdle());
	ClickView(alert->ButtonAt(1));   // Replace
	ASSERT_TRUE(WaitForWindowGone("Replace"));
	ASSERT_TRUE(WaitForIdle());
	// One message over both rounds: the cancelled one added none.
	ASSERT_EQ(f.log->CountAll(), 1);
	EXPECT_STREQ(f.log->Messages()[0].FindString("name"), "alpha.png");
	EXPECT_FALSE(f.panel->IsShowing());
}

// Enter means Cancel in the question, even with the focus on "Replace", because it presses the
// default button and not the focused one. Replacing by keyboard takes a deliberate Tab and Space.
TEST(FilePanel, TheReplaceQuestionKeepsTheFileUnlessReplaceIsChosen)
{
	struct Case {
		const char* name;
		bool tabToReplace;   // move the focus to "Replace" with Tab first
		uint32 key;
		bool replaces;
	};
	const Case cases[] = {
		{"Enter", false, B_ENTER, false},
		{"Escape", false, B_ESCAPE, false},
		{"Enter on Replace reached with Tab", true, B_ENTER, false},
		{"Space on Replace reached with Tab", true, B_SPACE, true},
	};
	for (const Case& c : cases) {
		// Each case gets a panel of its own, since a confirmed replacement hides the panel and
		// leaves a message in the log.
		PanelFixture f(B_SAVE_PANEL);
		f.panel->SetSaveText("alpha.png");
		f.Show();
		PressKey(B_ENTER);
		BAlert* alert = f.FindAlert("Replace");
		ASSERT_NE(alert, nullptr) << c.name;
		ASSERT_TRUE(WaitForIdle());
		{
			// The alert runs in its own thread, so its buttons are read under its lock.
			ASSERT_TRUE(alert->Lock());
			EXPECT_STREQ(alert->ButtonAt(0)->Label(), "Cancel") << c.name;
			EXPECT_STREQ(alert->ButtonAt(1)->Label(), "Replace") << c.name;
			EXPECT_EQ(alert->DefaultButton(), alert->ButtonAt(0)) << c.name;
			EXPECT_FALSE(alert->ButtonAt(1)->IsDefault()) << c.name;
			alert->Unlock();
		}
		if (c.tabToReplace) {
			bool reached = false;
			// The limit of four ends the loop if the focus never arrives; the assertion after it
			// then names the failing case.
			for (int i = 0; i < 4 && !reached; i++) {
				PressKey(B_TAB);
				ASSERT_TRUE(WaitForIdle());
				ASSERT_TRUE(alert->Lock());
				reached = alert->CurrentFocus() == alert->ButtonAt(1);
				alert->Unlock();
			}
			ASSERT_TRUE(reached) << c.name << ": Tab never reached \"Replace\"";
		}
		PressKey(c.key);
		ASSERT_TRUE(WaitForWindowGone("Replace")) << c.name;
		ASSERT_TRUE(WaitForIdle());
		// Message and visibility go together: the panel hides exactly when the replacement was
		// confirmed.
		EXPECT_EQ(f.log->Count(B_SAVE_REQUESTED), c.replaces ? 1 : 0) << c.name;
		EXPECT_EQ(f.panel->IsShowing(), !c.replaces) << c.name;
	}
}

TEST(FilePanel, EnterEnterEnterAfterChoosingAFileNeverReplacesIt)
{
	struct Case {
		const char* name;
		// A plain function pointer is enough, as the lambdas in the table capture nothing.
		void (*choose)();
	};
	const Case cases[] = {
		// The list's selection copies the file's name into the name field.
		{"Down", [] { PressKey(B_HOME); PressKey(B_DOWN_ARROW); }},
		{"type-ahead", [] { TypeText("alp"); }},
	};
	for (const Case& c : cases) {
		PanelFixture f(B_SAVE_PANEL);
		f.Show();
		ASSERT_TRUE(f.panel->Window()->Lock());
		// The keys must reach the list and not the name field, where "alp" would simply be typed
		// as a name.
		f.panel->Window()->FindView("_list_")->MakeFocus(true);
		f.panel->Window()->Unlock();
		c.choose();
		ASSERT_TRUE(WaitForIdle());
		// Makes sure the existing file's name really is in the field; without it the three Enters
		// would prove nothing about replacing.
		ASSERT_EQ(PanelName(f), "alpha.png") << c.name;
		ASSERT_TRUE(WaitForIdle());
		// The first Enter asks, the second presses the default Cancel, and the third asks again.
		// Someone hammering Enter therefore goes round in circles without losing the file.
		for (int i = 0; i < 3; i++) {
			PressKey(B_ENTER);
			ASSERT_TRUE(WaitForIdle());
		}
		EXPECT_EQ(f.log->CountAll(), 0) << c.name;
		EXPECT_TRUE(f.panel->IsShowing()) << c.name;
		// The third Enter asked again; the question still waits for an answer.
		ASSERT_NE(f.FindAlert("Replace"), nullptr) << c.name;
		// Answers the open question, so that no alert is left over when this round's fixture goes
		// away.
		PressKey(B_ESCAPE);
		ASSERT_TRUE(WaitForWindowGone("Replace")) << c.name;
	}
}

// A click count of 2 is not enough for a double click; the press before it must have hit the same
// row. Count 2 on row 2 after row 1 only selects, while count 3 on row 2 once more chooses the
// file.
TEST(FilePanel, QuickClicksOnTwoRowsAreTwoSingleClicks)
{
	PanelFixture f(B_OPEN_PANEL);
	f.Show();
	auto* list = dynamic_cast<FilePanelList*>(f.panel->Window()->FindView("_list_"));
	ASSERT_NE(list, nullptr);
	// The second press comes soon enough to count as the second of two
	// clicks, but lands on another row.
	Click(f.RowPoint(1), 1);
	Click(f.RowPoint(2), 2);
	ASSERT_TRUE(WaitForIdle());
	EXPECT_EQ(f.log->CountAll(), 0);
	EXPECT_TRUE(f.panel->IsShowing());
	ASSERT_TRUE(f.panel->Window()->Lock());
	EXPECT_EQ(list->Selection(), std::vector<int32>{2});
	f.panel->Window()->Unlock();

	// A press on a row just clicked does choose it.
	Click(f.RowPoint(2), 3);
	ASSERT_TRUE(WaitForIdle());
	ASSERT_EQ(f.log->CountAll(), 1);
	EXPECT_EQ(f.RefNames(f.log->Messages()[0]), std::vector<std::string>{"Beta.txt"});
}

TEST(FilePanel, CancelAndEscapeSendNothing)
{
	PanelFixture f(B_SAVE_PANEL);
	f.Show();
	PressKey(B_ESCAPE);
	ASSERT_TRUE(WaitForIdle());
	EXPECT_FALSE(f.panel->IsShowing());

	// Showing the panel again also proves that Escape only hid it.
	f.Show();
	ClickView(f.Button("_cancel_"));
	ASSERT_TRUE(WaitForIdle());
	EXPECT_FALSE(f.panel->IsShowing());
	EXPECT_EQ(f.log->CountAll(), 0);
}

TEST(FilePanel, SaveLocationNamesAFileInAnotherFolder)
{
	PanelFixture f(B_SAVE_PANEL);
	f.Show();
	// The open panel chooses a file given by its location at once. The save panel only goes to the
	// folder and takes over the leaf, and waits for a confirmation.
	f.TypeLocation(f.folder.Path() + "/sub/fresh.rsrc");
	EXPECT_EQ(f.CurrentFolder(), f.folder.Path() + "/sub");
	EXPECT_EQ(f.log->CountAll(), 0);
	// The name field now holds the leaf and has the keyboard.
	PressKey(B_ENTER);
	ASSERT_TRUE(WaitForIdle());
	ASSERT_EQ(f.log->CountAll(), 1);
	entry_ref directory;
	ASSERT_EQ(f.log->Messages()[0].FindRef("directory", &directory), B_OK);
	EXPECT_EQ(directory.Path(), f.folder.Path() + "/sub");
	EXPECT_STREQ(f.log->Messages()[0].FindString("name"), "fresh.rsrc");
}

TEST(FilePanel, OpenAndSavePanelsWorkSideBySide)
{
	PanelFixture f(B_OPEN_PANEL);
	auto save = f.MakePanel(B_SAVE_PANEL);
	save->SetSaveText("both.rsrc");
	f.Show();
	// The order matters: the panel shown last gets the Enter below.
	f.Show(save.get());
	EXPECT_TRUE(f.panel->IsShowing());
	EXPECT_TRUE(save->IsShowing());

	// The save panel was shown last and has the keyboard.
	PressKey(B_ENTER);
	ASSERT_TRUE(WaitForIdle());
	ASSERT_EQ(f.log->Count(B_SAVE_REQUESTED), 1);
	EXPECT_FALSE(save->IsShowing());
	EXPECT_TRUE(f.panel->IsShowing());

	Click(f.RowPoint(2), 1);
	Click(f.RowPoint(2), 2);
	ASSERT_TRUE(WaitForIdle());
	ASSERT_EQ(f.log->Count(B_REFS_RECEIVED), 1);
	// Both panels report to the same log. Index 0 is the save request, so the refs are at index 1.
	EXPECT_EQ(f.RefNames(f.log->Messages()[1]), std::vector<std::string>{"Beta.txt"});
}

TEST(FilePanel, AFolderThatCannotBeReadShowsEmptyWithANote)
{
	PanelFixture f(B_OPEN_PANEL);
	f.Show();
	auto* list = dynamic_cast<FilePanelList*>(f.panel->Window()->FindView("_list_"));
	ASSERT_NE(list, nullptr);
	// Counts the rows under the window's lock, for the same reason as any other read of the list.
	auto rows = [&] {
		f.panel->Window()->Lock();
		const size_t count = list->Entries().size();
		f.panel->Window()->Unlock();
		return count;
	};

	// A folder that vanishes under the panel cannot be read either; this
	// holds for every user, root included.
	f.TypeLocation(f.folder.Path() + "/sub");
	// The one row is "inner.txt". It shows that the list was filled before the folder goes away.
	EXPECT_EQ(rows(), 1u);
	std::filesystem::remove_all(f.folder.Path() + "/sub");
	// The panel is told to read the folder again, so the test need not depend on it noticing the
	// removal.
	f.panel->Refresh();
	ASSERT_TRUE(WaitForIdle());
	EXPECT_EQ(rows(), 0u);
	// With no rows there is nothing to move to or to choose, and Enter must not send an empty
	// message.
	PressKey(B_DOWN_ARROW);
	PressKey(B_ENTER);
	ASSERT_TRUE(WaitForIdle());
	EXPECT_EQ(f.log->CountAll(), 0);
	EXPECT_TRUE(f.panel->IsShowing());
	f.panel->Window()->Lock();
	EXPECT_EQ(list->Note(), "This folder cannot be read.");
	f.panel->Window()->Unlock();
}

TEST(FilePanel, AFolderWithoutReadPermissionShowsEmpty)
{
	RUN_WITHOUT_FILE_OVERRIDES();
	PanelFixture f(B_OPEN_PANEL);
	const std::string locked = f.folder.Folder("locked");
	// The file has to be made before the folder is locked. It also gives the empty list a meaning,
	// as the folder does have content.
	f.folder.File("locked/hidden-away.txt");
	chmod(locked.c_str(), 0);
	// Checks that mode 0 really shuts this process out; root, for one, could read the folder
	// regardless.
	ASSERT_TRUE(unprivileged::CannotRead(locked));
	f.Show();
	f.TypeLocation(locked);
	auto* list = dynamic_cast<FilePanelList*>(f.panel->Window()->FindView("_list_"));
	f.panel->Window()->Lock();
	EXPECT_TRUE(list->Entries().empty());
	EXPECT_EQ(list->Note(), "This folder cannot be read.");
	f.panel->Window()->Unlock();
	// The panel does go to the folder it cannot read, and says so in the list's note.
	EXPECT_EQ(f.CurrentFolder(), locked);
	EXPECT_TRUE(f.panel->IsShowing());
	// Gives the owner access again, without which the file inside could not be removed.
	chmod(locked.c_str(), 0700);
}

TEST(FilePanel, TheCloseBoxCancelsAndThePanelComesBack)
{
	PanelFixture f(B_OPEN_PANEL);
	f.Show();
	WindowInfo info;
	ASSERT_TRUE(FindWindow(f.panel->Window()->Title(), &info));
	// Asks the window to close as its close box would. The panel must treat that as Cancel and
	// keep its window, because it is shown again below.
	RequestClose(info.id);
	ASSERT_TRUE(WaitForIdle());
	EXPECT_FALSE(f.panel->IsShowing());
	EXPECT_EQ(f.log->CountAll(), 0);

	f.Show();
	PressKey(B_END);
	PressKey(B_ENTER);
	ASSERT_TRUE(WaitForIdle());
	ASSERT_EQ(f.log->CountAll(), 1);
	EXPECT_EQ(f.RefNames(f.log->Messages()[0]), std::vector<std::string>{"gamma.rsrc"});
}

TEST(FilePanel, SetMessageGivesTheWhatAndTheFields)
{
	PanelFixture f(B_OPEN_PANEL);
	BMessage message('myrf');
	message.AddInt32("extra", 7);
	// The message serves as a template: its what replaces B_REFS_RECEIVED, its own fields stay,
	// and the refs are added to them.
	f.panel->SetMessage(&message);
	f.Show();
	PressKey(B_END);
	PressKey(B_ENTER);
	ASSERT_TRUE(WaitForIdle());
	ASSERT_EQ(f.log->CountAll(), 1);
	const BMessage sent = f.log->Messages()[0];
	EXPECT_EQ(sent.what, static_cast<uint32>('myrf'));
	EXPECT_EQ(sent.FindInt32("extra"), 7);
	EXPECT_EQ(f.RefNames(sent), std::vector<std::string>{"gamma.rsrc"});
}

TEST(FilePanel, ALongListScrollsToKeepTheCursorInView)
{
	PanelFixture f(B_OPEN_PANEL);
	// With the four usual rows this makes 84. The names sort between "Beta.txt" and "gamma.rsrc",
	// so the last row is still "gamma.rsrc".
	for (int i = 0; i < 80; i++) {
		char name[32];
		snprintf(name, sizeof name, "file-%02d.png", i);
		f.folder.File(name);
	}
	f.Show();
	// After End, the last row is at the bottom of the list, where a click
	// picks it.
	PressKey(B_END);
	ASSERT_TRUE(WaitForIdle());
	BView* list = f.panel->Window()->FindView("_list_");
	f.panel->Window()->Lock();
	const BRect bounds = list->Bounds();
	f.panel->Window()->Unlock();
	// Six units above the lower edge lies within the last row, provided that End scrolled all the
	// way down. Any other scroll position would choose another file.
	Click(ScreenPoint(list, BPoint(60, bounds.bottom - 6)), 1);
	Click(ScreenPoint(list, BPoint(60, bounds.bottom - 6)), 2);
	ASSERT_TRUE(WaitForIdle());
	ASSERT_EQ(f.log->CountAll(), 1);
	EXPECT_EQ(f.RefNames(f.log->Messages()[0]), std::vector<std::string>{"gamma.rsrc"});

	// Typing the first letters of a name jumps to it.
	f.Show();
	// Ten names, "file-40.png" to "file-49.png", start this way, and the first of them gets the
	// cursor.
	TypeText("file-4");
	PressKey(B_ENTER);
	ASSERT_TRUE(WaitForIdle());
	ASSERT_EQ(f.log->CountAll(), 2);
	EXPECT_EQ(f.RefNames(f.log->Messages()[1]), std::vector<std::string>{"file-40.png"});
}

TEST(FilePanel, AltUpGoesToTheParentFolder)
{
	PanelFixture f(B_OPEN_PANEL);
	f.panel->SetPanelDirectory((f.folder.Path() + "/sub").c_str());
	f.Show();
	PressKey(B_UP_ARROW, B_OPTION_KEY);
	ASSERT_TRUE(WaitForIdle());
	EXPECT_EQ(f.CurrentFolder(), f.folder.Path());
	// The button does the same as the key, and can lead above the folder the test started in.
	ClickView(f.Button("_parent_"));
	ASSERT_TRUE(WaitForIdle());
	EXPECT_EQ(f.CurrentFolder(), FilePanelFolder::Parent(f.folder.Path()));
}
