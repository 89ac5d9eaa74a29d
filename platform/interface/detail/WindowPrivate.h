// The machinery behind a BWindow: its screen window, its frame buffer and
// redraw pacing, input dispatch to views, focus and shortcuts. The painting
// is FramePainter's, an open menu's popup MenuPopup's. Used with the window
// locked.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <cairo.h>

#include "../Window.h"
#include "FramePainter.h"
#include "MenuPopup.h"

class BMenu;
class BMenuBar;
class BMenuItem;

namespace platform::detail {

class WindowPrivate {
public:
	explicit WindowPrivate(BWindow* window);
	~WindowPrivate();
	WindowPrivate(const WindowPrivate&) = delete;
	WindowPrivate& operator=(const WindowPrivate&) = delete;

	int32 ScreenId() const { return fScreenId; }
	void OpenScreenWindow();
	void CloseScreenWindow();
	void SetShown(bool shown);
	// The window belongs to owner (null: to none) from its next showing on:
	// the window manager keeps it above owner and opens it over owner.
	void SetTransientFor(BWindow* owner);
	// The screen window this one belongs to when it shows (-1: none).
	int32 TransientOwner() const;
	bool Started() const { return fStarted; }
	void SetStarted() { fStarted = true; }

	// Drawing
	void Invalidate();
	void Redraw();
	// Draws the whole window now and hands the frame over (benchmarks).
	void RedrawNow();
	void DrewOutsideUpdate();   // a view drew with the window locked
	cairo_surface_t* Surface();
	double Scale() const { return fPainter.Scale(); }
	void SizeChanged();

	// Input, from BWindow::DispatchMessage
	// A modal window keeps the user from this one now: input that was
	// queued while the window was busy, before the modal window came up,
	// is dropped as it would have been had it come later.
	bool BlockedByModal() const;
	void HandleMouse(BMessage* message);
	void HandleWheel(BMessage* message);
	void HandleKeyDown(BMessage* message);
	void HandleKeyUp(BMessage* message);
	void HandlePulse();
	void ForgetView(BView* view);   // detached or deleted
	void ViewAttached(BView* view);
	BPoint LastMouse() const { return fLastMouse; }

	// Focus
	BView* Focus() const { return fFocus; }
	void SetFocusField(BView* view) { fFocus = view; }
	void NavigateFocus(bool forward);

	// Shortcuts
	void AddShortcut(uint32 key, uint32 modifiers, BMessage* message, BHandler* target);
	void RemoveShortcut(uint32 key, uint32 modifiers);

	// Menus
	BMenuBar* KeyMenuBar() const { return fKeyMenuBar; }
	void SetKeyMenuBar(BMenuBar* bar) { fKeyMenuBar = bar; }
	BButton* DefaultButton() const { return fDefaultButton; }
	void SetDefaultButton(BButton* button) { fDefaultButton = button; }
	// The open menu, and the menu bar tracking it.
	MenuPopup& Popup() { return fPopup; }
	const MenuPopup& Popup() const { return fPopup; }

	void SetPulseRate(bigtime_t rate);
	bigtime_t PulseRate() const { return fPulseRate; }

	// Converts between window coordinates and a view's own.
	static BPoint WindowToView(const BView* view, BPoint point);
	static BPoint ViewToWindow(const BView* view, BPoint point);

private:
	struct Shortcut {
		uint32 key;
		uint32 modifiers;
		std::unique_ptr<BMessage> message;
		BHandler* target;
	};

	void ScheduleUpdate();
	void EnsureSurface();
	bool HandleShortcut(const std::string& bytes, uint32 modifiers);
	bool MenuShortcut(BMenu* menu, char key, uint32 modifiers);
	void CollectNavigable(BView* view, std::vector<BView*>* list);
	void PulseTree(BView* view);

	BWindow* fWindow;
	int32 fScreenId = -1;
	bool fStarted = false;
	bool fShown = false;
	int32 fTransientFor = -1;
	FramePainter fPainter;
	MenuPopup fPopup;

	cairo_surface_t* fSurface = nullptr;
	bool fDirty = true;
	bool fUpdateScheduled = false;
	bigtime_t fLastDraw = 0;

	BView* fFocus = nullptr;
	BView* fMouseGrab = nullptr;
	BView* fMouseOver = nullptr;
	BPoint fLastMouse;

	std::vector<Shortcut> fShortcuts;
	BMenuBar* fKeyMenuBar = nullptr;
	BButton* fDefaultButton = nullptr;

	bigtime_t fPulseRate = 500000;
	bool fPulseOn = false;
};

}  // namespace platform::detail
