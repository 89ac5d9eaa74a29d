// Input as the screen delivers it to the display server, and the private
// messages that the server posts to windows besides the platform's own.
#pragma once

#include <string>

#include "../support/Point.h"

namespace platform::detail {

// Private message codes between the server and the windows.
enum : uint32 {
	kMsgWindowUpdate = '_UPD',     // redraw now
	kMsgCloseMenus = '_CMN',       // a click landed outside the open menu
};

// Input as a backend or a test delivers it. A window of -1 means: the window
// under the screen position (mouse) or the active window (keys).
struct InputEvent {
	enum Type {
		kMouseDown, kMouseUp, kMouseMoved, kWheel, kKeyDown, kKeyUp,
		kCloseRequest, kResized, kMoved, kFocusGained, kFocusLost,
		kExposed   // the screen lost what the window showed
	};
	Type type = kMouseMoved;
	int32 window = -1;
	BPoint screen;
	uint32 buttons = 0;
	int32 clicks = 1;
	uint32 modifiers = 0;
	std::string bytes;
	int32 key = 0;
	int32 rawChar = 0;
	float deltaY = 0;
	float width = 0;    // kResized: the new size (Width() convention)
	float height = 0;
};

}  // namespace platform::detail
