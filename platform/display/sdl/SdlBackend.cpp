#include "SdlBackend.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include <SDL.h>

#include "../DisplayServer.h"
#include "../ScreenDefs.h"
#include "../detail/DesktopScale.h"
#include "TransientPlacement.h"
#include "Wayland.h"
#include "WindowIcon.h"
#include "WindowManager.h"

namespace platform::detail {

namespace {

// Why neither of the desktop's drivers started, naming where they looked.
std::string NoDesktopAnswers()
{
	std::string why = "no X server or Wayland compositor answers";
	const char* x = getenv("DISPLAY");
	const char* wayland = getenv("WAYLAND_DISPLAY");
	std::string where;
	if (x != nullptr && *x != '\0')
		where = std::string("DISPLAY=") + x;
	if (wayland != nullptr && *wayland != '\0')
		where += (where.empty() ? "" : ", ") + std::string("WAYLAND_DISPLAY=") + wayland;
	return where.empty() ? why : why + " (" + where + ")";
}

}  // namespace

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
	// Left to itself SDL falls back to a driver that shows nothing (its
	// off-screen one) when no desktop answers, and the program would run
	// on unseen. Only a driver the user names may be such a one. Wayland is
	// tried where the environment names a compositor, as X is first.
	const char* named = getenv("SDL_VIDEODRIVER");
	const bool chosen = named != nullptr && *named != '\0';
	if (!chosen) {
		const char* wayland = getenv("WAYLAND_DISPLAY");
		SDL_SetHint(SDL_HINT_VIDEODRIVER,
			wayland != nullptr && *wayland != '\0' ? "x11,wayland" : "x11");
	}
	if (SDL_Init(SDL_INIT_VIDEO) != 0) {
		*error = chosen ? SDL_GetError() : NoDesktopAnswers();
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
	CloseWindowManager();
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
	if (NeedsMotifHints(spec))
		SetMotifHints(window, spec);
	if (!spec.popup && fIcon != nullptr)
		SDL_SetWindowIcon(window, fIcon);
	Window& entry = fWindows[id];
	entry.window = window;
	entry.spec = spec;
	entry.renderer = renderer;
	entry.contentX = Coords(spec.frame.left);
	entry.contentY = Coords(spec.frame.top);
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
	auto it = fWindows.find(id);
	if (it == fWindows.end())
		return;
	Window& entry = it->second;
	if (entry.inWindow) {
		if (entry.shown != show) {
			entry.shown = show;
			Redraw(entry.spec.owner);
		}
		return;
	}
	SDL_Window* window = entry.window;
	const bool mapped = (SDL_GetWindowFlags(window) & SDL_WINDOW_SHOWN) != 0;
	if (!show) {
		// Where the window manager or the user last put it, for the next
		// mapping.
		if (mapped && Managed(entry))
			SDL_GetWindowPosition(window, &entry.contentX, &entry.contentY);
		SDL_HideWindow(window);
		return;
	}
	if (!mapped && Managed(entry)) {
		MarkDialog(entry, false);
		if (!entry.measured)
			Measure(entry, FramedWindow());
		SDL_SetWindowPosition(window, entry.contentX - entry.extents.left,
			entry.contentY - entry.extents.top);
	}
	SDL_ShowWindow(window);
}

// Marks a window that works for another one (transient) and every modal
// one a dialog to the window manager, and the modal ones modal.
void SdlBackend::MarkDialog(Window& window, bool transient)
{
	const bool modal = IsModalFeel(window.spec.feel);
	if (transient || modal || window.spec.look == B_MODAL_WINDOW_LOOK)
		SetDialogHints(window.window, modal);
}

// The frame the window manager will give the window on its next mapping.
void SdlBackend::Measure(Window& window, SDL_Window* framed)
{
	FrameExtentsOf(window.window, framed, &window.extents);
	window.measured = true;
}

// A window of the program's that the window manager frames now, or null.
SDL_Window* SdlBackend::FramedWindow() const
{
	for (const auto& [id, window] : fWindows) {
		if (Managed(window) && (SDL_GetWindowFlags(window.window) & SDL_WINDOW_SHOWN))
			return window.window;
	}
	return nullptr;
}

void SdlBackend::MoveWindow(int32 id, BPoint where)
{
	if (auto it = fWindows.find(id); it != fWindows.end() && it->second.inWindow) {
		it->second.where = where;
		if (it->second.shown)
			Redraw(it->second.spec.owner);
		return;
	}
	auto it = fWindows.find(id);
	if (it == fWindows.end() || it->second.window == nullptr)
		return;
	it->second.contentX = Coords(where.x);
	it->second.contentY = Coords(where.y);
	// A mapped window SDL moves by its content; a hidden one is moved so
	// when it is mapped.
	SDL_SetWindowPosition(it->second.window, Coords(where.x), Coords(where.y));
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
	const bool hinted = NeedsMotifHints(it->second.spec);
	it->second.spec.flags = flags;
	if (hinted || NeedsMotifHints(it->second.spec)) {
		SetMotifHints(it->second.window, it->second.spec);
		// Other decorations may make another frame.
		it->second.measured = false;
	}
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
	if (it == fWindows.end() || owner == nullptr || it->second.spec.popup
		|| it->second.inWindow)
		return;
	Window& entry = it->second;
	SDL_Window* window = entry.window;
	if (IsModalFeel(entry.spec.feel) || !SetTransientHint(window, owner))
		SDL_SetWindowModalFor(window, owner);
	// Without a window manager windows stand where the program puts them.
	if (!fWindowManager || (SDL_GetWindowFlags(window) & SDL_WINDOW_SHOWN))
		return;
	PlacementBox around;
	SDL_GetWindowPosition(owner, &around.x, &around.y);
	SDL_GetWindowSize(owner, &around.width, &around.height);
	int width = 0, height = 0;
	SDL_GetWindowSize(window, &width, &height);
	FrameExtents frame;
	if (Managed(entry)) {
		MarkDialog(entry, true);
		if (!entry.measured)
			Measure(entry, owner);
		frame = entry.extents;
	}
	// Centred, and on the screen where the screen is known.
	int x = around.x + (around.width - width) / 2;
	int y = around.y + (around.height - height) / 2;
	SDL_Rect bounds;
	const int display = std::max(0, SDL_GetWindowDisplayIndex(owner));
	if (SDL_GetDisplayUsableBounds(display, &bounds) == 0)
		PlaceCentred(around, width, height, frame, PlacementBox{bounds.x, bounds.y, bounds.w,
			bounds.h}, &x, &y);
	entry.contentX = x;
	entry.contentY = y;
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


bool SdlBackend::PopupShown() const
{
	for (const auto& [id, window] : fWindows) {
		if (window.spec.popup && (window.inWindow ? window.shown
				: (SDL_GetWindowFlags(window.window) & SDL_WINDOW_SHOWN) != 0))
			return true;
	}
	return false;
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
		auto it = fWindows.find(id);
		if (it == fWindows.end() || it->second.window == nullptr)
			continue;
		// Where the content stands, or will once the window is mapped.
		const int left = it->second.contentX, top = it->second.contentY;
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

std::unique_ptr<Backend> MakeSdlBackend()
{
	return std::make_unique<SdlBackend>();
}

}  // namespace platform::detail
