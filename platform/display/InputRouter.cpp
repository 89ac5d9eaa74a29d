/*
 * Turns each input event into one Routing: the window concerned, the message to post there, and
 * the changes the stack has to be told of. Mouse, key and window events take separate paths, and
 * the first two also update the remembered input state. The stack is read and not touched, so a
 * change named in a routing takes effect once the caller applies it.
 */
#include "detail/InputRouter.h"

#include "../app/AppDefs.h"

namespace platform::detail {

namespace {

// A press anywhere but in an open menu or its window closes that menu.
int32 MenuClosedBy(int32 target, const WindowStack& stack)
{
	int32 closeMenusOf = -1;
	for (int32 id : stack.Order()) {
		const ScreenWindowSpec* spec = stack.Spec(id);
		if (spec != nullptr && stack.IsVisible(id) && spec->popup && id != target
			&& spec->owner != target)
			closeMenusOf = spec->owner;
	}
	return closeMenusOf;
}

}  // namespace

InputRouter::Routing InputRouter::Route(const InputEvent& event, const WindowStack& stack)
{
	switch (event.type) {
		case InputEvent::kMouseDown:
		case InputEvent::kMouseUp:
		case InputEvent::kMouseMoved:
		case InputEvent::kWheel:
			return RouteMouse(event, stack);
		case InputEvent::kKeyDown:
		case InputEvent::kKeyUp:
			return RouteKey(event, stack);
		default:
			return RouteWindowEvent(event, stack);
	}
}

// Without this, a drag whose window goes away would still be routed to that id until the last
// button is up. Only the grab is dropped; fButtons stays.
void InputRouter::Forget(int32 id)
{
	if (fGrab == id)
		fGrab = -1;
}

InputRouter::Routing InputRouter::RouteMouse(const InputEvent& event, const WindowStack& stack)
{
	Routing routing;
	fMouse = event.screen;
	fModifiers = event.modifiers;
	// A press carries just the new button and is added; a release carries what is still held and
	// replaces. With button 1 down, pressing 2 gives 3, and releasing 2 arrives with 1.
	if (event.type == InputEvent::kMouseDown)
		fButtons |= event.buttons;
	else if (event.type == InputEvent::kMouseUp)
		fButtons = event.buttons;

	// The grab comes first, so a drag that leaves its window still reports to it.
	int32 target = fGrab != -1 ? fGrab
		: event.window != -1 ? event.window : stack.WindowAt(event.screen);
	// Menus are judged by the target as chosen above, before a blocking modal window turns it into
	// -1.
	if (event.type == InputEvent::kMouseDown)
		routing.closeMenusOf = MenuClosedBy(target, stack);
	// Dropped after the target is chosen, so the last release still reaches the window that got
	// the press.
	if (event.type == InputEvent::kMouseUp && fButtons == 0)
		fGrab = -1;
	if (target != -1 && stack.IsBlocked(target))
		target = -1;
	const int32 deliverTo = target != -1 ? stack.OwnerOf(target) : -1;
	if (event.type == InputEvent::kMouseDown && target != -1) {
		if (fGrab == -1)
			fGrab = target;
		routing.pressed = target;
	}
	// Without a window there is no message, but closeMenusOf still has to reach the caller.
	const ScreenWindowSpec* spec = stack.Spec(deliverTo);
	if (spec == nullptr)
		return routing;
	routing.window = deliverTo;
	// For a popup this is relative to its owner's corner, and it may lie outside the frame: with
	// the corner at (100, 50), a screen point of (130, 45) becomes (30, -5).
	routing.message = MouseMessage(event, event.screen - spec->frame.LeftTop());
	return routing;
}

BMessage InputRouter::MouseMessage(const InputEvent& event, BPoint where) const
{
	uint32 what = B_MOUSE_MOVED;
	if (event.type == InputEvent::kMouseDown)
		what = B_MOUSE_DOWN;
	else if (event.type == InputEvent::kMouseUp)
		what = B_MOUSE_UP;
	else if (event.type == InputEvent::kWheel)
		what = B_MOUSE_WHEEL_CHANGED;
	BMessage message(what);
	message.AddInt64("when", system_time());
	message.AddPoint("where", where);
	message.AddPoint("screen_where", event.screen);
	message.AddInt32("modifiers", static_cast<int32>(event.modifiers));
	if (what == B_MOUSE_WHEEL_CHANGED) {
		message.AddFloat("be:wheel_delta_x", 0.0f);
		message.AddFloat("be:wheel_delta_y", event.deltaY);
	} else {
		// The buttons held after this event, which is why RouteMouse updates fButtons first;
		// releasing the only one gives 0.
		message.AddInt32("buttons", static_cast<int32>(fButtons));
	}
	if (what == B_MOUSE_DOWN)
		message.AddInt32("clicks", event.clicks);
	return message;
}

InputRouter::Routing InputRouter::RouteKey(const InputEvent& event, const WindowStack& stack)
{
	Routing routing;
	fModifiers = event.modifiers;
	int32 target = event.window != -1 ? stack.OwnerOf(event.window) : stack.Active();
	const int32 modal = stack.TopModal();
	// The keyboard belongs to the modal window while it is up.
	if (modal != -1 && target != modal)
		target = modal;
	if (stack.Spec(target) == nullptr)
		return routing;
	BMessage& message = routing.message;
	message.what = event.type == InputEvent::kKeyDown ? B_KEY_DOWN : B_KEY_UP;
	message.AddInt64("when", system_time());
	message.AddString("bytes", event.bytes.c_str());
	// One entry for each byte under the same name, so a two-byte UTF-8 character adds two.
	for (char byte : event.bytes)
		message.AddInt8("byte", static_cast<int8>(byte));
	message.AddInt32("key", event.key);
	message.AddInt32("modifiers", static_cast<int32>(event.modifiers));
	message.AddInt32("raw_char", event.rawChar);
	routing.window = target;
	return routing;
}

InputRouter::Routing InputRouter::RouteWindowEvent(const InputEvent& event,
	const WindowStack& stack)
{
	Routing routing;
	const ScreenWindowSpec* spec = stack.Spec(event.window);
	if (spec == nullptr)
		return routing;
	// A menu's popup is placed by its window; the desktop has no say.
	if (spec->popup && event.type != InputEvent::kFocusLost)
		return routing;
	BMessage& message = routing.message;
	switch (event.type) {
		case InputEvent::kCloseRequest:
			if ((spec->flags & B_NOT_CLOSABLE) || stack.IsBlocked(event.window))
				return routing;
			message.what = B_QUIT_REQUESTED;
			break;
		case InputEvent::kResized:
			routing.reframed = event.window;
			routing.resized = true;
			// The stack's corner stays and the edges are inclusive: left 10 with width 99 gives
			// right 109, which covers 100 units.
			routing.frame = spec->frame;
			routing.frame.right = routing.frame.left + event.width;
			routing.frame.bottom = routing.frame.top + event.height;
			message.what = B_WINDOW_RESIZED;
			message.AddInt64("when", system_time());
			message.AddInt32("width", static_cast<int32>(event.width));
			message.AddInt32("height", static_cast<int32>(event.height));
			break;
		case InputEvent::kMoved:
			routing.reframed = event.window;
			routing.frame = spec->frame;
			routing.frame.OffsetTo(event.screen);
			message.what = B_WINDOW_MOVED;
			message.AddInt64("when", system_time());
			message.AddPoint("where", event.screen);
			break;
		case InputEvent::kFocusGained:
			// No message here: the stack decides whether this window or a modal one becomes
			// active, and its effects tell the windows.
			routing.focused = event.window;
			return routing;
		case InputEvent::kFocusLost:
			message.what = kMsgCloseMenus;
			break;
		default:
			return routing;
	}
	routing.window = event.window;
	return routing;
}

}  // namespace platform::detail
