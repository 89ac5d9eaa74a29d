// Driving the headless display from tests: windows are found by title, input
// is injected at screen positions, and frames are read back. The same
// program code runs on it as on the desktop.
#pragma once

#include <string>
#include <vector>

#include "../interface/Window.h"
#include "../support/Rect.h"

class BBitmap;
class BMenuItem;

namespace platform::test {

// Selects the headless backend with a screen of the given size in points,
// drawn at scale pixels to the point. Call before the first window is made.
// (TAMSEL_DISPLAY=headless in the environment does the same for a whole
// process, at scale 1.)
void UseHeadlessDisplay(int width = 1280, int height = 800, float scale = 1.0f);

struct WindowInfo {
	int32 id = -1;          // the display's id of the screen window
	std::string title;
	BRect frame;            // content area, screen coordinates
	window_look look = B_TITLED_WINDOW_LOOK;
	window_feel feel = B_NORMAL_WINDOW_FEEL;
	uint32 flags = 0;
	bool visible = false;
	bool popup = false;     // a menu's popup window
	BWindow* window = nullptr;   // the BWindow behind it (null for popups)
};

// Every screen window, front-most first.
std::vector<WindowInfo> Windows();
// Waits up to timeout for a visible window with this exact title.
bool FindWindow(const char* title, WindowInfo* info, bigtime_t timeout = 3000000);
// Waits up to timeout for a window with this title to be gone or hidden.
bool WaitForWindowGone(const char* title, bigtime_t timeout = 3000000);
// The visible popup (open menu) window, if any.
bool FindPopup(WindowInfo* info);

// Where a menu item lies on the screen: in its menu bar, or in the popup of
// its open menu. Invalid when the item is not on the screen.
BRect MenuItemScreenFrame(BMenuItem* item);

// Input at screen positions; delivered as the desktop would.
void MoveMouse(BPoint screen);
void MouseDown(BPoint screen, uint32 buttons = B_PRIMARY_MOUSE_BUTTON, int32 clicks = 1);
void MouseUp(BPoint screen);
void Click(BPoint screen, int32 clicks = 1, uint32 modifiers = 0);
void Drag(BPoint from, BPoint to);
void Wheel(BPoint screen, float deltaY);   // positive scrolls down
// Each character of utf8 as a key press to the window with the keyboard focus.
void TypeText(const char* utf8);
// One key: a key byte (B_ENTER, B_TAB, B_ESCAPE, arrows, 'a', ...) with modifiers.
void PressKey(uint32 key, uint32 modifiers = 0);
// A function key, F1 to F12.
void PressFunctionKey(int32 number, uint32 modifiers = 0);
// Asks the window to close, as the window manager's close button does.
void RequestClose(int32 windowId);
// The desktop resizes (content size, Width() convention) or moves a window,
// as a user dragging its border or title bar does.
void ResizeFromDesktop(int32 windowId, float width, float height);
void MoveFromDesktop(int32 windowId, BPoint where);

// The pointer shows that the window under it is busy.
bool PointerShowsBusy();
// Waits until the display server has handed on all input and requests it
// was given, without waiting for the loopers that receive them.
bool WaitForDisplayServer(bigtime_t timeout = 5000000);

// The window the screen itself sends keys to (-1: none). On a desktop
// without a window manager only the program moves it.
int32 KeyboardWindow();

// Waits until the display server and every looper are idle and all pending
// redraws are done. False on timeout.
bool WaitForIdle(bigtime_t timeout = 5000000);

// The last frame of a window as a new B_RGB32 bitmap (caller owns it), or null.
BBitmap* ReadPixels(int32 windowId);
// The last frame of a window (or, with -1, the whole screen composed) as PNG.
status_t SaveScreenshot(int32 windowId, const char* pngPath);

}  // namespace platform::test
