/*
 * Checks that an application-modal dialog keeps clicks and keys from another window of the same
 * application, and that this window works again once the dialog is gone. The same input is sent
 * twice, before and after the dialog closes.
 */
#include <gtest/gtest.h>

#include <interface/Button.h>
#include <interface/TextControl.h>
#include <interface/TextView.h>

#include "ControlsTestSupport.h"
#include "HeadlessApp.h"

using namespace platform::test;

namespace {

constexpr uint32 kPressed = 'prsd';

}  // namespace

TEST(ModalWindow, BlocksTheOtherWindowsUntilItCloses)
{
	HeadlessApp<> app(HEADLESS_APP_SIGNATURE);
	MessageLog* log = new MessageLog;
	auto* main = new BWindow(BRect(40, 40, 339, 239), "Main", B_TITLED_WINDOW, 0);
	auto* button = new BButton(BRect(10, 10, 90, 34), "b", "Press", new BMessage(kPressed));
	button->SetTarget(log->Messenger());
	auto* field = new BTextControl(BRect(10, 60, 280, 80), "f", "Text", "", nullptr);
	main->AddChild(button);
	main->AddChild(field);
	main->Show();
	WindowInfo info;
	ASSERT_TRUE(FindWindow("Main", &info));
	main->Lock();
	field->MakeFocus(true);
	main->Unlock();

	auto* dialog = new BWindow(BRect(500, 300, 759, 399), "Dialog", B_MODAL_WINDOW_LOOK,
		B_MODAL_APP_WINDOW_FEEL, B_NOT_RESIZABLE | B_NOT_ZOOMABLE);
	auto* dialogField = new BTextControl(BRect(5, 5, 250, 25), "d", "Name", "", nullptr);
	dialog->AddChild(dialogField);
	dialog->Show();
	ASSERT_TRUE(FindWindow("Dialog", &info));
	dialog->Lock();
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
	// Quit needs the window locked by the caller, and the window is gone afterwards, so no Unlock
	// follows.
	dialog->Quit();
	ASSERT_TRUE(WaitForWindowGone("Dialog"));
	ASSERT_TRUE(WaitForIdle());

	ClickView(button);
	ClickView(field->TextView());
	TypeText("xyz");
	ASSERT_TRUE(WaitForIdle());
	// The count covers the whole test: 1 means that the blocked click was dropped and not merely
	// delayed. Likewise the text is "xyz" and not "abcxyz".
	EXPECT_EQ(log->Count(kPressed), 1);
	main->Lock();
	EXPECT_STREQ(field->Text(), "xyz");
	main->Quit();
	log->Stop();
}
