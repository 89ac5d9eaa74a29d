// Windows on the headless display: placement, drawing, resizing, focus.
#include <gtest/gtest.h>

#include <app/Application.h>
#include <testing/TestDisplay.h>
#include <interface/Bitmap.h>
#include <interface/View.h>
#include <interface/Window.h>

#include <atomic>
#include <cstring>
#include <memory>

#include "HeadlessApp.h"

using namespace platform::test;

namespace {

// Shows windows on the headless display and checks their frames, pixels, resizing and pulses. Each
// test makes its application before its window; those that look at pixels find the window by
// title, wait until it is idle and read it into a bitmap. PixelAt samples that bitmap with alpha
// set to 255, so only the colours count. The view and window classes record the calls they get:
// results read without the window's lock are atomic, the others are plain and read under it.
rgb_color PixelAt(const BBitmap* bitmap, int32 x, int32 y)
{
	const uint8* p = static_cast<const uint8*>(bitmap->Bits()) + y * bitmap->BytesPerRow() + x * 4;
	return make_color(p[2], p[1], p[0], 255);
}

// A view that fills itself with its view colour and draws a rect of its high colour.
class SquareView : public BView {
public:
	SquareView(BRect frame, const char* name, rgb_color color, uint32 mode = B_FOLLOW_NONE)
		: BView(frame, name, mode, B_WILL_DRAW)
	{
		// The view colour is painted before Draw is called, so a solid square needs no Draw of its
		// own.
		SetViewColor(color);
	}
};

class RecordingView : public BView {
public:
	// B_FRAME_EVENTS is what makes the view receive FrameResized; without it the fields would stay
	// at -1.
	RecordingView(BRect frame, uint32 mode) : BView(frame, "rec", mode, B_FRAME_EVENTS) {}
	void FrameResized(float width, float height) override
	{
		fWidth = width;
		fHeight = height;
	}
	float fWidth = -1;
	float fHeight = -1;
};

class ResizeWindow : public BWindow {
public:
	ResizeWindow() : BWindow(BRect(50, 60, 349, 259), "Resize", B_TITLED_WINDOW, 0) {}
	void FrameResized(float width, float height) override
	{
		fWidth = width;
		fHeight = height;
		// Counted so that the test can tell one resize from several reports of the same one.
		fCalls++;
	}
	std::atomic<float> fWidth{-1};
	std::atomic<float> fHeight{-1};
	std::atomic<int> fCalls{0};
};

}  // namespace

TEST(Window, ShowsAtItsFrameWithItsTitle)
{
	HeadlessApp<> app(HEADLESS_APP_SIGNATURE);
	auto* window = new BWindow(BRect(100, 120, 399, 319), "Hello", B_TITLED_WINDOW, 0);
	EXPECT_TRUE(window->IsHidden());
	window->Show();
	WindowInfo info;
	ASSERT_TRUE(FindWindow("Hello", &info));
	// Edges are inclusive: 100 to 399 is 300 pixels wide, which is why the bitmap's bounds below
	// end at 299.
	EXPECT_EQ(info.frame, BRect(100, 120, 399, 319));
	EXPECT_EQ(info.window, window);
	EXPECT_FALSE(info.popup);
	ASSERT_TRUE(WaitForIdle());
	std::unique_ptr<BBitmap> pixels(ReadPixels(info.id));
	ASSERT_NE(pixels, nullptr);
	EXPECT_EQ(pixels->Bounds(), BRect(0, 0, 299, 199));
	// The bare window shows the panel grey.
	EXPECT_EQ(PixelAt(pixels.get(), 150, 100), make_color(216, 216, 216));
}

TEST(Window, LaterSiblingDrawsOverEarlierAndViewColourFills)
{
	HeadlessApp<> app(HEADLESS_APP_SIGNATURE);
	auto* window = new BWindow(BRect(10, 10, 209, 109), "Views", B_TITLED_WINDOW, 0);
	window->AddChild(new SquareView(BRect(10, 10, 59, 59), "red", make_color(255, 0, 0)));
	window->AddChild(new SquareView(BRect(40, 40, 89, 89), "blue", make_color(0, 0, 255)));
	auto* hidden = new SquareView(BRect(100, 10, 150, 50), "hidden", make_color(0, 255, 0));
	window->AddChild(hidden);
	// Hidden before the window is shown, so its green must not appear at all.
	hidden->Hide();
	window->Show();
	WindowInfo info;
	ASSERT_TRUE(FindWindow("Views", &info));
	ASSERT_TRUE(WaitForIdle());
	std::unique_ptr<BBitmap> pixels(ReadPixels(info.id));
	ASSERT_NE(pixels, nullptr);
	EXPECT_EQ(PixelAt(pixels.get(), 10, 10), make_color(255, 0, 0));
	// The last red pixel before blue begins at 40; the two squares share 40 to 59.
	EXPECT_EQ(PixelAt(pixels.get(), 39, 39), make_color(255, 0, 0));
	EXPECT_EQ(PixelAt(pixels.get(), 45, 45), make_color(0, 0, 255));   // overlap: the later one
	EXPECT_EQ(PixelAt(pixels.get(), 89, 89), make_color(0, 0, 255));
	EXPECT_EQ(PixelAt(pixels.get(), 90, 90), make_color(216, 216, 216));
	EXPECT_EQ(PixelAt(pixels.get(), 120, 30), make_color(216, 216, 216));   // hidden
}

TEST(Window, ResizeMovesAndSizesChildrenByTheirModes)
{
	HeadlessApp<> app(HEADLESS_APP_SIGNATURE);
	auto* window = new ResizeWindow();
	// Each view starts as 10,10 to 59,59. Following right and bottom moves it by the whole growth,
	// 10 + 100 = 110 and 10 + 50 = 60; centring moves it by half, to 60 and 35; following both
	// sides keeps the near edge and moves the far one, 59 + 100 = 159.
	struct Case {
		uint32 mode;
		BRect after;
	};
	// The window grows by 100 x 50 from 300 x 200.
	const Case cases[] = {
		{B_FOLLOW_NONE, BRect(10, 10, 59, 59)},
		{B_FOLLOW_LEFT | B_FOLLOW_TOP, BRect(10, 10, 59, 59)},
		{B_FOLLOW_RIGHT | B_FOLLOW_BOTTOM, BRect(110, 60, 159, 109)},
		{B_FOLLOW_ALL_SIDES, BRect(10, 10, 159, 109)},
		{B_FOLLOW_LEFT_RIGHT | B_FOLLOW_TOP, BRect(10, 10, 159, 59)},
		{B_FOLLOW_H_CENTER | B_FOLLOW_V_CENTER, BRect(60, 35, 109, 84)},
		{B_FOLLOW_LEFT | B_FOLLOW_TOP_BOTTOM, BRect(10, 10, 59, 109)},
	};
	// Kept in the order of cases, so views[i] answers to cases[i]; views[3] is the one that
	// follows all sides.
	std::vector<RecordingView*> views;
	for (const Case& c : cases) {
		views.push_back(new RecordingView(BRect(10, 10, 59, 59), c.mode));
		window->AddChild(views.back());
	}
	window->Show();
	ASSERT_TRUE(WaitForIdle());
	ASSERT_TRUE(window->Lock());
	// Takes right and bottom, not pixel counts: 399 means 400 pixels, 100 more than before.
	window->ResizeTo(399, 249);
	window->Unlock();
	ASSERT_TRUE(WaitForIdle());
	ASSERT_TRUE(window->Lock());
	for (size_t i = 0; i < views.size(); i++)
		EXPECT_EQ(views[i]->Frame(), cases[i].after) << "case " << i;
	// The size passed on is right minus left, 159 - 10 = 149, and likewise 109 - 10 = 99 for the
	// height.
	EXPECT_EQ(views[3]->fWidth, 149);   // a view that grew heard of it
	EXPECT_EQ(views[3]->fHeight, 99);
	EXPECT_EQ(window->Bounds(), BRect(0, 0, 399, 249));
	window->Unlock();
	EXPECT_EQ(window->fCalls.load(), 1);
	EXPECT_EQ(window->fWidth.load(), 399);
	EXPECT_EQ(window->fHeight.load(), 249);
	WindowInfo info;
	ASSERT_TRUE(FindWindow("Resize", &info));
	// Only the far corner moves: 50 + 399 = 449 and 60 + 249 = 309.
	EXPECT_EQ(info.frame, BRect(50, 60, 449, 309));
}

namespace {

class PulseView : public BView {
public:
	explicit PulseView(uint32 flags) : BView(BRect(0, 0, 9, 9), "pulse", B_FOLLOW_NONE, flags) {}
	void Pulse() override { fPulses++; }
	std::atomic<int> fPulses{0};
};

class AlphaView : public BView {
public:
	AlphaView(BRect frame, const BBitmap* bitmap)
		: BView(frame, "alpha", B_FOLLOW_NONE, B_WILL_DRAW), fBitmap(bitmap)
	{
		// Leaves the window's grey in place under the bitmap, so there is something to blend with.
		SetViewColor(B_TRANSPARENT_COLOR);
	}
	void Draw(BRect) override
	{
		// The alpha bytes count only in this mode, so it has to be set before the bitmap is drawn.
		SetDrawingMode(B_OP_ALPHA);
		DrawBitmap(fBitmap, BPoint(0, 0));
	}

private:
	// Borrowed, not copied: the bitmap must stay alive for as long as Draw can be called.
	const BBitmap* fBitmap;
};

}  // namespace

TEST(Window, PulsesReachOnlyViewsThatAskForThem)
{
	HeadlessApp<> app(HEADLESS_APP_SIGNATURE);
	auto* window = new BWindow(BRect(10, 10, 109, 109), "Pulse", B_TITLED_WINDOW, 0);
	auto* wants = new PulseView(B_PULSE_NEEDED);
	auto* ignores = new PulseView(0);
	window->AddChild(wants);
	window->AddChild(ignores);
	// In microseconds, so a pulse is due every 10 ms.
	window->SetPulseRate(10000);
	window->Show();
	bigtime_t deadline = system_time() + 3000000;
	// Polls for up to three seconds and stops at the third pulse, so a slow machine gets time and
	// a fast one does not wait.
	while (wants->fPulses.load() < 3 && system_time() < deadline)
		snooze(5000);
	EXPECT_GE(wants->fPulses.load(), 3);
	// Both views sit in the same window, so by the third pulse of the one the other would have had
	// some too.
	EXPECT_EQ(ignores->fPulses.load(), 0);
}

TEST(Window, BitmapsWithAlphaBlendOverTheViewBelow)
{
	HeadlessApp<> app(HEADLESS_APP_SIGNATURE);
	BBitmap bitmap(BRect(0, 0, 3, 0), B_RGBA32);
	// Bytes go blue, green, red, alpha. The four pixels make one row and land at window x 20 to
	// 23, y 20.
	const uint8 pixels[] = {
		0, 0, 255, 255,     // opaque red
		0, 0, 255, 0,       // fully transparent
		255, 0, 0, 128,     // half blue
		0, 255, 0, 255,     // opaque green
	};
	memcpy(bitmap.Bits(), pixels, sizeof(pixels));
	auto* window = new BWindow(BRect(10, 10, 109, 109), "Alpha", B_TITLED_WINDOW, 0);
	window->AddChild(new AlphaView(BRect(20, 20, 23, 20), &bitmap));
	window->Show();
	WindowInfo info;
	ASSERT_TRUE(FindWindow("Alpha", &info));
	ASSERT_TRUE(WaitForIdle());
	std::unique_ptr<BBitmap> frame(ReadPixels(info.id));
	ASSERT_NE(frame, nullptr);
	EXPECT_EQ(PixelAt(frame.get(), 20, 20), make_color(255, 0, 0));
	EXPECT_EQ(PixelAt(frame.get(), 21, 20), make_color(216, 216, 216));
	rgb_color half = PixelAt(frame.get(), 22, 20);
	// Half blue over grey 216: the grey keeps 127/255 of itself, about 108, and blue gains 128 on
	// top, about 236. The tolerance of 2 leaves room for rounding.
	EXPECT_NEAR(half.red, 108, 2);
	EXPECT_NEAR(half.green, 108, 2);
	EXPECT_NEAR(half.blue, 236, 2);
	EXPECT_EQ(PixelAt(frame.get(), 23, 20), make_color(0, 255, 0));
}
