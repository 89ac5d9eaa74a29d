// Libraries that the backend talks to only where the desktop has them
// (libX11, libwayland-client) are loaded at run time, so that the program
// links neither; their functions are looked up by name.
#pragma once

#include <dlfcn.h>

namespace platform::detail {

// A function of a library loaded at run time, or null.
template <typename Function>
Function Symbol(void* library, const char* name)
{
	return reinterpret_cast<Function>(dlsym(library, name));
}

}  // namespace platform::detail
