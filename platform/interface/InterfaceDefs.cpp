/*
 * Supplies the fixed palette, the arithmetic that shades a colour and the state of the modifier
 * keys. The palette is constant and the keys are asked of the display server on each call, so
 * nothing is stored here.
 */
#include "InterfaceDefs.h"

#include <algorithm>

#include "../display/DisplayServer.h"

rgb_color ui_color(color_which which)
{
	switch (which) {
		case B_PANEL_BACKGROUND_COLOR:
			return make_color(216, 216, 216);
		case B_MENU_BACKGROUND_COLOR:
			return make_color(232, 232, 232);
		case B_MENU_SELECTION_BACKGROUND_COLOR:
			return make_color(186, 186, 186);
		case B_MENU_ITEM_TEXT_COLOR:
		case B_MENU_SELECTED_ITEM_TEXT_COLOR:
		case B_PANEL_TEXT_COLOR:
		case B_DOCUMENT_TEXT_COLOR:
		case B_CONTROL_TEXT_COLOR:
			return make_color(0, 0, 0);
		case B_WINDOW_TAB_COLOR:
			return make_color(255, 203, 0);
		case B_KEYBOARD_NAVIGATION_COLOR:
			return make_color(0, 0, 229);
		case B_DESKTOP_COLOR:
			return make_color(51, 102, 152);
		case B_DOCUMENT_BACKGROUND_COLOR:
		case B_CONTROL_BACKGROUND_COLOR:
		case B_SHINE_COLOR:
			return make_color(255, 255, 255);
		case B_CONTROL_BORDER_COLOR:
			return make_color(120, 120, 120);
		case B_CONTROL_HIGHLIGHT_COLOR:
			return make_color(102, 152, 203);
		case B_SHADOW_COLOR:
			return make_color(0, 0, 0);
	}
	// Reached only by a value that is not one of the named colours; it gets the panel grey.
	return make_color(216, 216, 216);
}

// Tints below 1 move toward white, above 1 toward black; 2 is black.
rgb_color tint_color(rgb_color color, float tint)
{
	// A channel of 216 becomes 232 with tint 0.59 and 152 with tint 1.295.
	auto channel = [tint](uint8 value) -> uint8 {
		float result;
		if (tint < 1.0f)
			result = 255.0f - (255.0f - value) * tint;
		else
			result = value * (2.0f - tint);
		// Adding a half rounds to nearest, and the clamp keeps tints above 2 at black instead of
		// wrapping round.
		return static_cast<uint8>(std::clamp(result + 0.5f, 0.0f, 255.0f));
	};
	// Alpha passes through untinted.
	return make_color(channel(color.red), channel(color.green), channel(color.blue), color.alpha);
}

uint32 modifiers()
{
	platform::detail::DisplayServer* server = platform::detail::DisplayServer::Current();
	// Without a display server no modifier counts as held.
	return server != nullptr ? server->Modifiers() : 0;
}
