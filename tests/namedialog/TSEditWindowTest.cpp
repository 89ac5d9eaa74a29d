// The naming dialog on its own: its layout, its fields and its one request.
#include <namedialog/TSEditWindow.h>

#include "HeadlessApp.h"

#include <app/Message.h>
#include <codes/Codes.h>
#include <interface/Button.h>
#include <interface/InterfaceDefs.h>
#include <interface/TextControl.h>
#include <interface/TextView.h>

#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

// Keeps every add request that reaches the application.
class RecordingApp : public BApplication {
public:
	RecordingApp() : BApplication(HEADLESS_APP_SIGNATURE) {}
	// Runs in the application's thread while the tests read from theirs, so the list is touched
	// only under fLock. Other messages go on to BApplication, which handles its own.
	void MessageReceived(BMessage* message) override
	{
		if (message->what != kMsgAddBitmap) {
			BApplication::MessageReceived(message);
			return;
		}
		std::lock_guard<std::mutex> lock(fLock);
		// Stores a copy, because the looper deletes the message it dispatched once this method
		// returns.
		fRequests.push_back(*message);
	}
	std::vector<BMessage> Requests()
	{
		std::lock_guard<std::mutex> lock(fLock);
		return fRequests;
	}

private:
	std::mutex fLock;
	std::vector<BMessage> fRequests;
};

// A snapshot taken under the dialog's lock, so that a test can compare values after the lock is
// released.
struct Layout {
	BRect bounds;
	BRect screenFrame;
	BRect name;
	BRect id;
	BRect button;
	float nameWidth;
	float nameHeight;
	float buttonWidth;
	float buttonHeight;
	std::string nameText;
	std::string idText;
	int32 nameLimit;
	int32 idLimit;
};

class TSEditWindowTest : public ::testing::Test {
protected:
	// Passes an empty frame, so the size and place the tests find are the dialog's own choice.
	// Waiting for idle lets it finish opening before it is read.
	TSEditWindow* Open(const char* name)
	{
		fDialog = new TSEditWindow(name, BRect(0, 0, 0, 0), "", B_MODAL_WINDOW_LOOK,
			B_MODAL_APP_WINDOW_FEEL, B_NOT_RESIZABLE | B_NOT_ZOOMABLE);
		platform::test::WaitForIdle();
		return fDialog;
	}

	// The caller must hold the dialog's lock. Gives null when there is no such view or it is not a
	// text control.
	BTextControl* Control(const char* name)
	{
		return dynamic_cast<BTextControl*>(fDialog->FindView(name));
	}

	// Finds the button by its type, walking the view tree with an explicit stack; the caller must
	// hold the dialog's lock.
	BButton* Button()
	{
		std::vector<BView*> stack{fDialog->RootView()};
		while (!stack.empty()) {
			BView* view = stack.back();
			stack.pop_back();
			if (auto* button = dynamic_cast<BButton*>(view))
				return button;
			for (int32 i = 0; i < view->CountChildren(); i++)
				stack.push_back(view->ChildAt(i));
		}
		return nullptr;
	}

	// Uses EXPECT rather than ASSERT, since a fatal assertion cannot stand in a function that
	// returns a value. If a view is missing, the layout comes back zeroed.
	Layout Read()
	{
		Layout layout{};
		EXPECT_TRUE(fDialog->Lock());
		BTextControl* name = Control("EName");
		BTextControl* id = Control("EID");
		BButton* button = Button();
		EXPECT_TRUE(name && id && button);
		if (name && id && button) {
			layout.bounds = fDialog->Bounds();
			layout.screenFrame = fDialog->Frame();
			layout.name = name->Frame();
			layout.id = id->Frame();
			layout.button = button->Frame();
			name->GetPreferredSize(&layout.nameWidth, &layout.nameHeight);
			button->GetPreferredSize(&layout.buttonWidth, &layout.buttonHeight);
			layout.nameText = name->Text();
			layout.idText = id->Text();
			layout.nameLimit = name->TextView()->MaxBytes();
			layout.idLimit = id->TextView()->MaxBytes();
		}
		fDialog->Unlock();
		return layout;
	}

	// Works out the view's centre on the screen under the lock, then releases it before clicking,
	// so that the window's thread can take the lock to handle the click.
	void Click(BView* view)
	{
		BPoint where;
		ASSERT_TRUE(fDialog->Lock());
		BRect frame = view->ConvertToScreen(view->Bounds());
		where = BPoint((frame.left + frame.right) / 2, (frame.top + frame.bottom) / 2);
		fDialog->Unlock();
		platform::test::Click(where);
		platform::test::WaitForIdle();
	}

	void PressOK()
	{
		ASSERT_TRUE(fDialog->Lock());
		BButton* button = Button();
		fDialog->Unlock();
		Click(button);
	}

	// Polls for up to 300 x 10 ms, about three seconds, and on a timeout returns what has come so
	// far, so callers must check the size. The last wait lets a surplus request show up too.
	std::vector<BMessage> WaitForRequests(size_t count)
	{
		for (int i = 0; i < 300 && fApp->Requests().size() < count; i++)
			std::this_thread::sleep_for(std::chrono::milliseconds(10));
		platform::test::WaitForIdle();
		return fApp->Requests();
	}

	// Searches the list of windows instead of using fDialog, which may dangle once the dialog has
	// quit. Gives up after about three seconds.
	static bool DialogGone()
	{
		for (int i = 0; i < 300; i++) {
			bool found = false;
			for (const platform::test::WindowInfo& info : platform::test::Windows())
				found = found || dynamic_cast<TSEditWindow*>(info.window) != nullptr;
			if (!found)
				return true;
			std::this_thread::sleep_for(std::chrono::milliseconds(10));
		}
		return false;
	}

	HeadlessApp<RecordingApp> fApp;
	TSEditWindow* fDialog = nullptr;
};

}  // namespace

TEST_F(TSEditWindowTest, LaysOutThreeRowsAtOneHundredOneHundred)
{
	Open("basn2c08.png");
	Layout l = Read();
	float width = l.nameWidth < 250 ? 250 : l.nameWidth;
	// Three rows with four gaps of 5: a field height of 20 and a button height of 25 give 5 + 20 +
	// 5 + 20 + 5 + 25 + 5 = 85.
	float height = 5 + l.nameHeight + 5 + l.nameHeight + 5 + l.buttonHeight + 5;

	EXPECT_EQ(l.screenFrame.LeftTop(), BPoint(100, 100));
	EXPECT_EQ(l.bounds, BRect(0, 0, width + 10, height));
	EXPECT_EQ(l.name.LeftTop(), BPoint(5, 5));
	// With a field height of 20 and a width of 250 this is BRect(5, 30, 255, 50).
	EXPECT_EQ(l.id, BRect(5, 5 + l.nameHeight + 5, 5 + width, 5 + l.nameHeight + 5 + l.nameHeight));
	EXPECT_EQ(l.button.right, l.bounds.right - 5);
	EXPECT_EQ(l.button.bottom, l.bounds.bottom - 5);
	EXPECT_EQ(l.button.Width(), l.buttonWidth);
	EXPECT_EQ(l.button.Height(), l.buttonHeight);
	// The rows do not overlap.
	EXPECT_LT(l.name.bottom, l.id.top);
	EXPECT_LT(l.id.bottom, l.button.top);
}

TEST_F(TSEditWindowTest, ProposesTheNameAndIdZero)
{
	Open("basn2c08.png");
	Layout l = Read();
	EXPECT_EQ(l.nameText, "basn2c08.png");
	EXPECT_EQ(l.idText, "0");
	EXPECT_EQ(l.nameLimit, 16);
	EXPECT_EQ(l.idLimit, 12);
	ASSERT_TRUE(fDialog->Lock());
	EXPECT_EQ(fDialog->Look(), B_MODAL_WINDOW_LOOK);
	EXPECT_EQ(fDialog->Feel(), B_MODAL_APP_WINDOW_FEEL);
	EXPECT_TRUE(fDialog->Flags() & B_NOT_RESIZABLE);
	EXPECT_TRUE(fDialog->Flags() & B_NOT_ZOOMABLE);
	fDialog->Unlock();
}

TEST_F(TSEditWindowTest, ALongProposedNameStaysWhole)
{
	// 64 characters, four times the name field's limit of 16: the limit holds back typing, not the
	// text the dialog opens with.
	std::string name(60, 'n');
	name += ".png";
	Open(name.c_str());
	EXPECT_EQ(Read().nameText, name);
	PressOK();
	std::vector<BMessage> requests = WaitForRequests(1);
	ASSERT_EQ(requests.size(), 1u);
	EXPECT_STREQ(requests[0].FindString("ResName"), name.c_str());
}

TEST_F(TSEditWindowTest, TypingStopsAtTheFieldsLimits)
{
	Open("");
	ASSERT_TRUE(fDialog->Lock());
	BView* nameField = Control("EName")->TextView();
	BView* idField = Control("EID")->TextView();
	fDialog->Unlock();

	Click(nameField);
	platform::test::TypeText("abcdefghijklmnopqrstuvwxyz");
	Click(idField);
	// The field opens with "0". Left in place, it would take one of the 12 bytes and the result
	// would be "012345678901".
	platform::test::PressKey(B_END);
	platform::test::PressKey(B_BACKSPACE);
	platform::test::TypeText("12345678901234567890");
	platform::test::WaitForIdle();
	Layout l = Read();
	EXPECT_EQ(l.nameText, "abcdefghijklmnop");
	EXPECT_EQ(l.idText, "123456789012");
}

struct IdCase {
	const char* typed;
	int32 expected;
};

class TSEditWindowIdTest : public TSEditWindowTest,
	public ::testing::WithParamInterface<IdCase> {};

TEST_P(TSEditWindowIdTest, OKSendsOneRequestWithTheNameAndTheId)
{
	Open("icon.png");
	ASSERT_TRUE(fDialog->Lock());
	BView* idField = Control("EID")->TextView();
	fDialog->Unlock();
	Click(idField);
	platform::test::PressKey(B_END);
	platform::test::PressKey(B_BACKSPACE);
	platform::test::TypeText(GetParam().typed);
	PressOK();

	std::vector<BMessage> requests = WaitForRequests(1);
	ASSERT_EQ(requests.size(), 1u);
	EXPECT_STREQ(requests[0].FindString("ResName"), "icon.png");
	EXPECT_EQ(requests[0].FindInt32("IDNum"), GetParam().expected);
	// The literal above fixes the value itself; this line ties the dialog to the shared conversion
	// as well.
	EXPECT_EQ(requests[0].FindInt32("IDNum"), AlphaToLong(GetParam().typed));
	EXPECT_TRUE(DialogGone());
	// Once every looper is idle a second request would have arrived.
	platform::test::WaitForIdle();
	EXPECT_EQ(fApp->Requests().size(), 1u);
}

// Decimal text is read as a number, other text as a four-character code filled with zero bytes on
// the right: "ab" is 0x61, 0x62, 0, 0.
INSTANTIATE_TEST_SUITE_P(Ids, TSEditWindowIdTest, ::testing::Values(
	IdCase{"128", 128}, IdCase{"-7", -7}, IdCase{"ICON", 'ICON'}, IdCase{"ab", static_cast<int32>(0x61620000)}),
	[](const ::testing::TestParamInfo<IdCase>& info) {
		std::string name;
		// Test names may hold only letters, digits and underscores, so "-7" becomes "_7".
		for (const char* c = info.param.typed; *c; c++)
			name += isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
		return name;
	});

TEST_F(TSEditWindowTest, AnEmptiedNameIsSentEmpty)
{
	Open("x.png");
	ASSERT_TRUE(fDialog->Lock());
	BView* nameField = Control("EName")->TextView();
	fDialog->Unlock();
	Click(nameField);
	platform::test::PressKey(B_END);
	// One backspace for each of the five characters of "x.png".
	for (int i = 0; i < 5; i++)
		platform::test::PressKey(B_BACKSPACE);
	PressOK();
	std::vector<BMessage> requests = WaitForRequests(1);
	ASSERT_EQ(requests.size(), 1u);
	// A missing string would be null and fail here, so the field must be present and empty.
	EXPECT_STREQ(requests[0].FindString("ResName"), "");
	EXPECT_EQ(requests[0].FindInt32("IDNum"), 0);
}
