/*
 * Lets a test act as user and observer of the current DisplayServer. Input helpers build
 * InputEvents and queue them through Send, so they return before the program has necessarily
 * reacted; a test waits with WaitForIdle or one of the window waits before it checks results.
 * Window queries turn the server's list into WindowInfo copies, which do not follow later changes.
 * Pixel helpers copy frames out of the server and convert them to a bitmap or a PNG. Nothing is
 * cached here: the server is looked up again on each call.
 */
#include "TestDisplay.h"

#include <cmath>
#include <cstring>

#include <cairo.h>

#include "../app/Looper.h"
#include "../interface/Bitmap.h"
#include "../interface/InterfaceDefs.h"
#include "../interface/Menu.h"
#include "../interface/MenuItem.h"
#include "../display/DisplayServer.h"

using platform::detail::DisplayServer;
using platform::detail::Frame;
using platform::detail::InputEvent;
using platform::detail::ScreenWindowInfo;

namespace platform::test {

namespace {

// In microseconds, so the waiting loops look about every 2 ms.
constexpr bigtime_t kPollInterval = 2000;

DisplayServer* Server()
{
	return DisplayServer::Current();
}

// Without a server the event is silently dropped, so the input helpers need no check of their own.
void Send(const InputEvent& event)
{
	if (DisplayServer* server = Server())
		server->QueueInput(event);
}

InputEvent MouseEvent(InputEvent::Type type, BPoint screen, uint32 buttons, uint32 mods)
{
	InputEvent event;
	event.type = type;
	event.screen = screen;
	event.buttons = buttons;
	event.modifiers = mods;
	return event;
}

// Queues a full press. The same event is reused for the release, so both halves carry equal bytes,
// key and modifiers.
void SendKey(const std::string& bytes, int32 key, int32 rawChar, uint32 mods)
{
	InputEvent event;
	event.type = InputEvent::kKeyDown;
	event.bytes = bytes;
	event.key = key;
	event.rawChar = rawChar;
	event.modifiers = mods;
	Send(event);
	event.type = InputEvent::kKeyUp;
	Send(event);
}

// Length of the UTF-8 sequence that starts with this byte (1 for stray bytes).
size_t SequenceLength(unsigned char lead)
{
	// Tested from the highest limit down: 0xe2 fails the first test and gives 3. Continuation
	// bytes, 0x80 to 0xbf, fall through to 1, so the caller always advances.
	if (lead >= 0xf0)
		return 4;
	if (lead >= 0xe0)
		return 3;
	if (lead >= 0xc0)
		return 2;
	return 1;
}

WindowInfo Describe(const ScreenWindowInfo& screen)
{
	WindowInfo info;
	info.id = screen.id;
	info.title = screen.spec.title;
	info.frame = screen.spec.frame;
	info.look = screen.spec.look;
	info.feel = screen.spec.feel;
	info.flags = screen.spec.flags;
	info.visible = screen.visible;
	info.popup = screen.spec.popup;
	// Every screen window but a popup is made by a BWindow for itself. The
	// cast reads nothing, so it is safe while that window is still being
	// made or unmade in its own thread, where a dynamic_cast would read the
	// object's type as it is being written.
	if (!screen.spec.popup)
		info.window = static_cast<BWindow*>(screen.looper);
	return info;
}

// The whole screen as it shows now: the desktop, then each shown window's
// last frame, back-most first.
bool ComposeScreen(const DisplayServer& server, Frame* frame)
{
	const BRect screen = server.ScreenFrame();
	const float scale = server.Scale();
	// Width() is one less than the number of points, hence the + 1: a screen from 0 to 1279 at
	// scale 2 is 2560 pixels wide.
	frame->width = static_cast<int32>((screen.Width() + 1) * scale);
	frame->height = static_cast<int32>((screen.Height() + 1) * scale);
	rgb_color desktop = ui_color(B_DESKTOP_COLOR);
	uint32 background = 0xff000000u | (uint32(desktop.red) << 16) | (uint32(desktop.green) << 8)
		| desktop.blue;
	frame->pixels.assign(size_t(frame->width) * frame->height, background);
	// Later frames overwrite earlier ones without blending, so the back-to-front order decides
	// what stays visible.
	for (const platform::detail::ShownFrame& shown : server.ShownFrames()) {
		// Rounded as the drawing rounds an edge to the screen's pixels.
		int32 left = static_cast<int32>(std::floor(shown.frame.left * scale + 0.5f));
		int32 top = static_cast<int32>(std::floor(shown.frame.top * scale + 0.5f));
		const Frame& source = shown.pixels;
		for (int32 y = 0; y < source.height; y++) {
			int32 ty = top + y;
			// Windows may hang over the screen's edges; rows and columns outside are skipped to
			// keep the index within the pixels.
			if (ty < 0 || ty >= frame->height)
				continue;
			for (int32 x = 0; x < source.width; x++) {
				int32 tx = left + x;
				if (tx >= 0 && tx < frame->width)
					frame->pixels[size_t(ty) * frame->width + tx] = source.pixels[size_t(y) * source.width + x];
			}
		}
	}
	return true;
}

bool Matching(const char* title, WindowInfo* info)
{
	// The first match wins, so among windows with equal titles the one listed first is reported.
	// info is left untouched when nothing matches.
	for (const WindowInfo& window : Windows()) {
		if (!window.popup && window.visible && window.title == title) {
			if (info != nullptr)
				*info = window;
			return true;
		}
	}
	return false;
}

}  // namespace

void UseHeadlessDisplay(int width, int height, float scale)
{
	DisplayServer::SelectHeadless(width, height, scale);
}

std::vector<WindowInfo> Windows()
{
	std::vector<WindowInfo> list;
	if (DisplayServer* server = Server()) {
		for (const ScreenWindowInfo& screen : server->Windows())
			list.push_back(Describe(screen));
	}
	return list;
}

bool FindWindow(const char* title, WindowInfo* info, bigtime_t timeout)
{
	if (title == nullptr)
		return false;
	bigtime_t deadline = system_time() + timeout;
	// Looks at least once, even with a timeout of 0. The look after the loop catches a window that
	// appeared during the last sleep.
	do {
		if (Matching(title, info))
			return true;
		snooze(kPollInterval);
	} while (system_time() < deadline);
	return Matching(title, info);
}

bool WaitForWindowGone(const char* title, bigtime_t timeout)
{
	// No window can match a null title, so it counts as gone already.
	if (title == nullptr)
		return true;
	bigtime_t deadline = system_time() + timeout;
	do {
		if (!Matching(title, nullptr))
			return true;
		snooze(kPollInterval);
	} while (system_time() < deadline);
	return !Matching(title, nullptr);
}

bool FindPopup(WindowInfo* info)
{
	// Takes a single look without waiting; a menu that is still opening can be missed.
	for (const WindowInfo& window : Windows()) {
		if (window.popup && window.visible) {
			if (info != nullptr)
				*info = window;
			return true;
		}
	}
	return false;
}

BRect MenuItemScreenFrame(BMenuItem* item)
{
	BMenu* menu = item != nullptr ? item->Menu() : nullptr;
	BWindow* window = menu != nullptr ? menu->Window() : nullptr;
	// The window's lock keeps its menus from changing while the frame is converted. Each failure
	// returns a default BRect, whose IsValid() is false.
	if (window == nullptr || !window->Lock())
		return BRect();
	// Look again under the lock: the menu may have closed meanwhile.
	BRect frame;
	if (item->Menu() == menu && menu->Window() == window)
		frame = menu->ConvertToScreen(item->Frame());
	window->Unlock();
	return frame;
}

void MoveMouse(BPoint screen)
{
	DisplayServer* server = Server();
	// Keeps the buttons the server reports as held, so a move between MouseDown and MouseUp is a
	// drag.
	uint32 buttons = server != nullptr ? server->MouseButtons() : 0;
	Send(MouseEvent(InputEvent::kMouseMoved, screen, buttons, 0));
}

void MouseDown(BPoint screen, uint32 buttons, int32 clicks)
{
	InputEvent event = MouseEvent(InputEvent::kMouseDown, screen, buttons, 0);
	// The click count is stated by the test and does not depend on the time between presses.
	event.clicks = clicks;
	Send(event);
}

void MouseUp(BPoint screen)
{
	Send(MouseEvent(InputEvent::kMouseUp, screen, 0, 0));
}

void Click(BPoint screen, int32 clicks, uint32 modifiers)
{
	// Moves there first with no button held, so the pointer has arrived before the press. A count
	// of 2 still queues one press and one release, with the count carried in the press.
	Send(MouseEvent(InputEvent::kMouseMoved, screen, 0, modifiers));
	InputEvent down = MouseEvent(InputEvent::kMouseDown, screen, B_PRIMARY_MOUSE_BUTTON,
		modifiers);
	down.clicks = clicks;
	Send(down);
	Send(MouseEvent(InputEvent::kMouseUp, screen, 0, modifiers));
}

void Drag(BPoint from, BPoint to)
{
	Send(MouseEvent(InputEvent::kMouseMoved, from, 0, 0));
	Send(MouseEvent(InputEvent::kMouseDown, from, B_PRIMARY_MOUSE_BUTTON, 0));
	constexpr int kSteps = 8;
	// Moves in eight equal steps, so the program sees a path instead of one jump: from x 0 to 80
	// the moves are at 10, 20 and so on up to 80. The button is passed in each of them, since a
	// move without it would not be a drag.
	for (int i = 1; i <= kSteps; i++) {
		BPoint at(from.x + (to.x - from.x) * i / kSteps, from.y + (to.y - from.y) * i / kSteps);
		Send(MouseEvent(InputEvent::kMouseMoved, at, B_PRIMARY_MOUSE_BUTTON, 0));
	}
	Send(MouseEvent(InputEvent::kMouseUp, to, 0, 0));
}

void Wheel(BPoint screen, float deltaY)
{
	InputEvent event = MouseEvent(InputEvent::kWheel, screen, 0, 0);
	event.deltaY = deltaY;
	Send(event);
}

void TypeText(const char* utf8)
{
	if (utf8 == nullptr)
		return;
	size_t length = strlen(utf8);
	for (size_t i = 0; i < length;) {
		// The limit keeps a sequence cut short at the end of the text from reading past it.
		size_t n = std::min(SequenceLength(static_cast<unsigned char>(utf8[i])), length - i);
		std::string character(utf8 + i, n);
		unsigned char first = static_cast<unsigned char>(utf8[i]);
		// A one-byte character carries its byte as key and raw character: 'a' gives 97 for both. A
		// longer one, such as the two bytes 0xc3 0xa9, is sent whole as one press with both set to
		// 0.
		SendKey(character, n == 1 ? first : 0, n == 1 ? first : 0, 0);
		i += n;
	}
}

void PressKey(uint32 key, uint32 modifiers)
{
	// Only the low byte of key is used, as the text byte, the key and the raw character alike.
	std::string bytes(1, static_cast<char>(key & 0xff));
	SendKey(bytes, static_cast<int32>(key & 0xff), static_cast<int32>(key & 0xff), modifiers);
}

void PressFunctionKey(int32 number, uint32 modifiers)
{
	if (number < 1 || number > 12)
		return;
	// All function keys send the same byte, so the key code tells them apart: number 5 gives
	// B_F1_KEY + 4.
	SendKey(std::string(1, static_cast<char>(B_FUNCTION_KEY)), B_F1_KEY + number - 1, 0,
		modifiers);
}

// Queues the request and returns at once; the window may stay open, so use WaitForWindowGone to
// see the outcome.
void RequestClose(int32 windowId)
{
	InputEvent event;
	event.type = InputEvent::kCloseRequest;
	event.window = windowId;
	Send(event);
}

void ResizeFromDesktop(int32 windowId, float width, float height)
{
	InputEvent event;
	event.type = InputEvent::kResized;
	event.window = windowId;
	event.width = width;
	event.height = height;
	Send(event);
}

void MoveFromDesktop(int32 windowId, BPoint where)
{
	InputEvent event;
	event.type = InputEvent::kMoved;
	event.window = windowId;
	// Here screen carries the window's new place, not the pointer's.
	event.screen = where;
	Send(event);
}

bool PointerShowsBusy()
{
	DisplayServer* server = Server();
	return server != nullptr && server->BusyCursorShown();
}

bool WaitForDisplayServer(bigtime_t timeout)
{
	DisplayServer* server = Server();
	if (server == nullptr)
		return true;
	const bigtime_t deadline = system_time() + timeout;
	int stable = 0;
	while (system_time() < deadline) {
		// Requires two quiet looks in a row, one poll apart, because a single one may fall in a
		// gap between tasks. Any busy look starts the count again.
		stable = server->TasksDone() ? stable + 1 : 0;
		if (stable >= 2)
			return true;
		snooze(kPollInterval);
	}
	return false;
}

int32 KeyboardWindow()
{
	DisplayServer* server = Server();
	return server != nullptr ? server->KeyboardWindow() : -1;
}

bool WaitForIdle(bigtime_t timeout)
{
	DisplayServer* server = Server();
	bigtime_t deadline = system_time() + timeout;
	int stable = 0;
	while (system_time() < deadline) {
		// Server and loopers are judged in the same pass, since work can go from one to the other.
		// Without a server the loopers alone decide.
		bool idle = (server == nullptr || server->IsIdle()) && platform::detail::AllLoopersIdle();
		stable = idle ? stable + 1 : 0;
		if (stable >= 2)
			return true;
		snooze(kPollInterval);
	}
	return false;
}

BBitmap* ReadPixels(int32 windowId)
{
	DisplayServer* server = Server();
	platform::detail::Frame frame;
	if (server == nullptr || !server->CopyFrame(windowId, &frame))
		return nullptr;
	// Bounds are inclusive, so a frame 100 pixels wide needs a right edge of 99.
	auto* bitmap = new BBitmap(BRect(0, 0, frame.width - 1, frame.height - 1), B_RGB32);
	if (!bitmap->IsValid()) {
		delete bitmap;
		return nullptr;
	}
	auto* bits = static_cast<uint8*>(bitmap->Bits());
	for (int32 y = 0; y < frame.height; y++) {
		// Steps by the bitmap's own row length, which may be more than four bytes per pixel times
		// the width. Alpha is then forced to opaque in each pixel.
		auto* row = reinterpret_cast<uint32*>(bits + size_t(y) * bitmap->BytesPerRow());
		for (int32 x = 0; x < frame.width; x++)
			row[x] = frame.pixels[size_t(y) * frame.width + x] | 0xff000000u;
	}
	return bitmap;
}

status_t SaveScreenshot(int32 windowId, const char* pngPath)
{
	DisplayServer* server = Server();
	if (server == nullptr || pngPath == nullptr)
		return B_BAD_VALUE;
	Frame frame;
	bool have = windowId == -1 ? ComposeScreen(*server, &frame) : server->CopyFrame(windowId, &frame);
	if (!have || frame.width <= 0 || frame.height <= 0)
		return B_BAD_VALUE;
	// The surface borrows frame.pixels without copying, so frame must outlive it. The stride is
	// four bytes per pixel, as the vector has no padding between rows.
	cairo_surface_t* surface = cairo_image_surface_create_for_data(
		reinterpret_cast<unsigned char*>(frame.pixels.data()), CAIRO_FORMAT_ARGB32, frame.width,
		frame.height, frame.width * 4);
	// A surface that could not be created also reports its error here, so no separate check is
	// needed.
	cairo_status_t status = cairo_surface_write_to_png(surface, pngPath);
	cairo_surface_destroy(surface);
	return status == CAIRO_STATUS_SUCCESS ? status_t(B_OK) : status_t(B_IO_ERROR);
}

}  // namespace platform::test
