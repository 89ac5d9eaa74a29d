#include "WindowManager.h"

#include <SDL.h>
#include <SDL_syswm.h>

#include "RuntimeLibrary.h"

namespace platform::detail {

namespace {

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

}  // namespace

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

}  // namespace platform::detail
