// The desktop through SDL2: one SDL window per screen window, frames copied
// into streaming textures, menus in borderless always-on-top popups.
#pragma once

#include <atomic>
#include <cmath>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "../Backend.h"
#include "WindowManager.h"

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;
struct SDL_Cursor;
struct SDL_Surface;
struct SDL_KeyboardEvent;
struct SDL_WindowEvent;
union SDL_Event;

namespace platform::detail {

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
		// On X under a window manager a window is mapped with its frame's
		// top left where the window's position says: while it is hidden its
		// content's place is kept here, and its frame, measured before its
		// first mapping (and again once its decorations may have changed),
		// so that the content stands where it was put.
		int contentX = 0;
		int contentY = 0;
		bool measured = false;
		FrameExtents extents;
	};

	SDL_Window* Find(int32 id) const;
	int32 IdOf(uint32 sdlId) const;
	BPoint ScreenPoint(int32 id, int x, int y) const;
	void Handle(DisplayServer& server, const SDL_Event& event);
	void HandleKey(DisplayServer& server, const SDL_KeyboardEvent& key, bool down);
	void HandleWindowEvent(DisplayServer& server, const SDL_WindowEvent& event);
	bool PopupShown() const;
	int32 PopupAt(int32 owner, BPoint screen) const;
	// The window the pointer is in: a popup drawn into this one, or itself.
	int32 WindowUnder(int32 id, BPoint screen) const
	{
		const int32 popup = fWayland ? PopupAt(id, screen) : -1;
		return popup != -1 ? popup : id;
	}
	bool Managed(const Window& window) const
	{
		return fWindowManager && !fWayland && !window.inWindow && !window.spec.popup;
	}
	void MarkDialog(Window& window, bool transient);
	void Measure(Window& window, SDL_Window* framed);
	SDL_Window* FramedWindow() const;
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

std::unique_ptr<Backend> MakeSdlBackend();

}  // namespace platform::detail
