// The program's icon, for the window manager to show on its windows: found
// in the desktop's icon theme under the program's name, as its desktop
// entry names it.
#pragma once

struct SDL_Surface;

namespace platform::detail {

// The largest of the theme's usual sizes that is installed, or null. The
// caller frees it.
SDL_Surface* LoadWindowIcon();

}  // namespace platform::detail
