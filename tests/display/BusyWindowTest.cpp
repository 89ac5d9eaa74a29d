// A window whose thread is stuck in a long piece of work still looks alive:
// the display server keeps its last picture through resizes and moves, keeps
// the input for it in order, and shows the busy pointer over it.
#include <gtest/gtest.h>

#include <app/AppDefs.h>
#include <testing/TestDisplay.h>
#include <interface/Bitmap.h>
#include <interface/InterfaceDefs.h>
#include <interface/Menu.h>
#include <interface/MenuBar.h>
#include <interface/MenuItem.h>
#include <interface/View.h>
#include <interface/Window.h>

#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "HeadlessApp.h"

using namespace platform::test;

namespace {

constexpr uint32 kMsgBlock = 'blck';
constexpr rgb_color kViewColor = {40, 120, 200, 255};

// Writes down the presses and keys it is given, in order.
class RecordingView : public BView {
public:
	explicit RecordingView(BRect frame)
		: BView(frame, "recorder", B_FOLLOW_ALL_SIDES, B_WILL_DRAW | B_NAVIGABLE)
	{
		SetViewColor(kViewColor);
	}
	void MouseDown(BPoint) override { Add("down"); }
	void KeyDown(const char* bytes, int32 numBytes) override
	{
		Add("key " + std::string(bytes, static_cast<size_t>(numBytes)));
	}
	std::vector<std::string> Events() const
	{
		std::lock_guard<std::mutex> lock(fMutex);
		return fEvents;
	}

private:
	void Add(const std::string& event)
	{
		std::lock_guard<std::mutex> lock(fMutex);
		fEvents.push_back(event);
	}
	mutable std::mutex fMutex;
	std::vector<std::string> fEvents;
};

// Its thread stays in the handler of kMsgBlock until the test lets it go,
// as it would in a long import.
class BusyWindow : public BWindow {
public:
	BusyWindow()
		: BWindow(BRect(100, 100, 399, 299), "Busy", B_TITLED_WINDOW_LOOK, B_NORMAL_WINDOW_FEEL, 0)
	{
		auto* bar = new BMenuBar(BRect(0, 0, 299, 19), "bar");
		auto* menu = new BMenu("File");
		menu->AddItem(new BMenuItem("Nothing", new BMessage('noop')));
		bar->AddItem(menu);
		AddChild(bar);
		fRecorder = new RecordingView(BRect(0, 20, 299, 199));
		AddChild(fRecorder);
		fRecorder->MakeFocus(true);
	}

	void MessageReceived(BMessage* message) override
	{
		if (message->what != kMsgBlock) {
			BWindow::MessageReceived(message);
			return;
		}
		std::unique_lock<std::mutex> lock(fMutex);
		fBlocked = true;
		fCond.notify_all();
		fCond.wait(lock, [this] { return fReleased; });
	}

	bool WaitUntilBlocked()
	{
		std::unique_lock<std::mutex> lock(fMutex);
		return fCond.wait_for(lock, std::chrono::seconds(5), [this] { return fBlocked; });
	}
	void Release()
	{
		std::lock_guard<std::mutex> lock(fMutex);
		fReleased = true;
		fCond.notify_all();
	}

	RecordingView* fRecorder = nullptr;

private:
	std::mutex fMutex;
	std::condition_variable fCond;
	bool fBlocked = false;
	bool fReleased = false;
};

// Lets the window's thread go however the test ends, so the application
// can quit.
struct ReleaseAtEnd {
	BusyWindow* window;
	~ReleaseAtEnd() { window->Release(); }
};

uint32 PixelAt(const BBitmap& bitmap, int32 x, int32 y)
{
	const auto* bits = static_cast<const uint8*>(bitmap.Bits());
	return reinterpret_cast<const uint32*>(bits + size_t(y) * bitmap.BytesPerRow())[x];
}

uint32 Opaque(rgb_color color)
{
	return 0xff000000u | (uint32(color.red) << 16) | (uint32(color.green) << 8) | color.blue;
}

template <class Condition>
bool WaitUntil(Condition condition, bigtime_t timeout = 5000000)
{
	const bigtime_t deadline = system_time() + timeout;
	while (!condition()) {
		if (system_time() >= deadline)
			return false;
		snooze(2000);
	}
	return true;
}

}  // namespace

TEST(BusyWindow, KeepsItsPictureAndItsInputAndShowsTheBusyPointer)
{
	HeadlessApp<> app(HEADLESS_APP_SIGNATURE);
	auto* other = new BWindow(BRect(600, 100, 799, 299), "Other", B_TITLED_WINDOW_LOOK,
		B_NORMAL_WINDOW_FEEL, 0);
	other->Show();
	auto* window = new BusyWindow;
	window->Show();
	WindowInfo info;
	WindowInfo otherInfo;
	ASSERT_TRUE(FindWindow("Busy", &info));
	ASSERT_TRUE(FindWindow("Other", &otherInfo));
	ASSERT_TRUE(WaitForIdle());
	ASSERT_EQ(KeyboardWindow(), info.id);
	std::unique_ptr<BBitmap> before(ReadPixels(info.id));
	ASSERT_NE(before, nullptr);
	ASSERT_EQ(before->Bounds(), BRect(0, 0, 299, 199));

	ReleaseAtEnd release{window};
	window->PostMessage(kMsgBlock);
	ASSERT_TRUE(window->WaitUntilBlocked());

	// Input and a resize from the desktop while the thread is stuck.
	const BPoint inView = info.frame.LeftTop() + BPoint(40, 100);
	Click(inView);
	TypeText("ab");
	PressFunctionKey(10);
	ResizeFromDesktop(info.id, 399, 259);
	ASSERT_TRUE(WaitForDisplayServer());
	EXPECT_TRUE(window->fRecorder->Events().empty());

	// The old picture at the new size, the new area in the view's colour.
	std::unique_ptr<BBitmap> during(ReadPixels(info.id));
	ASSERT_NE(during, nullptr);
	ASSERT_EQ(during->Bounds(), BRect(0, 0, 399, 259));
	for (int32 y = 0; y < 200; y++) {
		ASSERT_EQ(memcmp(static_cast<const uint8*>(during->Bits()) + size_t(y) * during->BytesPerRow(),
					  static_cast<const uint8*>(before->Bits()) + size_t(y) * before->BytesPerRow(),
					  300 * 4),
			0) << "row " << y << " of the old picture changed";
	}
	for (BPoint p : {BPoint(350, 50), BPoint(50, 230), BPoint(399, 259)})
		EXPECT_EQ(PixelAt(*during, int32(p.x), int32(p.y)), Opaque(kViewColor)) << p.x << "," << p.y;

	// Moved by the desktop: the picture stays.
	MoveFromDesktop(info.id, BPoint(150, 130));
	ASSERT_TRUE(WaitForDisplayServer());
	std::unique_ptr<BBitmap> moved(ReadPixels(info.id));
	ASSERT_NE(moved, nullptr);
	ASSERT_EQ(moved->BitsLength(), during->BitsLength());
	EXPECT_EQ(memcmp(moved->Bits(), during->Bits(), static_cast<size_t>(during->BitsLength())), 0);

	// The busy pointer over the stuck window, the usual one over another.
	const BPoint overBusy(200, 300);
	MoveMouse(overBusy);
	EXPECT_TRUE(WaitUntil([] { return PointerShowsBusy(); }));
	MoveMouse(otherInfo.frame.LeftTop() + BPoint(20, 20));
	EXPECT_TRUE(WaitUntil([] { return !PointerShowsBusy(); }));
	MoveMouse(overBusy);
	EXPECT_TRUE(WaitUntil([] { return PointerShowsBusy(); }));

	// Back from its work, the window gets everything, in order.
	window->Release();
	ASSERT_TRUE(WaitForIdle());
	EXPECT_EQ(window->fRecorder->Events(), (std::vector<std::string>{"down", "key a", "key b"}));
	WindowInfo popup;
	EXPECT_TRUE(FindPopup(&popup)) << "F10 pressed while the window was busy was lost";
	EXPECT_TRUE(WaitUntil([] { return !PointerShowsBusy(); }));
	ASSERT_TRUE(window->Lock());
	EXPECT_EQ(window->Bounds(), BRect(0, 0, 399, 259));
	window->Unlock();
	PressKey(B_ESCAPE);
	ASSERT_TRUE(WaitForIdle());
}
