#include "SdlBackend.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstdint>
#include <cstring>
#include <strings.h>
#include <dlfcn.h>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include <SDL.h>
#include <SDL_syswm.h>

#include "../ScreenDefs.h"
#include "../DisplayServer.h"
#include "../detail/DesktopScale.h"
#include "WindowIcon.h"

namespace platform::detail {

namespace {

struct DesktopTraits {
	std::string resources;   // the X resources, where Xft.dpi is
	// Without one, nothing moves the keyboard between windows but the program.
	bool windowManager = true;
};

// A function of a library loaded at run time, or null.
template <typename Function>
Function Symbol(void* library, const char* name)
{
	return reinterpret_cast<Function>(dlsym(library, name));
}

// libX11, loaded at run time so that the program does not link X11 itself,
// and kept loaded: the error filter stays installed for the process's life.
void* LibX11()
{
	static void* x11 = dlopen("libX11.so.6", RTLD_LAZY | RTLD_LOCAL);
	return x11;
}

// The X window behind an SDL window; false where it is not an X window.
bool X11Info(SDL_Window* window, SDL_SysWMinfo* info)
{
	SDL_VERSION(&info->version);
	return SDL_GetWindowWMInfo(window, info) && info->subsystem == SDL_SYSWM_X11;
}

// The desktop's font DPI from the X resources (Xft.dpi) and whether a window
// manager runs (it names itself on the root window), read through a libX11
// loaded at run time so that the program does not link X11 itself. Without
// X (Wayland) the compositor is the window manager.
DesktopTraits ReadDesktopTraits()
{
	DesktopTraits traits;
	void* x11 = LibX11();
	if (x11 == nullptr)
		return traits;
	using OpenFn = void* (*)(const char*);
	using StringFn = char* (*)(void*);
	using CloseFn = int (*)(void*);
	using RootFn = unsigned long (*)(void*);
	using AtomFn = unsigned long (*)(void*, const char*, int);
	using PropertyFn = int (*)(void*, unsigned long, unsigned long, long, long, int,
		unsigned long, unsigned long*, int*, unsigned long*, unsigned long*, unsigned char**);
	using FreeFn = int (*)(void*);
	auto open = Symbol<OpenFn>(x11, "XOpenDisplay");
	auto resources = Symbol<StringFn>(x11, "XResourceManagerString");
	auto close = Symbol<CloseFn>(x11, "XCloseDisplay");
	auto root = Symbol<RootFn>(x11, "XDefaultRootWindow");
	auto atom = Symbol<AtomFn>(x11, "XInternAtom");
	auto property = Symbol<PropertyFn>(x11, "XGetWindowProperty");
	auto release = Symbol<FreeFn>(x11, "XFree");
	void* display = open != nullptr && close != nullptr ? open(nullptr) : nullptr;
	if (display != nullptr) {
		if (const char* text = resources != nullptr ? resources(display) : nullptr)
			traits.resources = text;
		if (root != nullptr && atom != nullptr && property != nullptr && release != nullptr) {
			// Only looked up, never created: no atom means no manager ever ran.
			unsigned long check = atom(display, "_NET_SUPPORTING_WM_CHECK", 1);
			unsigned long type = 0, count = 0, after = 0;
			int format = 0;
			unsigned char* data = nullptr;
			constexpr unsigned long kWindowType = 33;   // XA_WINDOW
			traits.windowManager = check != 0
				&& property(display, root(display), check, 0, 1, 0, kWindowType, &type, &format,
					   &count, &after, &data) == 0
				&& count == 1;
			if (data != nullptr)
				release(data);
		}
		close(display);
	}
	return traits;
}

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

// Xlib's error report, as far as it is read here.
struct XErrorReport {
	int type;
	void* display;
	unsigned long resource;
	unsigned long serial;
	unsigned char errorCode;
	unsigned char requestCode;
	unsigned char minorCode;
};
using XErrorHandlerFn = int (*)(void*, XErrorReport*);

XErrorHandlerFn sNextErrorHandler = nullptr;

int FilterLateWakeup(void* display, XErrorReport* error)
{
	constexpr unsigned char kBadWindow = 3;
	constexpr unsigned char kSendEvent = 25;
	// This program sends no X events itself; only SDL's wake-up does.
	if (error->errorCode == kBadWindow && error->requestCode == kSendEvent)
		return 0;
	return sNextErrorHandler != nullptr ? sNextErrorHandler(display, error) : 0;
}

// SDL wakes its waiting thread by sending an event to its newest window over
// a second connection. When the server thread destroys that window at the
// same moment, X answers BadWindow, and Xlib's default handling of errors
// ends the process. That one error is harmless and is let go. The filter goes
// in before SDL starts: SDL keeps the handler it finds and puts it back in
// SDL_Quit just before it closes that second connection, which is when a
// wake-up sent to a window Close destroyed has its error read.
void FilterLateWakeups()
{
	void* x11 = LibX11();
	if (x11 == nullptr)
		return;
	using SetHandlerFn = XErrorHandlerFn (*)(XErrorHandlerFn);
	auto setHandler = Symbol<SetHandlerFn>(x11, "XSetErrorHandler");
	if (setHandler == nullptr)
		return;
	XErrorHandlerFn previous = setHandler(FilterLateWakeup);
	if (previous != FilterLateWakeup)
		sNextErrorHandler = previous;
}

// The Motif hints a window manager reads to learn which of its functions a
// window offers (close, resize, ...) and which decorations it draws.
constexpr unsigned long kMotifFunctions = 1 << 0;
constexpr unsigned long kMotifDecorations = 1 << 1;
constexpr unsigned long kMotifResize = 1 << 1;
constexpr unsigned long kMotifMove = 1 << 2;
constexpr unsigned long kMotifMinimize = 1 << 3;
constexpr unsigned long kMotifMaximize = 1 << 4;
constexpr unsigned long kMotifClose = 1 << 5;
constexpr unsigned long kMotifAllDecorations = 1 << 0;

// Tells the window manager what the window's flags allow, so that it offers
// no close button on a window that cannot be closed. X only, through a
// libX11 loaded at run time like the rest of this file's X calls.
void SetMotifHints(SDL_Window* window, const ScreenWindowSpec& spec)
{
	SDL_SysWMinfo info;
	if (!X11Info(window, &info))
		return;
	void* x11 = LibX11();
	if (x11 == nullptr)
		return;
	using AtomFn = unsigned long (*)(void*, const char*, int);
	using ChangeFn = int (*)(void*, unsigned long, unsigned long, unsigned long, int, int,
		const unsigned char*, int);
	using FlushFn = int (*)(void*);
	auto atom = Symbol<AtomFn>(x11, "XInternAtom");
	auto change = Symbol<ChangeFn>(x11, "XChangeProperty");
	auto flush = Symbol<FlushFn>(x11, "XFlush");
	if (atom == nullptr || change == nullptr || flush == nullptr)
		return;
	void* display = info.info.x11.display;
	const unsigned long hintsAtom = atom(display, "_MOTIF_WM_HINTS", 0);
	if (hintsAtom == 0)
		return;
	unsigned long functions = kMotifMove;
	if (!(spec.flags & B_NOT_MINIMIZABLE))
		functions |= kMotifMinimize;
	if (!(spec.flags & B_NOT_RESIZABLE))
		functions |= kMotifResize;
	if (!(spec.flags & (B_NOT_RESIZABLE | B_NOT_ZOOMABLE)))
		functions |= kMotifMaximize;
	if (!(spec.flags & B_NOT_CLOSABLE))
		functions |= kMotifClose;
	const bool borderless = spec.look == B_NO_BORDER_WINDOW_LOOK
		|| spec.look == B_BORDERED_WINDOW_LOOK;
	// flags, functions, decorations, input mode, status: 32-bit items,
	// which Xlib takes as longs.
	const long hints[5] = {static_cast<long>(kMotifFunctions | kMotifDecorations),
		static_cast<long>(functions), borderless ? 0L : static_cast<long>(kMotifAllDecorations),
		0L, 0L};
	constexpr int kReplace = 0;   // PropModeReplace
	change(display, info.info.x11.window, hintsAtom, hintsAtom, 32, kReplace,
		reinterpret_cast<const unsigned char*>(hints), 5);
	flush(display);
}

// Tells the window manager that the window belongs to parent, without the
// modal state that SDL's own call adds on X: a panel is no modal window.
// False where the windows are not X windows.
bool SetTransientHint(SDL_Window* window, SDL_Window* parent)
{
	SDL_SysWMinfo info, parentInfo;
	if (!X11Info(window, &info) || !X11Info(parent, &parentInfo))
		return false;
	void* x11 = LibX11();
	if (x11 == nullptr)
		return false;
	using TransientFn = int (*)(void*, unsigned long, unsigned long);
	using FlushFn = int (*)(void*);
	auto transient = Symbol<TransientFn>(x11, "XSetTransientForHint");
	auto flush = Symbol<FlushFn>(x11, "XFlush");
	if (transient == nullptr || flush == nullptr)
		return false;
	transient(info.info.x11.display, info.info.x11.window, parentInfo.info.x11.window);
	flush(info.info.x11.display);
	return true;
}

// Xlib's size hints, as far as they are set here.
struct XSizeHintsLayout {
	long flags;
	int x, y, width, height;
	int minWidth, minHeight, maxWidth, maxHeight;
	int widthIncrement, heightIncrement;
	int minAspect[2], maxAspect[2];
	int baseWidth, baseHeight;
	int gravity;
};

// Asks the window manager to put the window's content, not its frame, where
// the program places it: the place a transient window is given is worked
// out from its owner's content area, before the frame's size is known.
void PlaceContentExactly(SDL_Window* window)
{
	SDL_SysWMinfo info;
	if (!X11Info(window, &info))
		return;
	void* x11 = LibX11();
	if (x11 == nullptr)
		return;
	using GetFn = int (*)(void*, unsigned long, XSizeHintsLayout*, long*);
	using SetFn = void (*)(void*, unsigned long, XSizeHintsLayout*);
	auto get = Symbol<GetFn>(x11, "XGetWMNormalHints");
	auto set = Symbol<SetFn>(x11, "XSetWMNormalHints");
	if (get == nullptr || set == nullptr)
		return;
	constexpr long kGravityHint = 1L << 9;   // PWinGravity
	constexpr int kStaticGravity = 10;
	XSizeHintsLayout hints = {};
	long supplied = 0;
	if (get(info.info.x11.display, info.info.x11.window, &hints, &supplied) == 0)
		hints = {};
	hints.flags |= kGravityHint;
	hints.gravity = kStaticGravity;
	set(info.info.x11.display, info.info.x11.window, &hints);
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

uint32 ModifiersFrom(uint16 mod)
{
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
		default: return 0;
	}
}

class SdlBackend : public Backend {
public:
	status_t Open(std::string* error) override;
	void Close() override;
	void CreateWindow(int32 id, const ScreenWindowSpec& spec) override;
	void DestroyWindow(int32 id) override;
	void ShowWindow(int32 id, bool show) override;
	void MoveWindow(int32 id, BPoint where) override;
	void ResizeWindow(int32 id, float width, float height) override;
	void SetTitle(int32 id, const std::string& title) override;
	void SetFlags(int32 id, uint32 flags) override;
	void Raise(int32 id) override;
	void Focus(int32 id) override;
	void SetModalFor(int32 id, int32 parent) override;
	void PlaceTransient(int32 id, int32 parent) override;
	void Present(int32 id, const Frame& frame) override;
	void SetBusyCursor(bool busy) override;
	void WaitForEvents(DisplayServer& server, bigtime_t timeout) override;
	void Wake() override;
	float Scale() const override { return fScale; }
	BRect ScreenFrame() const override { return fScreen; }
	void SetClipboardText(const std::string& text) override;
	std::string ClipboardText() override;

private:
	struct Window {
		SDL_Window* window = nullptr;
		ScreenWindowSpec spec;
		// On Wayland frames go through a renderer of the window's own, whose
		// output has the window's pixels; the window's surface would have
		// only its coordinates and be stretched to fit.
		SDL_Renderer* renderer = nullptr;
		SDL_Texture* texture = nullptr;
		int textureWidth = 0;
		int textureHeight = 0;
		// On Wayland a menu's popup is drawn into its window's frame, not
		// shown as a window of its own (SDL 2.26 places Wayland popups at
		// the pointer, and crashes making one while the pointer is in no
		// window). Such a popup has no SDL window; its window keeps its
		// last frame to draw the popup on.
		bool inWindow = false;
		bool shown = false;
		BPoint where;   // a popup's top left, in screen units
		Frame frame;    // a popup's frame, or its window's last one
	};

	SDL_Window* Find(int32 id) const;
	int32 IdOf(uint32 sdlId) const;
	BPoint ScreenPoint(int32 id, int x, int y) const;
	void Handle(DisplayServer& server, const SDL_Event& event);
	void HandleKey(DisplayServer& server, const SDL_KeyboardEvent& key, bool down);
	void HandleWindowEvent(DisplayServer& server, const SDL_WindowEvent& event);
	bool PopupShown() const
	{
		for (const auto& [id, window] : fWindows) {
			if (window.spec.popup && (window.inWindow ? window.shown
					: (SDL_GetWindowFlags(window.window) & SDL_WINDOW_SHOWN) != 0))
				return true;
		}
		return false;
	}
	int32 PopupAt(int32 owner, BPoint screen) const;
	// The window the pointer is in: a popup drawn into this one, or itself.
	int32 WindowUnder(int32 id, BPoint screen) const
	{
		const int32 popup = fWayland ? PopupAt(id, screen) : -1;
		return popup != -1 ? popup : id;
	}
	void Redraw(int32 owner);
	void RedrawDecoration(int32 id);
	void PresentRendered(Window& window, const Frame& frame);
	static void Release(Window& window);
	// Units to SDL's window coordinates and back. On X a coordinate is a
	// pixel; on Wayland it is a pixel of a 1x output.
	int Coords(float units) const { return static_cast<int>(std::lround(units * fCoordScale)); }
	float Units(int coords) const { return static_cast<float>(std::lround(coords / fCoordScale)); }

	std::map<int32, Window> fWindows;
	std::map<uint32, int32> fIds;
	float fScale = 1.0f;        // pixels per unit
	float fCoordScale = 1.0f;   // window coordinates per unit
	bool fWayland = false;
	bool fWindowManager = true;
	BRect fScreen;
	uint32 fWakeEvent = 0;
	std::atomic<bool> fOpen{false};
	// Held across a wake-up's push, and by Close while it marks the backend
	// closed: SDL_Quit gives X back its default error handling, so a wake-up
	// still on its way to a window destroyed by Close would end the process.
	std::mutex fWakeLock;
	BPoint fLastMouse;
	SDL_Cursor* fArrowCursor = nullptr;
	SDL_Cursor* fBusyCursor = nullptr;
	SDL_Surface* fIcon = nullptr;
	// Windows placed by the backend itself: SDL reports no move it asked
	// for, so the server and the window hear of it on the next wait.
	std::vector<int32> fPlaced;
};

status_t SdlBackend::Open(std::string* error)
{
	// The default signal handling stays: SIGTERM ends the process.
	SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
	SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
	SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
	SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
	FilterLateWakeups();
	if (WaylandWithoutSeat()) {
		*error = "the Wayland compositor offers no keyboard or pointer";
		return B_ERROR;
	}
	if (SDL_Init(SDL_INIT_VIDEO) != 0) {
		*error = SDL_GetError();
		return B_ERROR;
	}
	// Frames are finished pixels: X's own images take them as they are. An
	// accelerated surface would also re-create each window on its first
	// frame, putting it back where it was made and losing any move since.
	const char* driver = SDL_GetCurrentVideoDriver();
	if (driver != nullptr && strcmp(driver, "x11") == 0)
		SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
	fWayland = driver != nullptr && strcmp(driver, "wayland") == 0;
	ScaleSources sources;
	sources.tamselScale = getenv("TAMSEL_SCALE");
	sources.gdkScale = getenv("GDK_SCALE");
	const float outputScale = fWayland ? WaylandOutputScale() : 1.0f;
	DesktopTraits traits;
	if (fWayland) {
		// The compositor manages the windows; an X server beside it
		// (XWayland) serves X clients only.
		sources.outputScale = outputScale;
	} else {
		traits = ReadDesktopTraits();
		sources.xResources = traits.resources.c_str();
		fWindowManager = traits.windowManager;
	}
	fScale = DesktopScale(sources);
	fCoordScale = fScale / outputScale;
	SDL_Rect bounds;
	if (SDL_GetDisplayBounds(0, &bounds) == 0)
		fScreen = BRect(bounds.x / fCoordScale, bounds.y / fCoordScale,
			(bounds.x + bounds.w) / fCoordScale - 1, (bounds.y + bounds.h) / fCoordScale - 1);
	else
		fScreen = BRect(0, 0, 1023, 767);
	fIcon = LoadWindowIcon();
	fWakeEvent = SDL_RegisterEvents(1);
	SDL_StartTextInput();
	fOpen = true;
	return B_OK;
}

void SdlBackend::Close()
{
	{
		std::lock_guard<std::mutex> lock(fWakeLock);
		fOpen = false;
	}
	SDL_FreeCursor(fArrowCursor);
	SDL_FreeCursor(fBusyCursor);
	fArrowCursor = fBusyCursor = nullptr;
	SDL_FreeSurface(fIcon);
	fIcon = nullptr;
	for (auto& [id, window] : fWindows)
		Release(window);
	fWindows.clear();
	fIds.clear();
	SDL_Quit();
}

SDL_Window* SdlBackend::Find(int32 id) const
{
	auto it = fWindows.find(id);
	return it == fWindows.end() ? nullptr : it->second.window;
}

int32 SdlBackend::IdOf(uint32 sdlId) const
{
	auto it = fIds.find(sdlId);
	return it == fIds.end() ? -1 : it->second;
}

void SdlBackend::CreateWindow(int32 id, const ScreenWindowSpec& spec)
{
	if (fWayland && spec.popup) {
		Window& entry = fWindows[id];
		entry.spec = spec;
		entry.inWindow = true;
		entry.where = spec.frame.LeftTop();
		return;
	}
	uint32 flags = SDL_WINDOW_HIDDEN;
	if (fWayland)
		flags |= SDL_WINDOW_ALLOW_HIGHDPI;
	if (spec.popup)
		flags |= SDL_WINDOW_POPUP_MENU | SDL_WINDOW_BORDERLESS | SDL_WINDOW_ALWAYS_ON_TOP
			| SDL_WINDOW_SKIP_TASKBAR;
	else if (spec.look == B_NO_BORDER_WINDOW_LOOK || spec.look == B_BORDERED_WINDOW_LOOK)
		flags |= SDL_WINDOW_BORDERLESS;
	if (!spec.popup && !(spec.flags & B_NOT_RESIZABLE))
		flags |= SDL_WINDOW_RESIZABLE;
	SDL_Window* window = SDL_CreateWindow(spec.title.c_str(), Coords(spec.frame.left),
		Coords(spec.frame.top), Coords(spec.frame.Width() + 1), Coords(spec.frame.Height() + 1),
		flags);
	if (window == nullptr)
		return;
	// Whatever making the surface or the renderer does to the window (SDL
	// may make it anew for OpenGL) happens now, before the window is shown
	// or placed anywhere else. Without a renderer frames go to the surface.
	SDL_Renderer* renderer = fWayland ? SDL_CreateRenderer(window, -1, 0) : nullptr;
	if (renderer == nullptr)
		SDL_GetWindowSurface(window);
	SDL_SetWindowPosition(window, Coords(spec.frame.left), Coords(spec.frame.top));
	// Only windows that give up a function say so; SDL's own hints serve
	// the others and the menus' popups.
	if (!spec.popup && (spec.flags & B_NOT_CLOSABLE))
		SetMotifHints(window, spec);
	if (!spec.popup && fIcon != nullptr)
		SDL_SetWindowIcon(window, fIcon);
	Window& entry = fWindows[id];
	entry.window = window;
	entry.spec = spec;
	entry.renderer = renderer;
	fIds[SDL_GetWindowID(window)] = id;
}

void SdlBackend::DestroyWindow(int32 id)
{
	auto it = fWindows.find(id);
	if (it == fWindows.end())
		return;
	if (it->second.inWindow) {
		const bool shown = it->second.shown;
		const int32 owner = it->second.spec.owner;
		fWindows.erase(it);
		if (shown)
			Redraw(owner);
		return;
	}
	fIds.erase(SDL_GetWindowID(it->second.window));
	Release(it->second);
	fWindows.erase(it);
}

void SdlBackend::Release(Window& window)
{
	if (window.texture != nullptr)
		SDL_DestroyTexture(window.texture);
	if (window.renderer != nullptr)
		SDL_DestroyRenderer(window.renderer);
	if (window.window != nullptr)
		SDL_DestroyWindow(window.window);
	window = Window{};
}

void SdlBackend::ShowWindow(int32 id, bool show)
{
	if (auto it = fWindows.find(id); it != fWindows.end() && it->second.inWindow) {
		if (it->second.shown != show) {
			it->second.shown = show;
			Redraw(it->second.spec.owner);
		}
		return;
	}
	SDL_Window* window = Find(id);
	if (window == nullptr)
		return;
	if (show)
		SDL_ShowWindow(window);
	else
		SDL_HideWindow(window);
}

void SdlBackend::MoveWindow(int32 id, BPoint where)
{
	if (auto it = fWindows.find(id); it != fWindows.end() && it->second.inWindow) {
		it->second.where = where;
		if (it->second.shown)
			Redraw(it->second.spec.owner);
		return;
	}
	if (SDL_Window* window = Find(id))
		SDL_SetWindowPosition(window, Coords(where.x), Coords(where.y));
}

void SdlBackend::ResizeWindow(int32 id, float width, float height)
{
	if (auto it = fWindows.find(id); it != fWindows.end() && it->second.inWindow) {
		BRect& frame = it->second.spec.frame;
		frame.right = frame.left + width;
		frame.bottom = frame.top + height;
		return;
	}
	if (SDL_Window* window = Find(id))
		SDL_SetWindowSize(window, Coords(width + 1), Coords(height + 1));
}

void SdlBackend::SetTitle(int32 id, const std::string& title)
{
	if (SDL_Window* window = Find(id))
		SDL_SetWindowTitle(window, title.c_str());
}

void SdlBackend::SetFlags(int32 id, uint32 flags)
{
	auto it = fWindows.find(id);
	if (it == fWindows.end() || it->second.spec.popup || it->second.spec.flags == flags)
		return;
	const bool hinted = (it->second.spec.flags & B_NOT_CLOSABLE) != 0;
	it->second.spec.flags = flags;
	if (hinted || (flags & B_NOT_CLOSABLE))
		SetMotifHints(it->second.window, it->second.spec);
}

void SdlBackend::Raise(int32 id)
{
	SDL_Window* window = Find(id);
	if (window == nullptr || fWindows[id].spec.popup)
		return;
	// Raising a window that already has the keyboard would only fight the
	// window manager.
	if (SDL_GetKeyboardFocus() != window && (SDL_GetWindowFlags(window) & SDL_WINDOW_SHOWN))
		SDL_RaiseWindow(window);
}

void SdlBackend::Focus(int32 id)
{
	SDL_Window* window = Find(id);
	if (window == nullptr || fWindows[id].spec.popup
		|| !(SDL_GetWindowFlags(window) & SDL_WINDOW_SHOWN))
		return;
	if (fWindowManager) {
		// A request the window manager may refuse; it moves the keyboard
		// itself when a window closes.
		if (SDL_GetKeyboardFocus() != window)
			SDL_RaiseWindow(window);
		return;
	}
	// SDL's idea of the focus may lag behind X's (a window just shown took
	// it), so X is told every time; focusing the focused window costs nothing.
	SDL_SetWindowInputFocus(window);
}

void SdlBackend::SetModalFor(int32 id, int32 parent)
{
	SDL_Window* modal = Find(id);
	SDL_Window* below = Find(parent);
	if (modal != nullptr && below != nullptr)
		SDL_SetWindowModalFor(modal, below);
}

void SdlBackend::PlaceTransient(int32 id, int32 parent)
{
	auto it = fWindows.find(id);
	SDL_Window* owner = Find(parent);
	if (it == fWindows.end() || owner == nullptr || it->second.spec.popup)
		return;
	SDL_Window* window = it->second.window;
	const window_feel feel = it->second.spec.feel;
	const bool modal = feel == B_MODAL_APP_WINDOW_FEEL || feel == B_MODAL_ALL_WINDOW_FEEL
		|| feel == B_MODAL_SUBSET_WINDOW_FEEL;
	if (modal || !SetTransientHint(window, owner))
		SDL_SetWindowModalFor(window, owner);
	// Without a window manager windows stand where the program puts them.
	if (!fWindowManager)
		return;
	int left = 0, top = 0, width = 0, height = 0, ownWidth = 0, ownHeight = 0;
	SDL_GetWindowPosition(owner, &left, &top);
	SDL_GetWindowSize(owner, &width, &height);
	SDL_GetWindowSize(window, &ownWidth, &ownHeight);
	int x = left + (width - ownWidth) / 2;
	int y = top + (height - ownHeight) / 2;
	// Kept on the screen: a window half off it cannot be dragged back.
	SDL_Rect bounds;
	if (SDL_GetDisplayBounds(0, &bounds) == 0) {
		x = std::clamp(x, bounds.x, std::max(bounds.x, bounds.x + bounds.w - ownWidth));
		y = std::clamp(y, bounds.y, std::max(bounds.y, bounds.y + bounds.h - ownHeight));
	}
	PlaceContentExactly(window);
	SDL_SetWindowPosition(window, x, y);
	fPlaced.push_back(id);
}

void SdlBackend::Present(int32 id, const Frame& frame)
{
	auto it = fWindows.find(id);
	if (it == fWindows.end() || frame.pixels.empty())
		return;
	if (it->second.inWindow) {
		it->second.frame = frame;
		if (it->second.shown)
			Redraw(it->second.spec.owner);
		return;
	}
	if (it->second.renderer != nullptr) {
		it->second.frame = frame;
		Redraw(id);
		return;
	}
	SDL_Window* window = it->second.window;
	SDL_Surface* surface = SDL_GetWindowSurface(window);
	if (surface == nullptr)
		return;
	int width = std::min(surface->w, frame.width);
	int height = std::min(surface->h, frame.height);
	if (SDL_MUSTLOCK(surface))
		SDL_LockSurface(surface);
	SDL_ConvertPixels(width, height, SDL_PIXELFORMAT_ARGB8888, frame.pixels.data(),
		frame.width * 4, surface->format->format, surface->pixels, surface->pitch);
	if (SDL_MUSTLOCK(surface))
		SDL_UnlockSurface(surface);
	SDL_UpdateWindowSurface(window);
}

// The shown in-window popup of the owner's at a screen point, or -1.
int32 SdlBackend::PopupAt(int32 owner, BPoint screen) const
{
	int32 found = -1;
	for (const auto& [id, window] : fWindows) {
		if (!window.inWindow || !window.shown || window.spec.owner != owner)
			continue;
		const BRect area(window.where.x, window.where.y,
			window.where.x + window.spec.frame.Width(), window.where.y + window.spec.frame.Height());
		// A submenu is made after its menu and lies above it.
		if (area.Contains(screen))
			found = id;
	}
	return found;
}

// Shows a window's last frame with its shown popups drawn on it, in the
// order they were made (a submenu over its menu), cut to the window.
void SdlBackend::Redraw(int32 owner)
{
	auto it = fWindows.find(owner);
	if (it == fWindows.end() || it->second.renderer == nullptr || it->second.frame.pixels.empty())
		return;
	Window& window = it->second;
	bool covered = false;
	for (const auto& [id, popup] : fWindows)
		covered = covered || (popup.inWindow && popup.shown && popup.spec.owner == owner);
	if (!covered) {
		PresentRendered(window, window.frame);
		return;
	}
	Frame composed = window.frame;
	const BPoint origin = ScreenPoint(owner, 0, 0);
	for (const auto& [id, popup] : fWindows) {
		if (!popup.inWindow || !popup.shown || popup.spec.owner != owner
			|| popup.frame.pixels.empty())
			continue;
		const int left = static_cast<int>(std::lround((popup.where.x - origin.x) * fScale));
		const int top = static_cast<int>(std::lround((popup.where.y - origin.y) * fScale));
		const int fromX = std::max(0, -left);
		const int toX = std::min(popup.frame.width, composed.width - left);
		for (int y = std::max(0, -top); y < popup.frame.height && top + y < composed.height; y++) {
			if (fromX >= toX)
				break;
			std::copy(popup.frame.pixels.begin() + y * popup.frame.width + fromX,
				popup.frame.pixels.begin() + y * popup.frame.width + toX,
				composed.pixels.begin() + (top + y) * composed.width + left + fromX);
		}
	}
	PresentRendered(window, composed);
}

// On Wayland the title bar and border are the client's own (libdecor):
// drawn again when the window is activated or deactivated, and shown only
// with the window surface's next commit. Without one, the old title bar is
// gone and the new one waits.
void SdlBackend::RedrawDecoration(int32 id)
{
	if (fWayland)
		Redraw(id);
}

// The frame pixel for pixel from the window's top left corner; what it does
// not cover (the window grew before its next frame) in its background.
void SdlBackend::PresentRendered(Window& window, const Frame& frame)
{
	if (window.texture == nullptr || window.textureWidth != frame.width
		|| window.textureHeight != frame.height) {
		if (window.texture != nullptr)
			SDL_DestroyTexture(window.texture);
		window.texture = SDL_CreateTexture(window.renderer, SDL_PIXELFORMAT_ARGB8888,
			SDL_TEXTUREACCESS_STREAMING, frame.width, frame.height);
		window.textureWidth = frame.width;
		window.textureHeight = frame.height;
		if (window.texture == nullptr)
			return;
		SDL_SetTextureBlendMode(window.texture, SDL_BLENDMODE_NONE);
	}
	SDL_UpdateTexture(window.texture, nullptr, frame.pixels.data(), frame.width * 4);
	SDL_SetRenderDrawColor(window.renderer, (frame.background >> 16) & 0xff,
		(frame.background >> 8) & 0xff, frame.background & 0xff, 0xff);
	SDL_RenderClear(window.renderer);
	const SDL_Rect target = {0, 0, frame.width, frame.height};
	SDL_RenderCopy(window.renderer, window.texture, nullptr, &target);
	SDL_RenderPresent(window.renderer);
}

void SdlBackend::SetBusyCursor(bool busy)
{
	SDL_Cursor*& cursor = busy ? fBusyCursor : fArrowCursor;
	if (cursor == nullptr)
		cursor = SDL_CreateSystemCursor(busy ? SDL_SYSTEM_CURSOR_WAIT : SDL_SYSTEM_CURSOR_ARROW);
	if (cursor != nullptr)
		SDL_SetCursor(cursor);
}

void SdlBackend::WaitForEvents(DisplayServer& server, bigtime_t timeout)
{
	std::vector<int32> placed;
	placed.swap(fPlaced);
	for (int32 id : placed) {
		SDL_Window* window = Find(id);
		if (window == nullptr)
			continue;
		int left = 0, top = 0;
		SDL_GetWindowPosition(window, &left, &top);
		InputEvent moved;
		moved.type = InputEvent::kMoved;
		moved.window = id;
		moved.screen = BPoint(std::floor(left / fCoordScale), std::floor(top / fCoordScale));
		server.HandleInput(moved);
	}
	if (!placed.empty())
		timeout = 0;
	SDL_Event event;
	int ms = static_cast<int>((timeout + 999) / 1000);
	if (SDL_WaitEventTimeout(&event, ms) == 0)
		return;
	Handle(server, event);
	while (SDL_PollEvent(&event))
		Handle(server, event);
}

void SdlBackend::Wake()
{
	std::lock_guard<std::mutex> lock(fWakeLock);
	if (!fOpen)
		return;
	SDL_Event event;
	SDL_zero(event);
	event.type = fWakeEvent;
	SDL_PushEvent(&event);
}

BPoint SdlBackend::ScreenPoint(int32 id, int x, int y) const
{
	SDL_Window* window = Find(id);
	int left = 0, top = 0;
	if (window != nullptr)
		SDL_GetWindowPosition(window, &left, &top);
	return BPoint(std::floor((left + x) / fCoordScale), std::floor((top + y) / fCoordScale));
}

void SdlBackend::Handle(DisplayServer& server, const SDL_Event& event)
{
	InputEvent input;
	input.modifiers = ModifiersFrom(static_cast<uint16>(SDL_GetModState()));
	switch (event.type) {
		case SDL_MOUSEMOTION:
			input.type = InputEvent::kMouseMoved;
			input.window = IdOf(event.motion.windowID);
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
			input.buttons = event.type == SDL_MOUSEBUTTONDOWN ? ButtonFrom(event.button.button)
				: ButtonsFrom(SDL_GetMouseState(nullptr, nullptr));
			input.clicks = event.button.clicks;
			fLastMouse = input.screen;
			break;
		case SDL_MOUSEWHEEL:
			input.type = InputEvent::kWheel;
			input.window = IdOf(event.wheel.windowID);
			input.screen = fLastMouse;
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
	if (code >= SDLK_F1 && code <= SDLK_F12) {
		input.bytes.assign(1, static_cast<char>(B_FUNCTION_KEY));
		input.key = B_F1_KEY + static_cast<int32>(code - SDLK_F1);
	} else if (char byte = SpecialKeyByte(code)) {
		input.bytes.assign(1, byte);
		input.key = byte;
		input.rawChar = byte;
	} else if (code > 0 && code < 0x7f) {
		// Typed text comes as text input; only shortcuts and releases come here.
		if (down && !(input.modifiers & (B_COMMAND_KEY | B_OPTION_KEY)))
			return;
		char byte = static_cast<char>(code);
		if (input.modifiers & B_SHIFT_KEY)
			byte = static_cast<char>(toupper(static_cast<unsigned char>(byte)));
		input.bytes.assign(1, byte);
		input.key = code;
		input.rawChar = code;
	} else {
		return;
	}
	server.HandleInput(input);
}

void SdlBackend::HandleWindowEvent(DisplayServer& server, const SDL_WindowEvent& event)
{
	InputEvent input;
	input.window = IdOf(event.windowID);
	if (input.window == -1)
		return;
	switch (event.event) {
		case SDL_WINDOWEVENT_CLOSE:
			input.type = InputEvent::kCloseRequest;
			break;
		case SDL_WINDOWEVENT_SIZE_CHANGED:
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

void SdlBackend::SetClipboardText(const std::string& text)
{
	SDL_SetClipboardText(text.c_str());
}

std::string SdlBackend::ClipboardText()
{
	char* text = SDL_GetClipboardText();
	std::string result = text != nullptr ? text : "";
	SDL_free(text);
	return result;
}

}  // namespace

std::unique_ptr<Backend> MakeSdlBackend()
{
	return std::make_unique<SdlBackend>();
}

}  // namespace platform::detail
