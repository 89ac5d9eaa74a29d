/*
 * Turns SDL events into the platform's InputEvents and hands them to the server. WaitForEvents
 * calls Handle for each event; mouse and text input are filled in there, while keys and window
 * events go on to HandleKey and HandleWindowEvent, which deliver for themselves. A key that types
 * text can arrive both as a press and as text, so Handle and HandleKey test the same two modifiers
 * to let one of them through. The wheel relies on fLastMouse, which motion and button events leave
 * behind.
 */
#include "InputTranslation.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "../DisplayServer.h"
#include "SdlBackend.h"

namespace platform::detail {

uint32 ModifiersFrom(uint16 mod)
{
	// Ctrl becomes B_COMMAND_KEY, and B_CONTROL_KEY is not set here. Ctrl+Shift gives 0x02 | 0x01
	// = 0x03.
	uint32 result = 0;
	if (mod & KMOD_SHIFT)
		result |= B_SHIFT_KEY;
	if (mod & KMOD_CTRL)
		result |= B_COMMAND_KEY;
	if (mod & KMOD_ALT)
		result |= B_OPTION_KEY;
	if (mod & KMOD_GUI)
		result |= B_MENU_KEY;
	if (mod & KMOD_CAPS)
		result |= B_CAPS_LOCK;
	if (mod & KMOD_NUM)
		result |= B_NUM_LOCK;
	return result;
}

uint32 ButtonsFrom(uint32 state)
{
	// The bits cannot be passed through: SDL has the middle button at 2 and the right one at 4,
	// the platform the reverse. Left and right held, 5 from SDL, become 3.
	uint32 buttons = 0;
	if (state & SDL_BUTTON_LMASK)
		buttons |= B_PRIMARY_MOUSE_BUTTON;
	if (state & SDL_BUTTON_RMASK)
		buttons |= B_SECONDARY_MOUSE_BUTTON;
	if (state & SDL_BUTTON_MMASK)
		buttons |= B_TERTIARY_MOUSE_BUTTON;
	return buttons;
}

uint32 ButtonFrom(uint8 button)
{
	switch (button) {
		case SDL_BUTTON_RIGHT: return B_SECONDARY_MOUSE_BUTTON;
		case SDL_BUTTON_MIDDLE: return B_TERTIARY_MOUSE_BUTTON;
		default: return B_PRIMARY_MOUSE_BUTTON;
	}
}

// The key byte of a key that types no text; 0 for one that does.
char SpecialKeyByte(SDL_Keycode key)
{
	switch (key) {
		case SDLK_RETURN:
		case SDLK_KP_ENTER: return B_ENTER;
		case SDLK_BACKSPACE: return B_BACKSPACE;
		case SDLK_TAB: return B_TAB;
		case SDLK_ESCAPE: return B_ESCAPE;
		case SDLK_LEFT: return B_LEFT_ARROW;
		case SDLK_RIGHT: return B_RIGHT_ARROW;
		case SDLK_UP: return B_UP_ARROW;
		case SDLK_DOWN: return B_DOWN_ARROW;
		case SDLK_INSERT: return B_INSERT;
		case SDLK_DELETE: return B_DELETE;
		case SDLK_HOME: return B_HOME;
		case SDLK_END: return B_END;
		case SDLK_PAGEUP: return B_PAGE_UP;
		case SDLK_PAGEDOWN: return B_PAGE_DOWN;
		// Bare modifier keys and function keys end here too; HandleKey picks out F1 to F12 before
		// it asks.
		default: return 0;
	}
}

void SdlBackend::Handle(DisplayServer& server, const SDL_Event& event)
{
	InputEvent input;
	input.modifiers = ModifiersFrom(static_cast<uint16>(SDL_GetModState()));
	switch (event.type) {
		case SDL_MOUSEMOTION:
			input.type = InputEvent::kMouseMoved;
			input.window = IdOf(event.motion.windowID);
			// The position is worked out with the window SDL named, since x and y count from that
			// window's corner; only then may input.window be replaced.
			input.screen = ScreenPoint(input.window, event.motion.x, event.motion.y);
			input.window = WindowUnder(input.window, input.screen);
			input.buttons = ButtonsFrom(event.motion.state);
			fLastMouse = input.screen;
			break;
		case SDL_MOUSEBUTTONDOWN:
		case SDL_MOUSEBUTTONUP:
			input.type = event.type == SDL_MOUSEBUTTONDOWN ? InputEvent::kMouseDown
				: InputEvent::kMouseUp;
			input.window = IdOf(event.button.windowID);
			input.screen = ScreenPoint(input.window, event.button.x, event.button.y);
			input.window = WindowUnder(input.window, input.screen);
			// A press reports the one button that went down, a release those still held: with left
			// held, pressing right gives 2 and releasing it gives 1.
			input.buttons = event.type == SDL_MOUSEBUTTONDOWN ? ButtonFrom(event.button.button)
				: ButtonsFrom(SDL_GetMouseState(nullptr, nullptr));
			input.clicks = event.button.clicks;
			fLastMouse = input.screen;
			break;
		case SDL_MOUSEWHEEL:
			input.type = InputEvent::kWheel;
			input.window = IdOf(event.wheel.windowID);
			input.screen = fLastMouse;
			// SDL counts up as positive, deltaY counts down as positive. A flipped wheel already
			// has the opposite sign, so its value is taken as it is.
			input.deltaY = static_cast<float>(event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED
				? event.wheel.y : -event.wheel.y);
			break;
		case SDL_KEYDOWN:
		case SDL_KEYUP:
			HandleKey(server, event.key, event.type == SDL_KEYDOWN);
			return;
		case SDL_TEXTINPUT: {
			// Ctrl and Alt combinations arrive as key presses instead.
			if (input.modifiers & (B_COMMAND_KEY | B_OPTION_KEY))
				return;
			input.type = InputEvent::kKeyDown;
			input.window = IdOf(event.text.windowID);
			const char* text = event.text.text;
			size_t length = strlen(text);
			// One key press per UTF-8 character, its length read from the lead byte: 0xc3 0xa9
			// goes out as two bytes with key 0, "a" as one byte with key 0x61. The std::min keeps
			// a cut-off sequence from reading past the end.
			for (size_t i = 0; i < length;) {
				unsigned char lead = static_cast<unsigned char>(text[i]);
				size_t n = lead >= 0xf0 ? 4 : lead >= 0xe0 ? 3 : lead >= 0xc0 ? 2 : 1;
				n = std::min(n, length - i);
				input.bytes.assign(text + i, n);
				input.key = n == 1 ? lead : 0;
				input.rawChar = n == 1 ? lead : 0;
				server.HandleInput(input);
				i += n;
			}
			return;
		}
		case SDL_WINDOWEVENT:
			HandleWindowEvent(server, event.window);
			return;
		default:
			// The event that Wake pushes ends here as well; its work was done when it ended the
			// wait.
			return;
	}
	server.HandleInput(input);
}

void SdlBackend::HandleKey(DisplayServer& server, const SDL_KeyboardEvent& key, bool down)
{
	InputEvent input;
	input.type = down ? InputEvent::kKeyDown : InputEvent::kKeyUp;
	input.window = IdOf(key.windowID);
	input.modifiers = ModifiersFrom(key.keysym.mod);
	SDL_Keycode code = key.keysym.sym;
	// F5 lies 4 above F1, so key becomes 0x02 + 4 = 0x06, which is B_F5_KEY.
	if (code >= SDLK_F1 && code <= SDLK_F12) {
		input.bytes.assign(1, static_cast<char>(B_FUNCTION_KEY));
		input.key = B_F1_KEY + static_cast<int32>(code - SDLK_F1);
	} else if (char byte = SpecialKeyByte(code)) {
		// Has to come before the next branch: Tab and Escape also lie below 0x7f and would be
		// dropped there as typed text.
		input.bytes.assign(1, byte);
		input.key = byte;
		input.rawChar = byte;
	} else if (code > 0 && code < 0x7f) {
		// Typed text comes as text input; only shortcuts and releases come here.
		if (down && !(input.modifiers & (B_COMMAND_KEY | B_OPTION_KEY)))
			return;
		// SDL's key codes ignore Shift. For Ctrl+Shift+S the byte becomes 'S' while key and
		// rawChar stay 's'; toupper changes letters only, so Shift+1 remains '1'.
		char byte = static_cast<char>(code);
		if (input.modifiers & B_SHIFT_KEY)
			byte = static_cast<char>(toupper(static_cast<unsigned char>(byte)));
		input.bytes.assign(1, byte);
		input.key = code;
		input.rawChar = code;
	} else {
		// Bare modifiers and codes from 0x7f up send no key message; what such a key types still
		// arrives as text.
		return;
	}
	server.HandleInput(input);
}

void SdlBackend::HandleWindowEvent(DisplayServer& server, const SDL_WindowEvent& event)
{
	InputEvent input;
	input.window = IdOf(event.windowID);
	// DestroyWindow drops the id from fIds, so a late event finds none. Passed on, -1 would stand
	// for another window.
	if (input.window == -1)
		return;
	switch (event.event) {
		case SDL_WINDOWEVENT_CLOSE:
			input.type = InputEvent::kCloseRequest;
			break;
		case SDL_WINDOWEVENT_SIZE_CHANGED:
			// The reverse of ResizeWindow, which asks for width + 1: a content 300 units wide is
			// reported as 299.
			input.type = InputEvent::kResized;
			// Rounded back as Coords rounds: at a fractional scale a size
			// the program set comes back as it was set, not a unit smaller.
			input.width = Units(event.data1) - 1;
			input.height = Units(event.data2) - 1;
			break;
		case SDL_WINDOWEVENT_MOVED:
			input.type = InputEvent::kMoved;
			input.screen = BPoint(Units(event.data1), Units(event.data2));
			break;
		case SDL_WINDOWEVENT_FOCUS_GAINED:
			RedrawDecoration(input.window);
			input.type = InputEvent::kFocusGained;
			break;
		case SDL_WINDOWEVENT_FOCUS_LOST:
			// Done ahead of the test below, so that it happens even when the server is not told of
			// the loss.
			RedrawDecoration(input.window);
			// Showing a menu's popup may move the focus to it; that is no
			// reason to close the menu.
			if (PopupShown())
				return;
			input.type = InputEvent::kFocusLost;
			break;
		case SDL_WINDOWEVENT_EXPOSED:
			// The server shows the last frame again itself: after a resize
			// the window's surface is new and holds nothing.
			input.type = InputEvent::kExposed;
			break;
		default:
			return;
	}
	server.HandleInput(input);
}

}  // namespace platform::detail
