// What the user types and clicks reaches only the windows a modal dialog
// leaves free, however long the main window was busy before it came up;
// and a menu opened from the keyboard starts at its first item, not at the
// one a resting pointer happens to be over.
#include "UiSession.h"

#include <app/Message.h>
#include <interface/Bitmap.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "StoredResources.h"

namespace {

const char* const kPng = "images/png/basn2c08.png";
const char* const kAddBitmap = "Add BBitmap\xE2\x80\xA6";

// Holds a window's lock, so that its thread stays where a long import
// keeps it: everything sent to the window meanwhile waits in its queue, in
// order, behind the import. Let go however the test ends.
class HeldWindow {
public:
	explicit HeldWindow(BWindow* window) : fWindow(window), fHeld(window->Lock()) {}
	~HeldWindow() { Release(); }
	bool Held() const { return fHeld; }
	void Release()
	{
		if (fHeld)
			fWindow->Unlock();
		fHeld = false;
	}

private:
	BWindow* fWindow;
	bool fHeld;
};

BPoint ItemCenter(BMenu* menu, const char* label)
{
	BMenuItem* item = menu->FindItem(label);
	if (item == nullptr)
		return BPoint(-1, -1);
	return uisession_detail::Center(menu->ConvertToScreen(item->Frame()));
}

bool PopupShown()
{
	platform::test::WindowInfo popup;
	return platform::test::FindPopup(&popup);
}

}  // namespace

TEST(TamselUiModality, InputQueuedBehindAnImportNeverReachesTheMainWindow)
{
	ASSERT_FIXTURE(FixturePath(kPng));
	UiSession session;
	const std::string path = session.PathIn("queued.rsrc");
	session.CreateFile(path);
	TSWindow* window = session.Main();
	ASSERT_NE(window, nullptr);

	// Where the Data menu's title and its one item lie, read with it open.
	BPoint dataTitle;
	BPoint toggle;
	session.OpenMenu("Data");
	{
		uisession_detail::Locked lock(window);
		ASSERT_TRUE(lock);
		BMenuItem* data = uisession_detail::BarItem(window, "Data");
		ASSERT_NE(data, nullptr);
		dataTitle = uisession_detail::Center(window->KeyMenuBar()->ConvertToScreen(data->Frame()));
		toggle = ItemCenter(data->Submenu(), "Save As BPicture");
	}
	session.CloseMenus();
	ASSERT_GE(toggle.x, 0);

	session.Choose("File", kAddBitmap);
	ASSERT_TRUE(session.PanelShowing(uisession_detail::kOpenPanelTitle));
	{
		HeldWindow busy(window);
		ASSERT_TRUE(busy.Held());
		// The panel hands the image over and goes; the import waits.
		platform::test::PressKey('l', B_COMMAND_KEY);
		platform::test::PressKey('l', B_COMMAND_KEY);
		platform::test::TypeText(FixturePath(kPng).c_str());
		platform::test::PressKey(B_ENTER);
		ASSERT_TRUE(platform::test::WaitForWindowGone(uisession_detail::kOpenPanelTitle));
		// F10 then Enter would choose "Close Resource", the first item
		// enabled; the clicks would switch to picture mode.
		platform::test::PressFunctionKey(10);
		platform::test::PressKey(B_ENTER);
		platform::test::Click(dataTitle);
		platform::test::Click(toggle);
		ASSERT_TRUE(platform::test::WaitForDisplayServer());
	}

	ASSERT_NE(session.Dialog(), nullptr) << "the import opened no naming dialog";
	session.Idle();
	EXPECT_FALSE(PopupShown()) << "a menu opened behind the dialog";
	EXPECT_EQ(session.AddItemLabel(), kAddBitmap) << "the mode changed behind the dialog";
	EXPECT_GT(CountOpenDescriptorsOn(path), 0) << "the file was closed behind the dialog";

	session.PressDialogOK();
	EXPECT_NE(session.Log().find("New BBitmap Added:"), std::string::npos) << session.Log();
	EXPECT_EQ(session.AddItemLabel(), kAddBitmap);
	EXPECT_GT(CountOpenDescriptorsOn(path), 0);
	EXPECT_FALSE(session.PanelShowing(uisession_detail::kSavePanelTitle));
	EXPECT_FALSE(session.PanelShowing(uisession_detail::kOpenPanelTitle));
	EXPECT_FALSE(PopupShown());
	EXPECT_FALSE(session.RunEnded());

	session.Choose("File", "Close Resource");
	const std::vector<Stored> stored = ReadResources(path);
	ASSERT_EQ(stored.size(), 1u);
	EXPECT_EQ(stored[0].id, 0);
	EXPECT_EQ(stored[0].name, "basn2c08.png");
	BMessage archive;
	ASSERT_EQ(archive.Unflatten(stored[0].data.data(), stored[0].data.size()), B_OK);
	BBitmap rebuilt(&archive);
	EXPECT_TRUE(rebuilt.IsValid()) << "stored as something other than a bitmap";
}

// On the desktop a menu that appears under the pointer is told where the
// pointer is, as a motion to the place it already rests at; the headless
// display is given that motion here.
TEST(TamselUiModality, F10ThenEnterRunsTheFirstItemWhateverThePointerRestsOn)
{
	UiSession session;
	TSWindow* window = session.Main();
	ASSERT_NE(window, nullptr);
	BPoint quit;
	BPoint open;
	session.OpenMenu("File");
	{
		uisession_detail::Locked lock(window);
		ASSERT_TRUE(lock);
		BMenu* file = uisession_detail::BarItem(window, "File")->Submenu();
		quit = ItemCenter(file, "Quit");
		open = ItemCenter(file, "Open Resource");
	}
	session.CloseMenus();
	ASSERT_GE(quit.x, 0);

	platform::test::MoveMouse(quit);
	session.Idle();
	platform::test::PressFunctionKey(10);
	session.Idle();
	ASSERT_TRUE(PopupShown());
	platform::test::MoveMouse(quit);
	session.Idle();
	platform::test::PressKey(B_ENTER);
	session.Idle();
	EXPECT_FALSE(session.RunEnded()) << "Enter chose the item under the resting pointer";
	EXPECT_TRUE(session.PanelShowing(uisession_detail::kSavePanelTitle))
		<< "\"New Resource\" did not run";

	// Once the pointer really moves, the menu follows it.
	platform::test::PressKey(B_ESCAPE);
	session.Idle();
	ASSERT_FALSE(session.PanelShowing(uisession_detail::kSavePanelTitle));
	platform::test::PressFunctionKey(10);
	session.Idle();
	ASSERT_TRUE(PopupShown());
	platform::test::MoveMouse(open);
	session.Idle();
	platform::test::PressKey(B_ENTER);
	session.Idle();
	EXPECT_TRUE(session.PanelShowing(uisession_detail::kOpenPanelTitle));
	EXPECT_FALSE(session.PanelShowing(uisession_detail::kSavePanelTitle));
	EXPECT_FALSE(session.RunEnded());
}
