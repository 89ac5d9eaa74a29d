// The panels from the keyboard: Tab's order, and the row a folder opens on.
#include <gtest/gtest.h>

#include <app/AppDefs.h>
#include <interface/TextControl.h>
#include <storage/FilePanel.h>
#include <filepanel/detail/FilePanelList.h>

#include <string>
#include <vector>

#include "ControlsTestSupport.h"
#include "FilePanelFixture.h"

using namespace platform::test;
using platform::detail::FilePanelList;

namespace {

// The navigable view that has the keyboard; a text control's field counts
// as its control.
std::string FocusName(BWindow* window)
{
	window->Lock();
	BView* focus = window->CurrentFocus();
	while (focus != nullptr && (focus->Flags() & B_NAVIGABLE) == 0)
		focus = focus->Parent();
	const std::string name = focus != nullptr ? focus->Name() : "<none>";
	window->Unlock();
	return name;
}

BRect ScreenFrame(BWindow* window, const std::string& name)
{
	window->Lock();
	BView* view = window->FindView(name.c_str());
	const BRect frame = view != nullptr ? view->ConvertToScreen(view->Bounds()) : BRect();
	window->Unlock();
	return frame;
}

// Whether b comes after a as a page is read: inside it, further right on
// the same row, or on a row below.
bool ReadAfter(BRect a, BRect b)
{
	if (a.Contains(b))
		return true;
	const bool sameRow = b.top <= a.bottom && a.top <= b.bottom;
	return sameRow ? b.left > a.right : b.top > a.bottom;
}

std::vector<int32> Selection(PanelFixture& f)
{
	auto* list = dynamic_cast<FilePanelList*>(f.panel->Window()->FindView("_list_"));
	if (list == nullptr)
		return {-1};
	f.panel->Window()->Lock();
	const std::vector<int32> rows = list->Selection();
	f.panel->Window()->Unlock();
	return rows;
}

const std::vector<std::string> kOpenStops = {"_parent_", "_location_", "_hidden_", "_list_",
	"_cancel_", "_default_"};
const std::vector<std::string> kSaveStops = {"_parent_", "_location_", "_hidden_", "_list_",
	"_name_", "_new_folder_button_", "_cancel_", "_default_"};
// While a folder is named, its row sits at the top of the list.
const std::vector<std::string> kNamingStops = {"_parent_", "_location_", "_hidden_", "_list_",
	"_new_folder_", "_name_", "_new_folder_button_", "_cancel_", "_default_"};

}  // namespace

TEST(FilePanel, TabAndShiftTabFollowTheLayoutRowByRow)
{
	struct Case {
		const char* name;
		file_panel_mode mode;
		void (*before)();
		uint32 modifiers;   // with Tab
		const std::vector<std::string>* stops;   // in reading order
	};
	const Case cases[] = {
		{"open, Tab", B_OPEN_PANEL, [] {}, 0, &kOpenStops},
		{"open, Shift+Tab", B_OPEN_PANEL, [] {}, B_SHIFT_KEY, &kOpenStops},
		{"save, Tab", B_SAVE_PANEL, [] {}, 0, &kSaveStops},
		{"save, Shift+Tab", B_SAVE_PANEL, [] {}, B_SHIFT_KEY, &kSaveStops},
		{"save naming a folder, Tab", B_SAVE_PANEL,
			[] { PressKey('N', B_COMMAND_KEY | B_SHIFT_KEY); }, 0, &kNamingStops},
		{"save naming a folder, Shift+Tab", B_SAVE_PANEL,
			[] { PressKey('N', B_COMMAND_KEY | B_SHIFT_KEY); }, B_SHIFT_KEY, &kNamingStops},
	};
	for (const Case& c : cases) {
		PanelFixture f(c.mode);
		f.Show();
		c.before();
		ASSERT_TRUE(WaitForIdle());
		BWindow* window = f.panel->Window();
		const std::vector<std::string>& stops = *c.stops;

		// The order given is the order on the screen.
		for (size_t i = 1; i < stops.size(); i++) {
			EXPECT_TRUE(ReadAfter(ScreenFrame(window, stops[i - 1]), ScreenFrame(window, stops[i])))
				<< c.name << ": " << stops[i] << " is not laid out after " << stops[i - 1];
		}

		const bool forward = (c.modifiers & B_SHIFT_KEY) == 0;
		const std::string& start = forward ? stops.front() : stops.back();
		window->Lock();
		window->FindView(start.c_str())->MakeFocus(true);
		window->Unlock();
		std::vector<std::string> visited = {FocusName(window)};
		for (size_t i = 0; i < stops.size(); i++) {
			PressKey(B_TAB, c.modifiers);
			ASSERT_TRUE(WaitForIdle());
			visited.push_back(FocusName(window));
		}
		std::vector<std::string> expected = stops;
		if (!forward)
			expected.assign(stops.rbegin(), stops.rend());
		expected.push_back(expected.front());   // and round again
		EXPECT_EQ(visited, expected) << c.name;
	}
}

TEST(FilePanel, EnteringAFolderSelectsItsFirstRowSoEnterOpensIt)
{
	struct Case {
		const char* name;
		void (*enter)(PanelFixture& f);   // goes into "sub", the first row
	};
	const Case cases[] = {
		{"Enter", [](PanelFixture&) { PressKey(B_ENTER); }},
		{"double-click", [](PanelFixture& f) {
			 Click(f.RowPoint(0), 1);
			 Click(f.RowPoint(0), 2);
		 }},
		{"location", [](PanelFixture& f) { f.TypeLocation(f.folder.Path() + "/sub"); }},
		{"Backspace, then Enter", [](PanelFixture&) {
			 PressKey(B_ENTER);
			 ASSERT_TRUE(WaitForIdle());
			 PressKey(B_BACKSPACE);
			 ASSERT_TRUE(WaitForIdle());
			 PressKey(B_ENTER);
		 }},
	};
	for (const Case& c : cases) {
		PanelFixture f(B_OPEN_PANEL);
		f.folder.File("sub/zeta.txt");
		f.Show();
		// The panel opens on its folder's first row too.
		EXPECT_EQ(Selection(f), std::vector<int32>{0}) << c.name;
		c.enter(f);
		ASSERT_TRUE(WaitForIdle());
		ASSERT_EQ(f.CurrentFolder(), f.folder.Path() + "/sub") << c.name;
		EXPECT_EQ(Selection(f), std::vector<int32>{0}) << c.name;
		EXPECT_EQ(f.log->CountAll(), 0) << c.name;

		PressKey(B_ENTER);
		ASSERT_TRUE(WaitForIdle());
		ASSERT_EQ(f.log->CountAll(), 1) << c.name;
		EXPECT_EQ(f.RefNames(f.log->Messages()[0]), std::vector<std::string>{"inner.txt"})
			<< c.name;
	}
}

TEST(FilePanel, TheSavePanelEntersAFolderOnItsFirstRowAndKeepsTheName)
{
	PanelFixture f(B_SAVE_PANEL);
	f.panel->SetSaveText("Untitled.rsrc");
	f.Show();
	f.TypeLocation(f.folder.Path() + "/sub");
	EXPECT_EQ(Selection(f), std::vector<int32>{0});
	// The first row is a file; selecting it on the way in must not take the
	// place of the name the panel proposes.
	EXPECT_EQ(PanelName(f), "Untitled.rsrc");
	ClickView(f.Button("_default_"));
	ASSERT_TRUE(WaitForIdle());
	ASSERT_EQ(f.log->CountAll(), 1);
	entry_ref directory;
	ASSERT_EQ(f.log->Messages()[0].FindRef("directory", &directory), B_OK);
	EXPECT_EQ(directory.Path(), f.folder.Path() + "/sub");
	EXPECT_STREQ(f.log->Messages()[0].FindString("name"), "Untitled.rsrc");
}
