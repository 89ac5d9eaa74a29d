// The popup of a window's open menu: a borderless screen window of its own
// that shows one BMenu, and the menu bar that tracks the mouse and keys
// while it is open. The menu belongs to the window that opened it but lies
// outside its view tree, so its drawing lands on the popup's surface.
#pragma once

#include <cairo.h>

#include "../../support/Rect.h"
#include "../../support/SupportDefs.h"

class BMenu;
class BMenuBar;
class BView;
class BWindow;

namespace platform::detail {

class FramePainter;

class MenuPopup {
public:
	MenuPopup(BWindow* window, const FramePainter& painter);
	~MenuPopup();
	MenuPopup(const MenuPopup&) = delete;
	MenuPopup& operator=(const MenuPopup&) = delete;

	// The screen window the popup belongs to; -1 while there is none.
	void SetOwner(int32 screenId) { fOwnerId = screenId; }

	// Shows menu at a screen position, kept on the desktop; returns the
	// popup's screen window id, or -1 when the window has no screen window.
	int32 Open(BMenu* menu, BPoint screen);
	void Close();
	void Invalidate();   // redraws the open menu now
	void Redraw();       // after the window's frame: the popup is drawn over it

	BMenu* Menu() const { return fMenu; }
	BRect ScreenFrame() const { return fFrame; }
	bool IsRoot(const BView* root) const;
	BPoint Origin() const { return fFrame.LeftTop(); }   // screen position of the menu
	cairo_surface_t* Surface(const BView* root);   // null unless root is the open menu

	void SetTrackingBar(BMenuBar* bar) { fTrackingBar = bar; }
	BMenuBar* TrackingBar() const { return fTrackingBar; }

private:
	BWindow* fWindow;
	const FramePainter& fPainter;
	int32 fOwnerId = -1;

	BMenu* fMenu = nullptr;
	int32 fId = -1;
	BRect fFrame;
	cairo_surface_t* fSurface = nullptr;
	BMenuBar* fTrackingBar = nullptr;
};

}  // namespace platform::detail
