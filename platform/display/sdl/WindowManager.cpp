#include "WindowManager.h"

#include <algorithm>
#include <poll.h>
#include <vector>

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
	// The program's own events go to the root window, which never goes
	// away; only SDL's wake-up goes to windows.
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

// The Xlib calls this file makes, looked up once.
struct Xlib {
	Atom (*internAtom)(Display*, const char*, Bool) = nullptr;
	int (*getProperty)(Display*, ::Window, Atom, long, long, Bool, Atom, Atom*, int*,
		unsigned long*, unsigned long*, unsigned char**) = nullptr;
	int (*changeProperty)(Display*, ::Window, Atom, Atom, int, int, const unsigned char*,
		int) = nullptr;
	int (*free)(void*) = nullptr;
	int (*flush)(Display*) = nullptr;
	int (*sync)(Display*, Bool) = nullptr;
	Display* (*open)(const char*) = nullptr;
	char* (*displayString)(Display*) = nullptr;
	int (*connection)(Display*) = nullptr;
	::Window (*root)(Display*) = nullptr;
	int (*selectInput)(Display*, ::Window, long) = nullptr;
	Status (*sendEvent)(Display*, ::Window, Bool, long, XEvent*) = nullptr;
	int (*pending)(Display*) = nullptr;
	int (*nextEvent)(Display*, XEvent*) = nullptr;
	int (*close)(Display*) = nullptr;
	char* (*resourceManagerString)(Display*) = nullptr;
	int (*setTransientForHint)(Display*, ::Window, ::Window) = nullptr;
	bool loaded = false;
};

const Xlib& X()
{
	static const Xlib xlib = [] {
		Xlib table;
		void* x11 = LibX11();
		if (x11 == nullptr)
			return table;
		table.internAtom = Symbol<decltype(table.internAtom)>(x11, "XInternAtom");
		table.getProperty = Symbol<decltype(table.getProperty)>(x11, "XGetWindowProperty");
		table.changeProperty = Symbol<decltype(table.changeProperty)>(x11, "XChangeProperty");
		table.free = Symbol<decltype(table.free)>(x11, "XFree");
		table.flush = Symbol<decltype(table.flush)>(x11, "XFlush");
		table.sync = Symbol<decltype(table.sync)>(x11, "XSync");
		table.open = Symbol<decltype(table.open)>(x11, "XOpenDisplay");
		table.displayString = Symbol<decltype(table.displayString)>(x11, "XDisplayString");
		table.connection = Symbol<decltype(table.connection)>(x11, "XConnectionNumber");
		table.root = Symbol<decltype(table.root)>(x11, "XDefaultRootWindow");
		table.selectInput = Symbol<decltype(table.selectInput)>(x11, "XSelectInput");
		table.sendEvent = Symbol<decltype(table.sendEvent)>(x11, "XSendEvent");
		table.pending = Symbol<decltype(table.pending)>(x11, "XPending");
		table.nextEvent = Symbol<decltype(table.nextEvent)>(x11, "XNextEvent");
		table.close = Symbol<decltype(table.close)>(x11, "XCloseDisplay");
		table.resourceManagerString = Symbol<decltype(table.resourceManagerString)>(x11,
			"XResourceManagerString");
		table.setTransientForHint = Symbol<decltype(table.setTransientForHint)>(x11,
			"XSetTransientForHint");
		table.loaded = table.internAtom && table.getProperty && table.changeProperty
			&& table.free && table.flush && table.sync && table.open && table.displayString
			&& table.connection && table.root && table.selectInput && table.sendEvent
			&& table.pending && table.nextEvent && table.close && table.resourceManagerString
			&& table.setTransientForHint;
		return table;
	}();
	return xlib;
}

// The atoms of a window's property of atoms (_NET_WM_STATE, _NET_SUPPORTED).
std::vector<Atom> AtomList(Display* display, ::Window window, Atom property)
{
	std::vector<Atom> atoms;
	Atom type = 0;
	int format = 0;
	unsigned long count = 0, after = 0;
	unsigned char* data = nullptr;
	if (X().getProperty(display, window, property, 0, 4096, False, XA_ATOM, &type, &format,
			&count, &after, &data) == Success && data != nullptr && format == 32) {
		const long* items = reinterpret_cast<const long*>(data);
		for (unsigned long i = 0; i < count; i++)
			atoms.push_back(static_cast<Atom>(items[i]));
	}
	if (data != nullptr)
		X().free(data);
	return atoms;
}

// _NET_FRAME_EXTENTS as it stands; false where the window has none.
bool ReadFrameExtents(Display* display, ::Window window, FrameExtents* extents)
{
	const Atom property = X().internAtom(display, "_NET_FRAME_EXTENTS", False);
	Atom type = 0;
	int format = 0;
	unsigned long count = 0, after = 0;
	unsigned char* data = nullptr;
	bool found = false;
	if (X().getProperty(display, window, property, 0, 4, False, XA_CARDINAL, &type, &format,
			&count, &after, &data) == Success && data != nullptr && format == 32 && count == 4) {
		const long* items = reinterpret_cast<const long*>(data);
		extents->left = static_cast<int>(items[0]);
		extents->right = static_cast<int>(items[1]);
		extents->top = static_cast<int>(items[2]);
		extents->bottom = static_cast<int>(items[3]);
		found = true;
	}
	if (data != nullptr)
		X().free(data);
	return found;
}

// A connection of the backend's own, on which the window manager's answers
// are waited for: SDL's connection delivers its events to SDL alone.
struct OwnConnection {
	Display* display = nullptr;
	bool asked = false;           // opened once, or tried to
	bool requestsExtents = false; // the manager answers _NET_REQUEST_FRAME_EXTENTS
};

OwnConnection sOwn;

Display* Own(Display* like)
{
	if (sOwn.asked)
		return sOwn.display;
	sOwn.asked = true;
	sOwn.display = X().open(X().displayString(like));
	if (sOwn.display == nullptr)
		return nullptr;
	const Atom supported = X().internAtom(sOwn.display, "_NET_SUPPORTED", False);
	const Atom request = X().internAtom(sOwn.display, "_NET_REQUEST_FRAME_EXTENTS", False);
	const std::vector<Atom> atoms = AtomList(sOwn.display, X().root(sOwn.display), supported);
	sOwn.requestsExtents = std::find(atoms.begin(), atoms.end(), request) != atoms.end();
	return sOwn.display;
}

// Longest the window manager is waited for to say how large a frame it
// will give a window; it answers at once where it answers at all.
constexpr int kFrameAnswerMs = 250;

// Asks the window manager for the frame it will put around the window, not
// yet mapped, and waits for the answer.
bool RequestFrameExtents(Display* own, ::Window window, FrameExtents* extents)
{
	const Atom property = X().internAtom(own, "_NET_FRAME_EXTENTS", False);
	X().selectInput(own, window, PropertyChangeMask);
	XEvent request = {};
	request.xclient.type = ClientMessage;
	request.xclient.window = window;
	request.xclient.message_type = X().internAtom(own, "_NET_REQUEST_FRAME_EXTENTS", False);
	request.xclient.format = 32;
	X().sendEvent(own, X().root(own), False, SubstructureRedirectMask | SubstructureNotifyMask,
		&request);
	X().flush(own);
	bool answered = false;
	const Uint64 deadline = SDL_GetTicks64() + kFrameAnswerMs;
	while (!answered) {
		while (!answered && X().pending(own) > 0) {
			XEvent event;
			X().nextEvent(own, &event);
			answered = event.type == PropertyNotify && event.xproperty.window == window
				&& event.xproperty.atom == property;
		}
		const Uint64 now = SDL_GetTicks64();
		if (answered || now >= deadline)
			break;
		pollfd wait = {X().connection(own), POLLIN, 0};
		poll(&wait, 1, static_cast<int>(deadline - now));
	}
	X().selectInput(own, window, NoEventMask);
	X().flush(own);
	return ReadFrameExtents(own, window, extents);
}

}  // namespace

// The desktop's font DPI from the X resources (Xft.dpi) and whether a window
// manager runs (it names itself on the root window), read through a libX11
// loaded at run time so that the program does not link X11 itself. Without
// X (Wayland) the compositor is the window manager.
DesktopTraits ReadDesktopTraits()
{
	DesktopTraits traits;
	const Xlib& x = X();
	if (!x.loaded)
		return traits;
	Display* display = x.open(nullptr);
	if (display == nullptr)
		return traits;
	if (const char* text = x.resourceManagerString(display))
		traits.resources = text;
	// Only looked up, never created: no atom means no manager ever ran.
	Atom check = x.internAtom(display, "_NET_SUPPORTING_WM_CHECK", True);
	Atom type = 0;
	unsigned long count = 0, after = 0;
	int format = 0;
	unsigned char* data = nullptr;
	constexpr Atom kWindowType = 33;   // XA_WINDOW
	traits.windowManager = check != 0
		&& x.getProperty(display, x.root(display), check, 0, 1, False, kWindowType, &type,
			   &format, &count, &after, &data) == 0
		&& count == 1;
	if (data != nullptr)
		x.free(data);
	x.close(display);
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

bool NeedsMotifHints(const ScreenWindowSpec& spec)
{
	return !spec.popup && ((spec.flags & B_NOT_CLOSABLE) || IsModalFeel(spec.feel));
}

// Tells the window manager what the window's flags allow, so that it offers
// no close button on a window that cannot be closed. X only, through a
// libX11 loaded at run time like the rest of this file's X calls.
void SetMotifHints(SDL_Window* window, const ScreenWindowSpec& spec)
{
	SDL_SysWMinfo info;
	if (!X11Info(window, &info))
		return;
	const Xlib& x = X();
	if (!x.loaded)
		return;
	Display* display = info.info.x11.display;
	const Atom hintsAtom = x.internAtom(display, "_MOTIF_WM_HINTS", False);
	if (hintsAtom == 0)
		return;
	unsigned long functions = kMotifMove;
	// A modal window minimised or maximised would leave the window it blocks
	// blocked with nothing in sight to answer.
	const bool modal = IsModalFeel(spec.feel);
	if (!modal && !(spec.flags & B_NOT_MINIMIZABLE))
		functions |= kMotifMinimize;
	if (!(spec.flags & B_NOT_RESIZABLE))
		functions |= kMotifResize;
	if (!modal && !(spec.flags & (B_NOT_RESIZABLE | B_NOT_ZOOMABLE)))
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
	x.changeProperty(display, info.info.x11.window, hintsAtom, hintsAtom, 32, kReplace,
		reinterpret_cast<const unsigned char*>(hints), 5);
	x.flush(display);
}

// Tells the window manager that the window belongs to parent, without the
// modal state that SDL's own call adds on X: a panel is no modal window.
// False where the windows are not X windows.
bool SetTransientHint(SDL_Window* window, SDL_Window* parent)
{
	SDL_SysWMinfo info, parentInfo;
	if (!X11Info(window, &info) || !X11Info(parent, &parentInfo))
		return false;
	const Xlib& x = X();
	if (!x.loaded)
		return false;
	x.setTransientForHint(info.info.x11.display, info.info.x11.window,
		parentInfo.info.x11.window);
	x.flush(info.info.x11.display);
	return true;
}

void SetDialogHints(SDL_Window* window, bool modal)
{
	SDL_SysWMinfo info;
	if (!X11Info(window, &info) || !X().loaded)
		return;
	Display* display = info.info.x11.display;
	const ::Window xwindow = info.info.x11.window;
	const Atom type = X().internAtom(display, "_NET_WM_WINDOW_TYPE", False);
	const Atom dialog = X().internAtom(display, "_NET_WM_WINDOW_TYPE_DIALOG", False);
	const long types[] = {static_cast<long>(dialog)};
	X().changeProperty(display, xwindow, type, XA_ATOM, 32, PropModeReplace,
		reinterpret_cast<const unsigned char*>(types), 1);
	// Before the window is mapped its state is the client's to write; the
	// manager takes it from there on mapping.
	const Atom state = X().internAtom(display, "_NET_WM_STATE", False);
	const Atom modalState = X().internAtom(display, "_NET_WM_STATE_MODAL", False);
	std::vector<Atom> states = AtomList(display, xwindow, state);
	const auto found = std::find(states.begin(), states.end(), modalState);
	if (modal == (found != states.end())) {
		X().flush(display);
		return;
	}
	if (modal)
		states.push_back(modalState);
	else
		states.erase(found);
	std::vector<long> items(states.begin(), states.end());
	X().changeProperty(display, xwindow, state, XA_ATOM, 32, PropModeReplace,
		reinterpret_cast<const unsigned char*>(items.data()), static_cast<int>(items.size()));
	X().flush(display);
}

bool FrameExtentsOf(SDL_Window* window, SDL_Window* framed, FrameExtents* extents)
{
	*extents = FrameExtents();
	SDL_SysWMinfo info;
	if (!X11Info(window, &info) || !X().loaded)
		return false;
	// The hints that decide the frame reach the server before the question.
	X().sync(info.info.x11.display, False);
	Display* own = Own(info.info.x11.display);
	if (own != nullptr && sOwn.requestsExtents
		&& RequestFrameExtents(own, info.info.x11.window, extents))
		return true;
	// A manager that does not answer ahead frames this window as it frames
	// the one it manages now, as far as can be told.
	if (framed == nullptr)
		return true;
	int top = 0, left = 0, bottom = 0, right = 0;
	if (SDL_GetWindowBordersSize(framed, &top, &left, &bottom, &right) == 0)
		*extents = FrameExtents{left, right, top, bottom};
	return true;
}

void CloseWindowManager()
{
	if (sOwn.display != nullptr && X().loaded)
		X().close(sOwn.display);
	sOwn = OwnConnection();
}

}  // namespace platform::detail
