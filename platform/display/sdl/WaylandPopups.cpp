// On Wayland a menu's popup is drawn into its window's frame, not shown as
// a window of its own: finding the popup under the pointer, and showing a
// window's frame with its popups on it, and again when its decoration
// changed.
#include "SdlBackend.h"

#include <algorithm>
#include <cmath>

#include <SDL.h>

namespace platform::detail {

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

// The title bar and border are the client's own here (libdecor): drawn
// again when the window is activated or deactivated, and shown only with
// the window surface's next commit. Without one, the old title bar is gone
// and the new one waits.
void SdlBackend::RedrawDecoration(int32 id)
{
	if (fWayland)
		Redraw(id);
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

}  // namespace platform::detail
