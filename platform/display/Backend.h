// What the display server needs from a screen: windows to create, place and
// fill with finished frames, and a way to wait for input. The server calls
// every member from its own thread, except Wake.
#pragma once

#include <string>
#include <vector>

#include "../support/Rect.h"
#include "ScreenDefs.h"

namespace platform::detail {

class DisplayServer;

// A screen window as the server describes it to a backend.
struct ScreenWindowSpec {
	std::string title;
	BRect frame;   // content area in screen units
	window_look look = B_TITLED_WINDOW_LOOK;
	window_feel feel = B_NORMAL_WINDOW_FEEL;
	uint32 flags = 0;
	bool popup = false;
	int32 owner = -1;   // for popups: the window whose menu it shows
	// A window that belongs to another one (a panel to the window it works
	// for): the window manager keeps it above that one (-1: none).
	int32 transientFor = -1;
};

// A finished frame: premultiplied ARGB32 pixels in native byte order, rows
// top first, width * 4 bytes per row. Background is the opaque colour that
// fills area the window grows by before the window draws it.
struct Frame {
	int32 width = 0;
	int32 height = 0;
	std::vector<uint32> pixels;
	uint32 background = 0xffffffffu;
};

class Backend {
public:
	virtual ~Backend() = default;

	// Connects to the screen. On failure error says why, in a few words.
	virtual status_t Open(std::string* error) = 0;
	virtual void Close() = 0;

	virtual void CreateWindow(int32 id, const ScreenWindowSpec& spec) = 0;
	virtual void DestroyWindow(int32 id) = 0;
	virtual void ShowWindow(int32 id, bool show) = 0;
	virtual void MoveWindow(int32 id, BPoint where) = 0;
	virtual void ResizeWindow(int32 id, float width, float height) = 0;
	virtual void SetTitle(int32 id, const std::string& title) = 0;
	// The window's flags changed after it was made (B_NOT_CLOSABLE, ...).
	virtual void SetFlags(int32, uint32) {}
	virtual void Raise(int32 id) = 0;
	// Gives the window the keyboard, as far as the desktop lets a program.
	virtual void Focus(int32 id) = 0;
	// Makes a modal window transient for a window it blocks (-1: none).
	virtual void SetModalFor(int32 id, int32 parent) = 0;
	// Before the window is shown: it belongs to parent (a window manager
	// sees a dialog), and where a window manager places windows it opens
	// centred on parent where it fits, wholly on the screen, frame and
	// title bar included.
	virtual void PlaceTransient(int32, int32) {}
	virtual void Present(int32 id, const Frame& frame) = 0;
	// Shows the busy pointer (a window under it has stopped answering) or
	// the usual one.
	virtual void SetBusyCursor(bool) {}

	// Waits up to timeout for input or a Wake, handing input to the server.
	virtual void WaitForEvents(DisplayServer& server, bigtime_t timeout) = 0;
	// Any thread: ends a WaitForEvents early.
	virtual void Wake() = 0;

	virtual float Scale() const { return 1.0f; }
	// The desktop in screen units; valid after Open.
	virtual BRect ScreenFrame() const = 0;
	virtual void SetClipboardText(const std::string& text) = 0;
	virtual std::string ClipboardText() = 0;

	// Test support, any thread: the window the screen sends keys to (-1:
	// none, or not known).
	virtual int32 KeyboardWindow() const { return -1; }
};

}  // namespace platform::detail
