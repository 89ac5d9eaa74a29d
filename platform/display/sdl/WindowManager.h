// What the backend tells an X window manager, and learns from it: the
// desktop's traits, which functions and decorations a window offers, and
// which window a transient one belongs to. Xlib is reached through a libX11
// loaded at run time, so that the program does not link X11 itself. Every
// call does nothing where the window is not an X window.
#pragma once

#include <string>

#include "../Backend.h"

struct SDL_Window;

namespace platform::detail {

struct DesktopTraits {
	std::string resources;   // the X resources, where Xft.dpi is
	// Without one, nothing moves the keyboard between windows but the program.
	bool windowManager = true;
};

DesktopTraits ReadDesktopTraits();
void FilterLateWakeups();
void SetMotifHints(SDL_Window* window, const ScreenWindowSpec& spec);
bool SetTransientHint(SDL_Window* window, SDL_Window* parent);
void PlaceContentExactly(SDL_Window* window);

}  // namespace platform::detail
