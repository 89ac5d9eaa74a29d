// Which window an input goes to, and the message it becomes there. The
// router keeps what input leaves behind (where the pointer is, the buttons
// and modifiers held, the window that keeps the mouse while a button is
// down) and reads the window stack; it changes nothing else. The display
// server calls it under its lock and carries out the routing: first what the
// stack must hear, then the posts.
#pragma once

#include "../../app/Message.h"
#include "../InputEvent.h"
#include "WindowStack.h"

namespace platform::detail {

class InputRouter {
public:
	struct Routing {
		// A press outside an open menu closes it: kMsgCloseMenus goes to
		// this window before the message.
		int32 closeMenusOf = -1;
		// The user pressed in this window (WindowStack::Press).
		int32 pressed = -1;
		// The desktop gave this window the keyboard (WindowStack::DesktopFocused).
		int32 focused = -1;
		// The desktop moved or resized this window to frame.
		int32 reframed = -1;
		BRect frame;
		bool resized = false;
		// The message and the window it goes to (-1: none).
		int32 window = -1;
		BMessage message;
	};

	Routing Route(const InputEvent& event, const WindowStack& stack);
	// The window is hidden or gone: the mouse no longer stays with it.
	void Forget(int32 id);
	void PlaceMouse(BPoint screen) { fMouse = screen; }

	BPoint Mouse() const { return fMouse; }
	uint32 Buttons() const { return fButtons; }
	uint32 Modifiers() const { return fModifiers; }

private:
	Routing RouteMouse(const InputEvent& event, const WindowStack& stack);
	Routing RouteKey(const InputEvent& event, const WindowStack& stack);
	Routing RouteWindowEvent(const InputEvent& event, const WindowStack& stack);
	BMessage MouseMessage(const InputEvent& event, BPoint where) const;

	BPoint fMouse;
	uint32 fButtons = 0;
	uint32 fModifiers = 0;
	int32 fGrab = -1;   // the window that has the mouse until every button is up
};

}  // namespace platform::detail
