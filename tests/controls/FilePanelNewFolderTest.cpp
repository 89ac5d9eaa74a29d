// Making a folder from the save panel: its name typed in a row of the list.
#include <gtest/gtest.h>

#include <app/AppDefs.h>
#include <interface/TextControl.h>
#include <interface/TextView.h>
#include <storage/FilePanel.h>
#include <filepanel/detail/FilePanelNote.h>

#include <sys/stat.h>

#include <filesystem>
#include <set>
#include <string>

#include "ControlsTestSupport.h"
#include "FilePanelFixture.h"
#include "Unprivileged.h"

using namespace platform::test;
using platform::detail::FilePanelNote;

namespace {

void PressNewFolderKeys()
{
	// As the desktop sends it: the letter comes shifted.
	PressKey('N', B_COMMAND_KEY | B_SHIFT_KEY);
}

// What the row being named holds, or "<none>" when there is no such row.
std::string NamingText(PanelFixture& f)
{
	BWindow* window = f.panel->Window();
	window->Lock();
	BView* list = window->FindView("_list_");
	auto* field = dynamic_cast<BTextControl*>(window->FindView("_new_folder_"));
	std::string text = "<none>";
	// The field counts only while it is a child of the list, that is, while it stands among the
	// rows.
	if (field != nullptr && field->Parent() == list)
		text = field->Text();
	window->Unlock();
	return text;
}

bool NamingHasKeyboard(PanelFixture& f)
{
	BWindow* window = f.panel->Window();
	window->Lock();
	auto* field = dynamic_cast<BTextControl*>(window->FindView("_new_folder_"));
	// A text control's keyboard focus is held by the text view inside it, so that is the view to
	// compare.
	const bool focused = field != nullptr && window->CurrentFocus() == field->TextView();
	window->Unlock();
	return focused;
}

std::string Note(PanelFixture& f)
{
	BWindow* window = f.panel->Window();
	window->Lock();
	auto* note = dynamic_cast<FilePanelNote*>(window->FindView("_note_"));
	// An empty note means the panel has nothing to say; the placeholder keeps a missing view from
	// passing for that.
	const std::string text = note != nullptr ? note->Text() : "<no note>";
	window->Unlock();
	return text;
}

// The entries directly in the folder, hidden ones included. A set, because the directory is read
// in no fixed order and two readings have to compare equal.
std::set<std::string> Names(const std::string& folder)
{
	std::set<std::string> names;
	for (const auto& entry : std::filesystem::directory_iterator(folder))
		names.insert(entry.path().filename().string());
	return names;
}

bool IsFolder(const std::string& path)
{
	struct stat info;
	return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace

TEST(FilePanel, TheSavePanelMakesAFolderNamedInTheList)
{
	// Both ways to start naming are paired with both ways to end it, and each pair gets a fresh
	// panel and folder.
	struct Case {
		const char* name;
		bool byButton;   // else Ctrl+Shift+N
		uint32 finish;
	};
	const Case cases[] = {
		{"New Folder button, Enter", true, B_ENTER},
		{"Ctrl+Shift+N, Enter", false, B_ENTER},
		{"New Folder button, Escape", true, B_ESCAPE},
		{"Ctrl+Shift+N, Escape", false, B_ESCAPE},
	};
	for (const Case& c : cases) {
		PanelFixture f(B_SAVE_PANEL);
		f.panel->SetSaveText("Untitled.rsrc");
		f.Show();
		// Taken before naming starts, to show that nothing reaches the disk until Enter, and
		// nothing at all after Escape.
		const std::set<std::string> before = Names(f.folder.Path());
		ASSERT_NE(f.Button("_new_folder_button_"), nullptr) << c.name;
		if (c.byButton)
			ClickView(f.Button("_new_folder_button_"));
		else
			PressNewFolderKeys();
		ASSERT_TRUE(WaitForIdle());
		// The row proposes a name, selected, so that typing replaces it.
		EXPECT_EQ(NamingText(f), "New Folder") << c.name;
		EXPECT_TRUE(NamingHasKeyboard(f)) << c.name;
		TypeText("Drafts");
		ASSERT_TRUE(WaitForIdle());
		EXPECT_EQ(NamingText(f), "Drafts") << c.name;
		EXPECT_EQ(Names(f.folder.Path()), before) << c.name << ": made before Enter";

		PressKey(c.finish);
		ASSERT_TRUE(WaitForIdle());
		const std::string made = f.folder.Path() + "/Drafts";
		EXPECT_EQ(NamingText(f), "<none>") << c.name;
		EXPECT_TRUE(f.panel->IsShowing()) << c.name;
		// The Enter that ends the naming must not also press the panel's default button, which
		// would send a save message and close the panel.
		EXPECT_EQ(f.log->CountAll(), 0) << c.name;
		EXPECT_EQ(PanelName(f), "Untitled.rsrc") << c.name;
		if (c.finish == B_ESCAPE) {
			EXPECT_EQ(Names(f.folder.Path()), before) << c.name;
			EXPECT_EQ(f.CurrentFolder(), f.folder.Path()) << c.name;
			continue;
		}
		// Made, and the panel is in it, ready to save there.
		EXPECT_TRUE(IsFolder(made)) << c.name;
		EXPECT_EQ(f.CurrentFolder(), made) << c.name;
		// With the naming over, the same key now saves: one message, with the new folder as its
		// directory and the proposed file name unchanged.
		PressKey(B_ENTER);
		ASSERT_TRUE(WaitForIdle());
		ASSERT_EQ(f.log->CountAll(), 1) << c.name;
		entry_ref directory;
		ASSERT_EQ(f.log->Messages()[0].FindRef("directory", &directory), B_OK) << c.name;
		EXPECT_EQ(directory.Path(), made) << c.name;
		EXPECT_STREQ(f.log->Messages()[0].FindString("name"), "Untitled.rsrc") << c.name;
	}
}

TEST(FilePanel, TheProposedFolderNameIsOneNotTaken)
{
	PanelFixture f(B_SAVE_PANEL);
	f.folder.Folder("New Folder");
	// A file takes a name just as a folder does. With the plain name and number 2 both in use, the
	// first free one is 3.
	f.folder.File("New Folder 2");
	f.Show();
	PressNewFolderKeys();
	ASSERT_TRUE(WaitForIdle());
	EXPECT_EQ(NamingText(f), "New Folder 3");
	PressKey(B_ENTER);
	ASSERT_TRUE(WaitForIdle());
	EXPECT_TRUE(IsFolder(f.folder.Path() + "/New Folder 3"));
	EXPECT_EQ(f.CurrentFolder(), f.folder.Path() + "/New Folder 3");
}

TEST(FilePanel, AFolderThatCannotBeMadeSaysWhyAndKeepsTheNameTyped)
{
	// The "no permission" case depends on the mode bits being enforced, which they are not for
	// root.
	RUN_WITHOUT_FILE_OVERRIDES();
	struct Case {
		const char* name;
		const char* typed;     // nullptr: the proposal erased
		bool lockFolder;       // the folder may not be written to
		const char* note;
	};
	const Case cases[] = {
		{"a folder's name", "sub", false, "\"sub\" already exists."},
		{"a file's name", "alpha.png", false, "\"alpha.png\" already exists."},
		{"a slash", "a/b", false, "A folder name cannot contain \"/\"."},
		{"dot dot", "..", false, "\"..\" cannot name a folder."},
		{"nothing", nullptr, false, "Type a name for the folder."},
		{"no permission", "Drafts", true, "You may not make a folder here."},
	};
	for (const Case& c : cases) {
		PanelFixture f(B_SAVE_PANEL);
		f.panel->SetSaveText("Untitled.rsrc");
		if (c.lockFolder) {
			// Mode 0555 still lets the panel and Names list the folder, but nothing can be made in
			// it. The check below confirms that the lock holds for this process before the case
			// relies on it.
			chmod(f.folder.Path().c_str(), 0555);
			ASSERT_TRUE(unprivileged::CannotWrite(f.folder.Path())) << c.name;
		}
		f.Show();
		const std::set<std::string> before = Names(f.folder.Path());
		PressNewFolderKeys();
		ASSERT_TRUE(WaitForIdle());
		// The proposed name is selected, so typing replaces all of it and a single Backspace
		// leaves the row empty.
		if (c.typed != nullptr)
			TypeText(c.typed);
		else
			PressKey(B_BACKSPACE);
		PressKey(B_ENTER);
		ASSERT_TRUE(WaitForIdle());

		// The refusal appears as a note in the panel, with the reason for this case.
		EXPECT_EQ(Note(f), c.note) << c.name;
		EXPECT_EQ(Names(f.folder.Path()), before) << c.name;
		// Nothing lost: the row keeps what was typed and the keyboard, the
		// panel its folder and the name to save under.
		EXPECT_EQ(NamingText(f), c.typed != nullptr ? c.typed : "") << c.name;
		EXPECT_TRUE(NamingHasKeyboard(f)) << c.name;
		EXPECT_EQ(f.CurrentFolder(), f.folder.Path()) << c.name;
		EXPECT_EQ(PanelName(f), "Untitled.rsrc") << c.name;
		EXPECT_TRUE(f.panel->IsShowing()) << c.name;
		EXPECT_EQ(f.log->CountAll(), 0) << c.name;

		// The first Escape gives up the folder, the second the panel.
		PressKey(B_ESCAPE);
		ASSERT_TRUE(WaitForIdle());
		EXPECT_EQ(NamingText(f), "<none>") << c.name;
		// Giving up the naming also takes back its complaint.
		EXPECT_EQ(Note(f), "") << c.name;
		EXPECT_TRUE(f.panel->IsShowing()) << c.name;
		PressKey(B_ESCAPE);
		ASSERT_TRUE(WaitForIdle());
		EXPECT_FALSE(f.panel->IsShowing()) << c.name;
		EXPECT_EQ(f.log->CountAll(), 0) << c.name;
		// Makes the folder writable again. When an ASSERT returns before this line, the
		// ScratchFolder destructor still adds the owner's rights before removing everything.
		chmod(f.folder.Path().c_str(), 0700);
	}
}

TEST(FilePanel, AMendedNameMakesTheFolder)
{
	PanelFixture f(B_SAVE_PANEL);
	f.Show();
	PressNewFolderKeys();
	TypeText("sub");
	PressKey(B_ENTER);
	ASSERT_TRUE(WaitForIdle());
	// An ASSERT, because the rest only means something if "sub" was refused and its row is still
	// open.
	ASSERT_EQ(Note(f), "\"sub\" already exists.");
	// The typed name is still there to add to.
	TypeText("-2");
	// The refused text is no longer selected and the cursor is at its end, so "sub" and "-2" make
	// "sub-2".
	PressKey(B_ENTER);
	ASSERT_TRUE(WaitForIdle());
	EXPECT_TRUE(IsFolder(f.folder.Path() + "/sub-2"));
	EXPECT_EQ(f.CurrentFolder(), f.folder.Path() + "/sub-2");
	EXPECT_EQ(Note(f), "");
}

TEST(FilePanel, TheOpenPanelMakesNoFolders)
{
	PanelFixture f(B_OPEN_PANEL);
	f.Show();
	const std::set<std::string> before = Names(f.folder.Path());
	// The shortcut is tried as well as the button looked for, since either could start the naming.
	PressNewFolderKeys();
	ASSERT_TRUE(WaitForIdle());
	EXPECT_EQ(NamingText(f), "<none>");
	EXPECT_EQ(f.panel->Window()->FindView("_new_folder_button_"), nullptr);
	PressKey(B_ENTER);
	ASSERT_TRUE(WaitForIdle());
	EXPECT_EQ(Names(f.folder.Path()), before);
	// Enter opened the first row, the folder "sub", as it would have anyway.
	EXPECT_EQ(f.CurrentFolder(), f.folder.Path() + "/sub");
}

TEST(FilePanel, WhileAFolderIsNamedTheRowsBelowStillAnswerClicks)
{
	PanelFixture f(B_SAVE_PANEL);
	f.Show();
	PressNewFolderKeys();
	TypeText("Drafts");
	ASSERT_TRUE(WaitForIdle());
	BWindow* window = f.panel->Window();
	window->Lock();
	BView* field = window->FindView("_new_folder_");
	ASSERT_NE(field, nullptr);
	// The field's frame is in the list's coordinates, so this is the y where the ordinary rows now
	// begin.
	const float below = field->Frame().bottom + 1;
	window->Unlock();

	// Rows: sub/, alpha.png, Beta.txt, gamma.rsrc, now under the new row.
	const BPoint beta = f.RowPoint(2);
	// RowPoint reckons as if the rows still began at y 1, so the point moves down by below - 1.
	// With a field ending at 20, below is 21 and the click lands 20 lower, on the same row in its
	// new place.
	Click(BPoint(beta.x, beta.y + below - 1));
	ASSERT_TRUE(WaitForIdle());
	// Clicking a file puts its name in the save field, while the half-typed folder name stays in
	// its own row.
	EXPECT_EQ(PanelName(f), "Beta.txt");
	EXPECT_EQ(NamingText(f), "Drafts");

	// Back in the row, the name is as it was left.
	ClickView(field);
	ASSERT_TRUE(WaitForIdle());
	EXPECT_TRUE(NamingHasKeyboard(f));
	PressKey(B_ENTER);
	ASSERT_TRUE(WaitForIdle());
	EXPECT_TRUE(IsFolder(f.folder.Path() + "/Drafts"));
	EXPECT_EQ(f.CurrentFolder(), f.folder.Path() + "/Drafts");
	// Neither the click on a file nor the Enter that made the folder counts as saving.
	EXPECT_EQ(f.log->CountAll(), 0);
}
