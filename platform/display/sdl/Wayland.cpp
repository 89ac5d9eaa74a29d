#include "Wayland.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include <SDL.h>

#include "RuntimeLibrary.h"

namespace platform::detail {

// Whether SDL is about to start on a Wayland compositor that offers no seat
// (no keyboard, pointer or touch screen at all, as a headless compositor
// without input): SDL 2.26 ends the process there, setting up a mouse that
// belongs to the seat. SDL takes X first unless told otherwise, so only the
// cases where it will go to Wayland are looked at, through a
// libwayland-client loaded at run time like libX11.
bool WaylandWithoutSeat()
{
	const char* driver = getenv("SDL_VIDEODRIVER");
	const char* x = getenv("DISPLAY");
	if (driver != nullptr && *driver != '\0') {
		if (strncasecmp(driver, "wayland", 7) != 0)
			return false;
	} else if (x != nullptr && *x != '\0') {
		return false;
	}
	void* wayland = dlopen("libwayland-client.so.0", RTLD_LAZY | RTLD_LOCAL);
	if (wayland == nullptr)
		return false;
	using ConnectFn = void* (*)(const char*);
	using DisconnectFn = void (*)(void*);
	using ConstructFn = void* (*)(void*, uint32_t, const void*, ...);
	using ListenFn = int (*)(void*, void (**)(void), void*);
	using RoundTripFn = int (*)(void*);
	using DestroyFn = void (*)(void*);
	auto connect = Symbol<ConnectFn>(wayland, "wl_display_connect");
	auto disconnect = Symbol<DisconnectFn>(wayland, "wl_display_disconnect");
	auto construct = Symbol<ConstructFn>(wayland, "wl_proxy_marshal_constructor");
	auto listen = Symbol<ListenFn>(wayland, "wl_proxy_add_listener");
	auto roundTrip = Symbol<RoundTripFn>(wayland, "wl_display_roundtrip");
	auto destroy = Symbol<DestroyFn>(wayland, "wl_proxy_destroy");
	const void* registryInterface = dlsym(wayland, "wl_registry_interface");
	bool seatless = false;
	if (connect != nullptr && disconnect != nullptr && construct != nullptr && listen != nullptr
		&& roundTrip != nullptr && destroy != nullptr && registryInterface != nullptr) {
		if (void* display = connect(nullptr)) {
			// wl_display.get_registry is the display's request 1.
			void* registry = construct(display, 1, registryInterface, nullptr);
			struct Listener {
				void (*global)(void*, void*, uint32_t, const char*, uint32_t);
				void (*globalRemove)(void*, void*, uint32_t);
			};
			static const Listener kListener = {
				[](void* data, void*, uint32_t, const char* name, uint32_t) {
					if (strcmp(name, "wl_seat") == 0)
						*static_cast<bool*>(data) = true;
				},
				[](void*, void*, uint32_t) {}};
			bool seat = false;
			if (registry != nullptr) {
				listen(registry,
					reinterpret_cast<void (**)(void)>(const_cast<Listener*>(&kListener)), &seat);
				seatless = roundTrip(display) >= 0 && !seat;
				destroy(registry);
			}
			disconnect(display);
		}
	}
	dlclose(wayland);
	return seatless;
}

// Pixels per window coordinate on Wayland, where a window made for high
// resolution is given the largest scale among the outputs: a window of
// 100 coordinates is then 200 pixels wide on a 2x output. 1 elsewhere.
float WaylandOutputScale()
{
	SDL_Window* probe = SDL_CreateWindow("", 0, 0, 64, 64,
		SDL_WINDOW_HIDDEN | SDL_WINDOW_ALLOW_HIGHDPI);
	if (probe == nullptr)
		return 1.0f;
	int width = 0, height = 0, pixelWidth = 0, pixelHeight = 0;
	SDL_GetWindowSize(probe, &width, &height);
	SDL_GetWindowSizeInPixels(probe, &pixelWidth, &pixelHeight);
	SDL_DestroyWindow(probe);
	if (width <= 0 || pixelWidth <= 0)
		return 1.0f;
	return static_cast<float>(pixelWidth) / static_cast<float>(width);
}

}  // namespace platform::detail
