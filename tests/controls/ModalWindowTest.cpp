/*
 * Checks that an application-modal window keeps clicks and keys from the other windows, both input
 * sent while it is up and input already queued when it appears, and that it closes an open menu.
 * Input goes in through the test display, and a MessageLog targeted by the button or menu item
 * counts what got through. The window is locked whenever its views are touched after Show, since
 * its own thread is then running. Each test quits its windows first and stops the log last,
 * because their controls send to it.
 */
#include <gtest/gtest.h>

#include <interface/Button.h>
#include <interface/Menu.h>
#include <interface/MenuBar.h>
#include <interface/MenuItem.h>
#include <interface/TextControl.h>
#include <interface/TextView.h>

#include "ControlsTestSupport.h"
#include "HeadlessApp.h"

using namespace platform::test;

namespace {

constexpr uint32 kPressed = 'prsd';

// The window a modal one blocks: a button that reports to log, and a text
// field that holds the keyboard.
struct MainWindow {
	// The window owns both controls once they are added, so the pointers are good only until it
	// quits.
	BWindow* window;
	BButton* button;
	BTextControl* field;
};

MainWindow ShowMainWindow(MessageLog* log)
{
	MainWindow main;
	main.window = new BWindow(BRect(40, 40, 339, 239), "Main", B_TITLED_WINDOW, 0);
	main.button = new BButton(BRect(10, 10, 90, 34), "b", "Press", new BMessage(kPressed));
	// Sends presses to the log rather than to the window, so they can be counted from the test's
	// thread.
	main.button->SetTarget(log->Messenger());
	main.field = new BTextControl(BRect(10, 60, 280, 80), "f", "Text", "", nullptr);
	main.window->AddChild(main.button);
	main.window->AddChild(main.field);
	main.window->Show();
	main.window->Lock();
	main.field->MakeFocus(true);
	main.window->Unlock();
	return main;
}

}  // namespace

TEST(ModalWindow, BlocksTheOtherWindowsUntilItCloses)
{
	HeadlessApp<> app(HEADLESS_APP_SIGNATURE);
	MessageLog* log = new MessageLog;
	// Here main is the BWindow itself, not the struct.
	auto [main, button, field] = ShowMainWindow(log);
	WindowInfo info;
	ASSERT_TRUE(FindWindow("Main", &info));

	auto* dialog = new BWindow(BRect(500, 300, 759, 399), "Dialog", B_MODAL_WINDOW_LOOK,
		B_MODAL_APP_WINDOW_FEEL, B_NOT_RESIZABLE | B_NOT_ZOOMABLE);
	auto* dialogField = new BTextControl(BRect(5, 5, 250, 25), "d", "Name", "", nullptr);
	dialog->AddChild(dialogField);
	dialog->Show();
	ASSERT_TRUE(FindWindow("Dialog", &info));
	dialog->Lock();
	// Gives the dialog the keyboard, so the keys typed below have a field of their own to go to.
	dialogField->MakeFocus(true);
	dialog->Unlock();
	ASSERT_TRUE(WaitForIdle());

	ClickView(button);
	ClickView(field->TextView());
	TypeText("abc");
	ASSERT_TRUE(WaitForIdle());
	EXPECT_EQ(log->Count(kPressed), 0);
	main->Lock();
	EXPECT_STREQ(field->Text(), "");
	main->Unlock();

	dialog->Lock();
	dialog->Quit();
	ASSERT_TRUE(WaitForWindowGone("Dialog"));
	ASSERT_TRUE(WaitForIdle());

	// The same clicks again, but different letters: input merely held back earlier would now show
	// as a count of 2 or as "abcxyz", not as 1 and "xyz".
	ClickView(button);
	ClickView(field->TextView());
	TypeText("xyz");
	ASSERT_TRUE(WaitForIdle());
	EXPECT_EQ(log->Count(kPressed), 1);
	main->Lock();
	EXPECT_STREQ(field->Text(), "xyz");
	// Uses up the lock taken above and deletes the window with its controls.
	main->Quit();
	log->Stop();
}

namespace {

// Returns the dialog already shown; flags are added to the fixed ones, which lets the menu test
// pass B_AVOID_FOCUS.
BWindow* ShowDialog(uint32 flags = 0)
{
	auto* dialog = new BWindow(BRect(500, 300, 759, 399), "Dialog", B_MODAL_WINDOW_LOOK,
		B_MODAL_APP_WINDOW_FEEL, B_NOT_RESIZABLE | B_NOT_ZOOMABLE | flags);
	dialog->Show();
	return dialog;
}

}  // namespace

// A window whose thread was busy gets its queued input only after a modal
// window may have come up; what the modal window keeps the user from then
// is dropped, not handed over late.
TEST(ModalWindow, InputQueuedWhileTheWindowWasBusyIsDroppedOnceItIsBlocked)
{
	HeadlessApp<> app(HEADLESS_APP_SIGNATURE);
	MessageLog* log = new MessageLog;
	auto [main, button, field] = ShowMainWindow(log);
	WindowInfo info;
	ASSERT_TRUE(FindWindow("Main", &info));
	ASSERT_TRUE(WaitForIdle());
	const BPoint buttonPoint = ScreenCenter(button);

	// Held, the window's thread takes nothing: the input waits in its queue.
	ASSERT_TRUE(main->Lock());
	Click(buttonPoint);
	TypeText("abc");
	ASSERT_TRUE(WaitForDisplayServer());
	BWindow* dialog = ShowDialog();
	ASSERT_TRUE(FindWindow("Dialog", &info));
	// The dialog must be up before this. Released earlier, the window's thread could handle the
	// click and the keys while nothing blocked it, and the count would be 1.
	main->Unlock();
	ASSERT_TRUE(WaitForIdle());
	EXPECT_EQ(log->Count(kPressed), 0);
	main->Lock();
	EXPECT_STREQ(field->Text(), "");
	main->Unlock();

	dialog->Lock();
	dialog->Quit();
	ASSERT_TRUE(WaitForWindowGone("Dialog"));
	main->Lock();
	main->Quit();
	log->Stop();
}

// With the keyboard or without it (a modal window that avoids the focus
// leaves the menu's window the active one).
class ModalMenus : public ::testing::TestWithParam<uint32> {};

// Runs once for each set of dialog flags listed at the end.
TEST_P(ModalMenus, AMenuOpenWhenAModalWindowComesUpCloses)
{
	HeadlessApp<> app(HEADLESS_APP_SIGNATURE);
	MessageLog* log = new MessageLog;
	auto* main = new BWindow(BRect(40, 40, 339, 239), "Main", B_TITLED_WINDOW, 0);
	auto* bar = new BMenuBar(BRect(0, 0, 0, 0), "bar");
	auto* menu = new BMenu("File");
	auto* item = new BMenuItem("Act", new BMessage(kPressed));
	item->SetTarget(log->Messenger());
	menu->AddItem(item);
	bar->AddItem(menu);
	main->AddChild(bar);
	main->Show();
	WindowInfo info;
	ASSERT_TRUE(FindWindow("Main", &info));
	ASSERT_TRUE(WaitForIdle());
	PressFunctionKey(10);
	ASSERT_TRUE(WaitForIdle());
	WindowInfo popup;
	// Without an open menu here, the check that it has gone would prove nothing.
	ASSERT_TRUE(FindPopup(&popup));

	BWindow* dialog = ShowDialog(GetParam());
	ASSERT_TRUE(FindWindow("Dialog", &info));
	ASSERT_TRUE(WaitForIdle());
	EXPECT_FALSE(FindPopup(&popup)) << "the menu stayed open behind the modal window";
	main->Lock();
	// The popup's disappearance is not enough: the bar must also have left its tracking state.
	EXPECT_FALSE(bar->IsTracking());
	main->Unlock();
	// A menu still taking keys could act on Enter and send kPressed, so the count has to stay 0.
	PressKey(B_ENTER);
	ASSERT_TRUE(WaitForIdle());
	EXPECT_EQ(log->Count(kPressed), 0);

	dialog->Lock();
	dialog->Quit();
	ASSERT_TRUE(WaitForWindowGone("Dialog"));
	main->Lock();
	main->Quit();
	log->Stop();
}

// With 0 the dialog may take the keyboard; with B_AVOID_FOCUS the menu's window keeps it, so
// losing the focus cannot be what closes the menu.
INSTANTIATE_TEST_SUITE_P(ModalWindow, ModalMenus, ::testing::Values(0u, uint32(B_AVOID_FOCUS)));
