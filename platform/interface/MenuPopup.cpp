/*
 * Shows one menu at a time in a borderless window of the display server, painting it through a
 * cairo surface that is kept between redraws. Open lends the menu the owner's BWindow, measures
 * and places it, then creates, paints and shows the server window; Close takes all of this back. A
 * null fMenu means closed, and Close, Invalidate and Redraw then do nothing.
 */
#include "detail/MenuPopup.h"

#include <algorithm>

#include "../display/DisplayServer.h"
#include "Menu.h"
#include "Window.h"
#include "detail/FramePainter.h"
#include "detail/ViewPrivate.h"

namespace platform::detail {

MenuPopup::MenuPopup(BWindow* window, const FramePainter& painter)
	: fWindow(window), fPainter(painter)
{
}

MenuPopup::~MenuPopup()
{
	Close();
}

int32 MenuPopup::Open(BMenu* menu, BPoint screen)
{
	// Runs before the checks, so even a failed Open leaves no earlier menu showing.
	Close();
	if (menu == nullptr || fOwnerId == -1)
		return -1;
	DisplayServer& server = DisplayServer::Get();
	ViewDrawState::SetWindowQuietly(menu, fWindow);
	fMenu = menu;
	float width = 0, height = 0;
	menu->GetPreferredSize(&width, &height);
	menu->MoveTo(0, 0);
	menu->ResizeTo(width, height);

	// Keep the whole menu on the desktop.
	BRect desktop = server.ScreenFrame();
	// With a right edge of 1023 and a width of 200, x = 900 moves to 823. A menu wider than the
	// desktop starts at its left edge.
	if (screen.x + width > desktop.right)
		screen.x = std::max(desktop.left, desktop.right - width);
	if (screen.y + height > desktop.bottom)
		screen.y = std::max(desktop.top, desktop.bottom - height);
	fFrame = BRect(screen.x, screen.y, screen.x + width, screen.y + height);

	ScreenWindowSpec spec;
	spec.title = menu->Name();
	spec.frame = fFrame;
	spec.look = B_NO_BORDER_WINDOW_LOOK;
	spec.popup = true;
	spec.owner = fOwnerId;
	spec.flags = B_AVOID_FOCUS | B_NOT_MOVABLE | B_NOT_RESIZABLE;
	fId = server.CreateWindow(spec, fWindow);
	// Painted before it is shown, so it does not appear empty.
	Redraw();
	server.ShowWindow(fId, true);
	return fId;
}

void MenuPopup::Close()
{
	if (fMenu == nullptr)
		return;
	if (DisplayServer* server = DisplayServer::Current(); server != nullptr && fId != -1)
		server->DestroyWindow(fId);
	fId = -1;
	// Contexts drawing on the surface go before the surface itself.
	ViewDrawState::ReleaseContexts(fMenu);
	ViewDrawState::SetWindowQuietly(fMenu, nullptr);
	fMenu = nullptr;
	if (fSurface != nullptr)
		cairo_surface_destroy(fSurface);
	fSurface = nullptr;
}

void MenuPopup::Invalidate()
{
	if (fMenu != nullptr)
		Redraw();
}

bool MenuPopup::IsRoot(const BView* root) const
{
	return root != nullptr && root == fMenu;
}

cairo_surface_t* MenuPopup::Surface(const BView* root)
{
	if (!IsRoot(root))
		return nullptr;
	BRect bounds = root->Bounds();
	// Reused while it fits the menu's bounds; the popup keeps ownership of what it returns.
	if (fPainter.Fits(fSurface, bounds))
		return fSurface;
	ViewDrawState::ReleaseContexts(fMenu);
	if (fSurface != nullptr)
		cairo_surface_destroy(fSurface);
	fSurface = fPainter.NewSurface(bounds);
	return fSurface;
}

void MenuPopup::Redraw()
{
	if (fMenu == nullptr)
		return;
	cairo_surface_t* surface = Surface(fMenu);
	ViewDrawState::ReleaseContexts(fMenu);
	cairo_t* cr = cairo_create(surface);
	fPainter.PaintTree(fMenu, cr, fMenu->Bounds(), B_ORIGIN);
	cairo_destroy(cr);
	fPainter.Present(surface, fId, fWindow);
}

}  // namespace platform::detail
