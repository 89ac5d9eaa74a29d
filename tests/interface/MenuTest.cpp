// Menus on the headless display: opening by mouse and keyboard, choosing,
// disabled items, shortcuts and MenusBeginning.
#include <gtest/gtest.h>

#include <app/AppDefs.h>
#include <app/Message.h>
#include <testing/TestDisplay.h>
#include <interface/InterfaceDefs.h>
#include <interface/Menu.h>
#include <interface/MenuBar.h>
#include <interface/MenuItem.h>
#include <interface/Window.h>

#include <mutex>
#include <string>
#include <vector>

#include "HeadlessApp.h"

using namespace platform::test;

namespace {

// Opens, walks and closes the two menus of a window's bar with synthetic clicks and keys, and
// checks what the window hears. MenuWindow logs each MenusBeginning call and the commands that
// reach it, and the tests compare the whole log, so an extra event fails as well as a missing one.
// Input is handled away from the test's own thread: helpers take the window's lock to look at
// items, the log has a lock of its own, and WaitForIdle has to come between sending input and
// checking its result.
enum : uint32 { kOpen = 'open', kDisabled = 'disa', kCopy = 'copy', kPaste = 'past' };

// Keeps a log of what reached it: message codes and "begin" for MenusBeginning.
class MenuWindow : public BWindow {
public:
	MenuWindow() : BWindow(BRect(100, 100, 399, 299), "Menus", B_TITLED_WINDOW, 0)
	{
		fBar = new BMenuBar(BRect(0, 0, 0, 0), "MB");
		fFile = new BMenu("File");
		fOpen = new BMenuItem("Open", new BMessage(kOpen));
		fFile->AddItem(fOpen);
		// Starts out enabled; MenusBeginning disables it, so the shortcut D stays dead only if
		// that call comes before the shortcut is looked up.
		fDisabled = new BMenuItem("Disabled", new BMessage(kDisabled), 'D');
		fFile->AddItem(fDisabled);
		// The separator takes an index like an item: Open is 0, Disabled 1, the separator 2 and
		// Quit 3. The tests pass these numbers to ItemOf.
		fFile->AddSeparatorItem();
		fFile->AddItem(new BMenuItem("Quit", new BMessage(B_QUIT_REQUESTED), 'Q'));
		fBar->AddItem(fFile);
		auto* edit = new BMenu("Edit");
		edit->AddItem(new BMenuItem("Copy", new BMessage(kCopy)));
		edit->AddItem(new BMenuItem("Paste", new BMessage(kPaste)));
		fBar->AddItem(edit);
		AddChild(fBar);
	}

	// Runs for each menu that opens, also when the bar switches from one menu to the next, and
	// before a shortcut is acted on. The expected logs count on all three.
	void MenusBeginning() override
	{
		Log("begin");
		fDisabled->SetEnabled(false);
		fOpen->SetEnabled(!fLockOpen);
	}
	void MessageReceived(BMessage* message) override
	{
		switch (message->what) {
			case kOpen: Log("open"); break;
			case kDisabled: Log("disabled"); break;
			case kCopy: Log("copy"); break;
			case kPaste: Log("paste"); break;
			default: BWindow::MessageReceived(message); break;
		}
	}
	// Asked by the Quit item it stays, logging; asked by the application it goes.
	bool QuitRequested() override
	{
		BMessage* message = CurrentMessage();
		// What the Quit item sends carries a "source" pointer. A request without one, or a call
		// made outside any message, is granted, so the window can be closed at the end of a test.
		if (message == nullptr || !message->HasPointer("source"))
			return true;
		// Refusing keeps the window open, so the shortcut test can send Quit twice to the same
		// window.
		Log("quit");
		return false;
	}

	// Returns a copy made under the lock, because the window may append while a test compares.
	std::vector<std::string> Events()
	{
		std::lock_guard<std::mutex> lock(fEventLock);
		return fEvents;
	}
	void ClearEvents()
	{
		std::lock_guard<std::mutex> lock(fEventLock);
		fEvents.clear();
	}

	BMenuBar* fBar;
	BMenu* fFile;
	BMenuItem* fOpen;
	BMenuItem* fDisabled;
	bool fLockOpen = false;

private:
	void Log(const char* event)
	{
		std::lock_guard<std::mutex> lock(fEventLock);
		fEvents.push_back(event);
	}
	std::mutex fEventLock;
	std::vector<std::string> fEvents;
};

// Works in floating point: edges 10 and 19 give 14.5, which is still inside the rectangle.
BPoint Center(BRect rect)
{
	return BPoint((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2);
}

class MenuTest : public ::testing::Test {
protected:
	void SetUp() override
	{
		fWindow = new MenuWindow();
		fWindow->Show();
		ASSERT_TRUE(FindWindow("Menus", &fInfo));
		ASSERT_TRUE(WaitForIdle());
	}

	// The lock covers the lookup only. The pointer stays good after it until a test deletes the
	// item.
	BMenuItem* BarItem(int32 index)
	{
		fWindow->Lock();
		BMenuItem* item = fWindow->fBar->ItemAt(index);
		fWindow->Unlock();
		return item;
	}
	BMenuItem* ItemOf(int32 menu, int32 index)
	{
		fWindow->Lock();
		BMenuItem* item = fWindow->fBar->SubmenuAt(menu)->ItemAt(index);
		fWindow->Unlock();
		return item;
	}
	void ClickItem(BMenuItem* item)
	{
		// The frame is asked for at click time, since items move when the bar or a menu is laid
		// out. A failed ASSERT leaves only this helper; the calling test goes on.
		BRect frame = MenuItemScreenFrame(item);
		ASSERT_TRUE(frame.IsValid());
		Click(Center(frame));
		ASSERT_TRUE(WaitForIdle());
	}
	bool Selected(BMenuItem* item)
	{
		fWindow->Lock();
		bool selected = item->IsSelected();
		fWindow->Unlock();
		return selected;
	}

	HeadlessApp<> fApp{HEADLESS_APP_SIGNATURE};
	MenuWindow* fWindow = nullptr;
	WindowInfo fInfo;
};

using Events = std::vector<std::string>;

}  // namespace

TEST_F(MenuTest, BarFitsTheWindowWidthAndOneRow)
{
	ASSERT_TRUE(fWindow->Lock());
	BRect bar = fWindow->fBar->Frame();
	BRect file = fWindow->fBar->ItemAt(0)->Frame();
	BRect edit = fWindow->fBar->ItemAt(1)->Frame();
	fWindow->Unlock();
	EXPECT_EQ(bar.left, 0);
	EXPECT_EQ(bar.top, 0);
	// The bar was made with an empty rectangle and has to widen to the window: 300 pixels, so its
	// right edge is 299.
	EXPECT_EQ(bar.right, 299);
	EXPECT_GT(bar.bottom, 10);
	EXPECT_LT(bar.bottom, 30);
	EXPECT_EQ(file.left, 0);
	EXPECT_EQ(edit.left, file.right + 1);   // side by side in a row
	EXPECT_EQ(edit.bottom, bar.bottom);
}

TEST_F(MenuTest, ClickOpensEachMenuBelowItsItemAndChoosingPostsToTheWindow)
{
	ClickItem(BarItem(0));
	WindowInfo popup;
	ASSERT_TRUE(FindPopup(&popup));
	BRect fileItem = MenuItemScreenFrame(BarItem(0));
	EXPECT_EQ(popup.frame.left, fileItem.left);
	// Edges are inclusive, so the first row below the item is bottom + 1.
	EXPECT_EQ(popup.frame.top, fileItem.bottom + 1);
	EXPECT_EQ(popup.window, nullptr);
	EXPECT_EQ(fWindow->Events(), Events({"begin"}));
	ClickItem(ItemOf(0, 0));
	EXPECT_FALSE(FindPopup(nullptr));
	EXPECT_EQ(fWindow->Events(), Events({"begin", "open"}));

	fWindow->ClearEvents();
	ClickItem(BarItem(1));
	ASSERT_TRUE(FindPopup(&popup));
	EXPECT_EQ(popup.frame.left, MenuItemScreenFrame(BarItem(1)).left);
	ClickItem(ItemOf(1, 1));
	EXPECT_EQ(fWindow->Events(), Events({"begin", "paste"}));
	EXPECT_FALSE(FindPopup(nullptr));
}

TEST_F(MenuTest, ClickOutsideClosesWithoutChoosing)
{
	ClickItem(BarItem(0));
	ASSERT_TRUE(FindPopup(nullptr));
	// A point in the window but away from the bar: with the window at 100,100 it is 350,250 on the
	// screen.
	Click(BPoint(fInfo.frame.left + 250, fInfo.frame.top + 150));
	ASSERT_TRUE(WaitForIdle());
	EXPECT_FALSE(FindPopup(nullptr));
	EXPECT_EQ(fWindow->Events(), Events({"begin"}));
}

TEST_F(MenuTest, MovingAcrossTheBarSwitchesMenus)
{
	ClickItem(BarItem(0));
	// Moves without pressing: with one menu open, passing over the next title is enough to switch.
	// That opens a second menu, hence the second "begin" in the log.
	MoveMouse(Center(MenuItemScreenFrame(BarItem(1))));
	ASSERT_TRUE(WaitForIdle());
	WindowInfo popup;
	ASSERT_TRUE(FindPopup(&popup));
	EXPECT_EQ(popup.frame.left, MenuItemScreenFrame(BarItem(1)).left);
	ClickItem(ItemOf(1, 0));
	EXPECT_EQ(fWindow->Events(), Events({"begin", "begin", "copy"}));
}

TEST_F(MenuTest, KeyboardOpensMovesAndChooses)
{
	PressFunctionKey(10);
	ASSERT_TRUE(WaitForIdle());
	ASSERT_TRUE(FindPopup(nullptr));
	EXPECT_TRUE(Selected(ItemOf(0, 0)));   // the first enabled item
	PressKey(B_DOWN_ARROW);   // past the disabled item and the separator
	ASSERT_TRUE(WaitForIdle());
	EXPECT_TRUE(Selected(ItemOf(0, 3)));
	PressKey(B_DOWN_ARROW);   // wraps
	ASSERT_TRUE(WaitForIdle());
	EXPECT_TRUE(Selected(ItemOf(0, 0)));
	PressKey(B_RIGHT_ARROW);
	ASSERT_TRUE(WaitForIdle());
	WindowInfo popup;
	ASSERT_TRUE(FindPopup(&popup));
	EXPECT_EQ(popup.frame.left, MenuItemScreenFrame(BarItem(1)).left);
	EXPECT_TRUE(Selected(ItemOf(1, 0)));
	// Both keys are sent without a wait between them and must be handled in order: Down moves from
	// Copy to Paste, then Enter chooses Paste.
	PressKey(B_DOWN_ARROW);
	PressKey(B_ENTER);
	ASSERT_TRUE(WaitForIdle());
	EXPECT_FALSE(FindPopup(nullptr));
	EXPECT_EQ(fWindow->Events(), Events({"begin", "begin", "paste"}));
}

TEST_F(MenuTest, EscapeClosesWithoutChoosing)
{
	PressFunctionKey(10);
	PressKey(B_LEFT_ARROW);   // wraps to the last menu
	ASSERT_TRUE(WaitForIdle());
	WindowInfo popup;
	ASSERT_TRUE(FindPopup(&popup));
	EXPECT_EQ(popup.frame.left, MenuItemScreenFrame(BarItem(1)).left);
	PressKey(B_ESCAPE);
	ASSERT_TRUE(WaitForIdle());
	EXPECT_FALSE(FindPopup(nullptr));
	EXPECT_EQ(fWindow->Events(), Events({"begin", "begin"}));
}

TEST_F(MenuTest, DisabledItemsDoNothing)
{
	ClickItem(BarItem(0));
	ClickItem(ItemOf(0, 1));   // disabled by MenusBeginning
	EXPECT_TRUE(FindPopup(nullptr));   // still open: nothing was chosen
	ClickItem(ItemOf(0, 2));   // the separator
	PressKey(B_ESCAPE);
	PressKey('d', B_COMMAND_KEY);   // its shortcut
	ASSERT_TRUE(WaitForIdle());
	// The first "begin" comes from the click, the second from the shortcut, which runs
	// MenusBeginning and then finds its item disabled.
	EXPECT_EQ(fWindow->Events(), Events({"begin", "begin"}));
}

TEST_F(MenuTest, MenusBeginningRunsBeforeTheMenuOpens)
{
	// MenusBeginning reads fLockOpen while the window handles input, so the flag is changed under
	// the window's lock.
	ASSERT_TRUE(fWindow->Lock());
	fWindow->fLockOpen = true;
	fWindow->Unlock();
	ClickItem(BarItem(0));
	EXPECT_FALSE(Selected(ItemOf(0, 0)));
	// Open is disabled now, so this click chooses nothing and the menu stays up until Escape.
	ClickItem(ItemOf(0, 0));
	PressKey(B_ESCAPE);
	// Keyboard: the first enabled item is now Quit.
	PressFunctionKey(10);
	ASSERT_TRUE(WaitForIdle());
	EXPECT_TRUE(Selected(ItemOf(0, 3)));
	PressKey(B_ESCAPE);
	ASSERT_TRUE(WaitForIdle());
	EXPECT_EQ(fWindow->Events(), Events({"begin", "begin"}));
}

TEST_F(MenuTest, CtrlShortcutSendsTheItemsMessageInEitherCase)
{
	PressKey('q', B_COMMAND_KEY);
	ASSERT_TRUE(WaitForIdle());
	PressKey('Q', B_COMMAND_KEY | B_SHIFT_KEY);
	ASSERT_TRUE(WaitForIdle());
	PressKey('q');   // without Ctrl it is a plain key
	ASSERT_TRUE(WaitForIdle());
	// Three presses, but only two pairs: the plain q does not even set off MenusBeginning.
	EXPECT_EQ(fWindow->Events(), Events({"begin", "quit", "begin", "quit"}));
}

TEST_F(MenuTest, RemovedItemSurvivesAndCanBeAddedAgain)
{
	ASSERT_TRUE(fWindow->Lock());
	BMenu* file = fWindow->fFile;
	// The cast selects the overload that takes an index, as a bare 0 can also mean a null pointer.
	// The removed item is not deleted and belongs to the test until it is added again.
	BMenuItem* open = file->RemoveItem(static_cast<int32>(0));
	ASSERT_EQ(open, fWindow->fOpen);
	EXPECT_EQ(open->Menu(), nullptr);
	EXPECT_EQ(file->CountItems(), 3);
	EXPECT_EQ(file->RemoveItem(static_cast<int32>(7)), nullptr);
	ASSERT_TRUE(file->AddItem(open));
	EXPECT_EQ(open->Menu(), file);
	// Three items were left, so the one added again goes to the end, at index 3, and is clicked
	// there below.
	EXPECT_EQ(file->ItemAt(3), open);
	EXPECT_FALSE(file->AddItem(open));   // already in a menu
	open->SetLabel("Open\xe2\x80\xa6");   // UTF-8 label with an ellipsis
	fWindow->Unlock();
	ClickItem(BarItem(0));
	ClickItem(ItemOf(0, 3));
	EXPECT_EQ(fWindow->Events(), Events({"begin", "open"}));
}

TEST_F(MenuTest, AMenuDeletedWhileOpenTakesItsPopupAlong)
{
	ClickItem(BarItem(1));
	ASSERT_TRUE(FindPopup(nullptr));
	ASSERT_TRUE(fWindow->Lock());
	// RemoveItem hands the item over and deleting it takes its open submenu along. This is done
	// under the window's lock, so the window cannot be handling input for that menu meanwhile.
	delete fWindow->fBar->RemoveItem(static_cast<int32>(1));
	fWindow->Unlock();
	ASSERT_TRUE(WaitForIdle());
	EXPECT_FALSE(FindPopup(nullptr));
	// File is the only menu left; F10 selects its first enabled item, Open, and Enter chooses it.
	PressFunctionKey(10);   // the bar still works
	PressKey(B_ENTER);
	ASSERT_TRUE(WaitForIdle());
	EXPECT_EQ(fWindow->Events(), Events({"begin", "begin", "open"}));
}
