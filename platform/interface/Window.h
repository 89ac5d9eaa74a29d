// A window on the desktop: a looper whose thread starts with Show, holding a
// tree of views. Its frame is the content area in screen coordinates.
#pragma once

#include <memory>
#include <string>

#include "../app/Looper.h"
#include "../display/ScreenDefs.h"
#include "../support/Rect.h"
#include "View.h"

class BButton;
class BMenuBar;
class BMenuItem;

namespace platform::detail {
class WindowPrivate;
}

#define B_CURRENT_WORKSPACE 0
#define B_ALL_WORKSPACES 0xffffffff

class BWindow : public BLooper {
public:
	BWindow(BRect frame, const char* title, window_type type, uint32 flags,
		uint32 workspace = B_CURRENT_WORKSPACE);
	BWindow(BRect frame, const char* title, window_look look, window_feel feel, uint32 flags,
		uint32 workspace = B_CURRENT_WORKSPACE);
	~BWindow() override;   // deletes the views

	// Hooks, called in the window's thread with the window locked.
	void MessageReceived(BMessage* message) override;
	void DispatchMessage(BMessage* message, BHandler* handler) override;
	bool QuitRequested() override;   // default: true
	void Quit() override;            // closes and deletes the window with its views
	virtual void FrameMoved(BPoint newPosition);
	virtual void FrameResized(float newWidth, float newHeight);
	virtual void MenusBeginning();   // before any menu of the key menu bar opens
	virtual void MenusEnded();
	virtual void WindowActivated(bool active);
	virtual void Zoom(BPoint origin, float width, float height);

	// Show starts the thread on the first call; Show and Hide nest like the
	// platform's (a window is shown while the count is positive).
	virtual void Show();
	virtual void Hide();
	bool IsHidden() const;
	void Activate(bool active = true);
	bool IsActive() const;

	BRect Frame() const;    // screen coordinates of the content area
	BRect Bounds() const;   // (0, 0, width, height)
	void MoveTo(BPoint where);
	void MoveTo(float x, float y) { MoveTo(BPoint(x, y)); }
	void MoveBy(float dx, float dy);
	void ResizeTo(float width, float height);
	void ResizeBy(float dw, float dh);
	void CenterOnScreen();
	void SetTitle(const char* title);
	const char* Title() const;
	window_look Look() const { return fLook; }
	window_feel Feel() const { return fFeel; }
	window_type Type() const { return fType; }
	uint32 Flags() const { return fFlags; }
	status_t SetFlags(uint32 flags);
	void SetSizeLimits(float minWidth, float maxWidth, float minHeight, float maxHeight);

	// Views
	void AddChild(BView* child, BView* before = nullptr);
	bool RemoveChild(BView* child);
	int32 CountChildren() const;
	BView* ChildAt(int32 index) const;
	BView* FindView(const char* name) const;
	BView* FindView(BPoint point) const;   // the deepest visible view at point (window coordinates)
	BView* CurrentFocus() const;
	BView* RootView() const { return fTopView; }
	BMenuBar* KeyMenuBar() const;
	void SetKeyMenuBar(BMenuBar* bar);
	void SetDefaultButton(BButton* button);
	BButton* DefaultButton() const;
	void UpdateIfNeeded();
	void InvalidateLayout() {}

	BPoint ConvertToScreen(BPoint point) const;
	BRect ConvertToScreen(BRect rect) const;
	BPoint ConvertFromScreen(BPoint point) const;
	BRect ConvertFromScreen(BRect rect) const;

	// Keyboard shortcuts (B_COMMAND_KEY is Ctrl). Menu items add their own.
	void AddShortcut(uint32 key, uint32 modifiers, BMessage* message);
	void AddShortcut(uint32 key, uint32 modifiers, BMessage* message, BHandler* target);
	void RemoveShortcut(uint32 key, uint32 modifiers);

	// Moves the focus to the next (or previous) B_NAVIGABLE view.
	void NavigateFocus(bool forward);

	void SetPulseRate(bigtime_t rate);
	bigtime_t PulseRate() const;

	// The window this one works for, which a window manager keeps it above
	// and centres it on (WM_TRANSIENT_FOR) without making it modal; null
	// for none. Takes effect when the window is next shown.
	void SetTransientFor(BWindow* owner);

	// Internal state of the window machinery (display connection, frame
	// buffer, input dispatch); not for the program.
	platform::detail::WindowPrivate* Private() const { return fPrivate.get(); }

private:
	friend class BView;
	friend class platform::detail::WindowPrivate;

	void Init(BRect frame, const char* title);
	void ApplySize(float width, float height);
	void HandleResized(BMessage* message);
	void HandleActivated(BMessage* message);
	void NotifyActivated(BView* view, bool active);
	BView* ViewAt(BView* view, BPoint point) const;

	std::unique_ptr<platform::detail::WindowPrivate> fPrivate;
	BView* fTopView = nullptr;
	std::string fTitle;
	BRect fFrame;
	window_type fType = B_TITLED_WINDOW;
	window_look fLook = B_TITLED_WINDOW_LOOK;
	window_feel fFeel = B_NORMAL_WINDOW_FEEL;
	uint32 fFlags = 0;
	int32 fShowLevel = 1;   // shown while <= 0, as on the platform
	float fMinWidth = 0;
	float fMaxWidth = 32768;
	float fMinHeight = 0;
	float fMaxHeight = 32768;
	bool fActive = false;
};
