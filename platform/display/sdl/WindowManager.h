// What the backend tells an X window manager, and learns from it: the
// desktop's traits, which functions and decorations a window offers, and
// which window a transient one belongs to. Xlib is reached through a libX11
// loaded at run time, so that the program does not link X11 itself. Every
// call does nothing where the window is not an X window.
#pragma once

#include <string>

#include "../Backend.h"
#include "TransientPlacement.h"

struct SDL_Window;

namespace platform::detail {

struct DesktopTraits {
	std::string resources;   // the X resources, where Xft.dpi is
	// Without one, nothing moves the keyboard between windows but the program.
	bool windowManager = true;
};


DesktopTraits ReadDesktopTraits();
void FilterLateWakeups();
// Set on the windows that give up a function (no close box) and on modal
// ones, which offer no minimise or maximise; SDL's own hints serve the
// others.
bool NeedsMotifHints(const ScreenWindowSpec& spec);
void SetMotifHints(SDL_Window* window, const ScreenWindowSpec& spec);
bool SetTransientHint(SDL_Window* window, SDL_Window* parent);

// Before the window is mapped: it is a dialog (_NET_WM_WINDOW_TYPE_DIALOG:
// a window that works for another one), and modal or not
// (_NET_WM_STATE_MODAL).
void SetDialogHints(SDL_Window* window, bool modal);

// Before the window is mapped, once the hints that decide its frame are
// set: the frame the manager will give it, asked of the manager where it
// answers ahead (_NET_REQUEST_FRAME_EXTENTS), else taken from framed, a
// window it frames now (may be null: no frame known). False where the
// window is not an X window.
bool FrameExtentsOf(SDL_Window* window, SDL_Window* framed, FrameExtents* extents);

// Closes the connection on which the manager's answers were waited for.
void CloseWindowManager();

}  // namespace platform::detail
