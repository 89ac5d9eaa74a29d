// Keyboard commands keep their place among the keys around them, however
// many keys are already waiting when the window comes to them.
#include <gtest/gtest.h>

#include <app/AppDefs.h>
#include <testing/TestDisplay.h>
#include <interface/InterfaceDefs.h>
#include <interface/TextView.h>
#include <interface/Window.h>

#include <ostream>
#include <string>
#include <vector>

#include "HeadlessApp.h"

using namespace platform::test;

namespace {

struct Key {
	char byte;
	uint32 modifiers;
};

constexpr uint32 kCmd = B_COMMAND_KEY;

// A key press as the display delivers it to a window.
void PostKey(BWindow* window, const Key& key)
{
	const char bytes[2] = {key.byte, '\0'};
	for (uint32 what : {uint32(B_KEY_DOWN), uint32(B_KEY_UP)}) {
		BMessage message(what);
		message.AddInt64("when", system_time());
		message.AddString("bytes", bytes);
		message.AddInt8("byte", static_cast<int8>(key.byte));
		message.AddInt32("key", key.byte);
		message.AddInt32("modifiers", static_cast<int32>(key.modifiers));
		message.AddInt32("raw_char", key.byte);
		window->PostMessage(&message);
	}
}

struct Case {
	const char* what;
	std::vector<Key> keys;
	const char* expected;
};

void PrintTo(const Case& c, std::ostream* out)
{
	*out << c.what;
}

class ShortcutOrder : public testing::TestWithParam<Case> {};

TEST_P(ShortcutOrder, CommandActsBeforeTheKeysQueuedAfterIt)
{
	const Case& c = GetParam();
	HeadlessApp<> app(HEADLESS_APP_SIGNATURE);
	auto* window = new BWindow(BRect(100, 100, 399, 219), "Order", B_TITLED_WINDOW, 0);
	auto* text = new BTextView(BRect(10, 10, 280, 60), "text", BRect(2, 2, 266, 46),
		B_FOLLOW_NONE, B_WILL_DRAW);
	window->AddChild(text);
	text->SetText("old");
	window->Show();
	WindowInfo info;
	ASSERT_TRUE(FindWindow("Order", &info));
	ASSERT_TRUE(WaitForIdle());

	ASSERT_TRUE(window->Lock());
	text->MakeFocus(true);
	text->Select(3, 3);
	// With the window locked every key is queued before the first is handled,
	// as when the display hands over a burst of typing.
	for (const Key& key : c.keys)
		PostKey(window, key);
	window->Unlock();
	ASSERT_TRUE(WaitForIdle());

	ASSERT_TRUE(window->Lock());
	const std::string result = text->Text();
	window->Quit();
	EXPECT_EQ(result, c.expected) << c.what;
}

INSTANTIATE_TEST_SUITE_P(Window, ShortcutOrder, testing::Values(
	Case{"select all, then typing replaces", {{'a', kCmd}, {'n', 0}, {'e', 0}, {'w', 0}}, "new"},
	Case{"cut, type, paste", {{'a', kCmd}, {'x', kCmd}, {'n', 0}, {'v', kCmd}}, "nold"},
	Case{"copy, type over, paste twice",
		{{'a', kCmd}, {'c', kCmd}, {'z', 0}, {'v', kCmd}, {'v', kCmd}}, "zoldold"}));

}  // namespace
