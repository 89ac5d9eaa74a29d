/*
 * Types and clicks into text controls in a real window and checks their text, focus, messages and
 * preferred size. Most tests share a fixture with two fields, lock the window to set something up,
 * send input, and wait for idle before they compare.
 */
#include <gtest/gtest.h>

#include <interface/Button.h>
#include <interface/Font.h>
#include <interface/TextControl.h>
#include <interface/TextView.h>

#include <cstring>

#include "ControlsTestSupport.h"
#include "HeadlessApp.h"

using namespace platform::test;

namespace {

constexpr uint32 kInvoked = 'invk';
constexpr uint32 kModified = 'modf';
constexpr uint32 kDefault = 'dflt';

// A window with two fields limited to 12 bytes each, and a log for their messages. The second
// field starts with "0", so a test can tell whether its text was replaced, extended or left alone.
struct FieldsFixture {
	// Declared first, so the application exists before the window is made and is destroyed after
	// the destructor's body has closed it.
	HeadlessApp<> app{HEADLESS_APP_SIGNATURE};
	MessageLog* log = new MessageLog;
	BWindow* window = new BWindow(BRect(100, 100, 419, 219), "Fields", B_TITLED_WINDOW, 0);
	BTextControl* first = nullptr;
	BTextControl* second = nullptr;

	FieldsFixture()
	{
		first = new BTextControl(BRect(10, 10, 300, 30), "first", "Res.Name", "", nullptr);
		second = new BTextControl(BRect(10, 50, 300, 70), "second", "Res.ID", "0", nullptr);
		first->TextView()->SetMaxBytes(12);
		second->TextView()->SetMaxBytes(12);
		window->AddChild(first);
		window->AddChild(second);
		window->Show();
		WindowInfo info;
		EXPECT_TRUE(FindWindow("Fields", &info));
		EXPECT_TRUE(WaitForIdle());
	}
	~FieldsFixture()
	{
		// The window is closed before the log stops, so its controls cannot send to a log that is
		// gone. Quit needs the lock and takes the window with it.
		window->Lock();
		window->Quit();
		log->Stop();
	}

	void Focus(BTextControl* control)
	{
		window->Lock();
		control->MakeFocus(true);
		window->Unlock();
	}
	std::string TextOf(BTextControl* control)
	{
		window->Lock();
		// The text is copied while the lock is held, because the pointer belongs to the control
		// and may not outlive its next change.
		std::string text = control->Text();
		window->Unlock();
		return text;
	}
};

}  // namespace

TEST(TextControl, ByteLimitKeepsWholeCharacters)
{
	struct Case {
		const char* typed;
		const char* kept;
	};
	// 7 two-byte characters are 14 bytes: only 6 fit in 12.
	const Case cases[] = {
		{"\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9",
			"\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9"},
		{"abcdefghijklm", "abcdefghijkl"},
		{"abcdefghijk\xc3\xa9", "abcdefghijk"},
		{"\xe2\x80\xa6\xe2\x80\xa6\xe2\x80\xa6\xe2\x80\xa6\xe2\x80\xa6", "\xe2\x80\xa6\xe2\x80\xa6\xe2\x80\xa6\xe2\x80\xa6"},
	};
	FieldsFixture f;
	for (const Case& c : cases) {
		f.window->Lock();
		f.first->SetText("");
		f.window->Unlock();
		f.Focus(f.first);
		TypeText(c.typed);
		ASSERT_TRUE(WaitForIdle());
		EXPECT_EQ(f.TextOf(f.first), c.kept) << c.typed;
		// Checks the table itself: no expected text may be longer than the limit.
		EXPECT_LE(std::strlen(c.kept), 12u);
	}
}

TEST(TextControl, SetTextIsNotCutByTheLimit)
{
	FieldsFixture f;
	const char* longName = "a-file-name-of-thirty-bytes.png";
	f.window->Lock();
	f.first->SetText(longName);
	f.window->Unlock();
	EXPECT_EQ(f.TextOf(f.first), longName);

	// But typing into it adds nothing: it is already past the limit.
	f.Focus(f.first);
	// Focusing selected the whole text. End drops that selection, so the typing would append and
	// not replace.
	PressKey(B_END);
	TypeText("zz");
	ASSERT_TRUE(WaitForIdle());
	EXPECT_EQ(f.TextOf(f.first), longName);
}

TEST(TextControl, MakeFocusSelectsAllSoTypingReplaces)
{
	FieldsFixture f;
	f.window->Lock();
	f.first->SetText("picture.png");
	f.window->Unlock();
	f.Focus(f.first);
	TypeText("new");
	ASSERT_TRUE(WaitForIdle());
	EXPECT_EQ(f.TextOf(f.first), "new");
	EXPECT_EQ(f.TextOf(f.second), "0");
}

TEST(TextControl, TabAndShiftTabMoveBetweenFields)
{
	FieldsFixture f;
	f.window->Lock();
	// Both fields start empty, which matches the two expected strings below.
	f.second->SetText("");
	f.window->Unlock();
	f.Focus(f.first);
	// Each field is one stop: Tab and Shift+Tab alternate between the two.
	struct Step {
		uint32 modifiers;
		const char* typed;
		bool intoFirst;
	};
	// From the first field, Tab leads to the second and then wraps round to the first; Shift+Tab
	// wraps the same way backwards. The fields end as "d" and "c".
	const Step steps[] = {
		{0, "a", false}, {0, "b", true}, {B_SHIFT_KEY, "c", false}, {B_SHIFT_KEY, "d", true},
	};
	std::string first;
	std::string second;
	for (const Step& step : steps) {
		PressKey(B_TAB, step.modifiers);
		TypeText(step.typed);
		ASSERT_TRUE(WaitForIdle());
		// Arriving selects the field's text, so typing replaces it.
		(step.intoFirst ? first : second) = step.typed;
		EXPECT_EQ(f.TextOf(f.first), first) << step.typed;
		EXPECT_EQ(f.TextOf(f.second), second) << step.typed;
	}
}

TEST(TextControl, ClickingTheFieldFocusesIt)
{
	FieldsFixture f;
	f.Focus(f.first);
	ClickView(f.second->TextView());
	ASSERT_TRUE(WaitForIdle());
	// Puts the caret behind the "0", wherever the click had set it, so the result is "07".
	PressKey(B_END);
	TypeText("7");
	ASSERT_TRUE(WaitForIdle());
	EXPECT_EQ(f.TextOf(f.second), "07");
}

TEST(TextControl, EnterInvokesTheControlAndPressesTheDefaultButton)
{
	FieldsFixture f;
	auto* button = new BButton(BRect(200, 90, 280, 114), "ok", "OK", new BMessage(kDefault));
	f.window->Lock();
	button->SetTarget(f.log->Messenger());
	f.window->AddChild(button);
	button->MakeDefault(true);
	f.first->SetMessage(new BMessage(kInvoked));
	f.first->SetTarget(f.log->Messenger());
	f.window->Unlock();

	f.Focus(f.first);
	TypeText("abc");
	PressKey(B_ENTER);
	ASSERT_TRUE(WaitForIdle());
	EXPECT_EQ(f.TextOf(f.first), "abc");
	// One Enter does both: the field sends its own message, and the default button is pressed as
	// well.
	EXPECT_EQ(f.log->Count(kInvoked), 1);
	EXPECT_EQ(f.log->Count(kDefault), 1);
}

TEST(TextControl, ModificationMessageFollowsEveryChange)
{
	FieldsFixture f;
	f.window->Lock();
	f.first->SetModificationMessage(new BMessage(kModified));
	f.first->SetTarget(f.log->Messenger());
	f.window->Unlock();
	f.Focus(f.first);
	TypeText("ab");
	PressKey(B_BACKSPACE);
	ASSERT_TRUE(WaitForIdle());
	EXPECT_EQ(f.TextOf(f.first), "a");
	// Two characters and one Backspace are three changes, and deleting counts like typing.
	EXPECT_EQ(f.log->Count(kModified), 3);
}

TEST(TextControl, PreferredSizeHoldsTheLabelAndOneLine)
{
	// The control is never added to a window; its size comes from the font and the texts alone,
	// not from the small frame given here.
	BTextControl control(BRect(0, 0, 10, 10), "name", "Res.Name", "picture.png", nullptr);
	float width = 0;
	float height = 0;
	control.GetPreferredSize(&width, &height);
	const float label = be_plain_font->StringWidth("Res.Name");
	// The divider is where the label's share ends: past the label's width, with a gap of less than
	// 16.
	EXPECT_GT(control.Divider(), label);
	EXPECT_LT(control.Divider(), label + 16);
	EXPECT_GE(width, control.Divider() + be_plain_font->StringWidth("picture.png") + 8);
	EXPECT_LT(width, 400);
	EXPECT_GE(height, 18);
	EXPECT_LE(height, 26);

	control.ResizeToPreferred();
	EXPECT_FLOAT_EQ(control.Bounds().Width(), width);
	EXPECT_FLOAT_EQ(control.Bounds().Height(), height);
	// The field lies right of the divider, inside the control.
	const BRect field = control.TextView()->Frame();
	EXPECT_GE(field.left, control.Divider());
	EXPECT_LE(field.right, control.Bounds().right);
	EXPECT_LE(field.bottom, control.Bounds().bottom);

	// A long text widens the preference, but only so far.
	control.SetText(std::string(255, 'w').c_str());
	float longWidth = 0;
	control.GetPreferredSize(&longWidth, nullptr);
	EXPECT_GT(longWidth, width);
	EXPECT_LT(longWidth, 800);
}
