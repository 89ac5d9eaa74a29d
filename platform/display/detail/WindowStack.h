// The screen's windows in their order, front-most first; which of them has
// the keyboard; and which of them a modal window keeps the user from. The
// stack only decides: a change returns what it asks of the screen and of the
// windows (its effects), and the display server carries them out in that
// order. No threads, no backend; the server calls it under its own lock.
#pragma once

#include <map>
#include <vector>

#include "../Backend.h"

namespace platform::detail {

class WindowStack {
public:
	struct Effect {
		enum Kind {
			kRaise,         // bring window to the front of the screen
			kActivated,     // tell window that it is the active window now
			kDeactivated,   // tell window that it is no longer
			kFocus,         // give window the keyboard
			kModalFor,      // make window, a modal one, transient for other (-1: none)
		};
		Kind kind = kRaise;
		int32 window = -1;
		int32 other = -1;

		bool operator==(const Effect&) const = default;
	};
	using Effects = std::vector<Effect>;

	// A new window goes behind every other, hidden.
	void Add(int32 id, const ScreenWindowSpec& spec);
	// The keyboard of a window that goes away is handed on.
	Effects Remove(int32 id);
	// A shown window comes to the front and, unless it avoids the keyboard,
	// takes it; a hidden one gives it up. Nothing when the window already is
	// shown or hidden.
	Effects Show(int32 id, bool show);
	// The program asks for the window to be the active one. A window that a
	// modal one blocks stays where it is, and the modal one keeps the keyboard.
	Effects Activate(int32 id);
	// The user pressed a mouse button in the window.
	Effects Press(int32 id);
	// The desktop gave the window the keyboard itself.
	Effects DesktopFocused(int32 id);

	void SetFrame(int32 id, BRect frame);
	void SetTitle(int32 id, const std::string& title);
	void SetFlags(int32 id, uint32 flags);
	void SetTransientFor(int32 id, int32 parent);

	// The window as the server described it, or null.
	const ScreenWindowSpec* Spec(int32 id) const;
	bool IsVisible(int32 id) const;
	const std::vector<int32>& Order() const { return fOrder; }
	int32 Active() const { return fActive; }
	// The front-most shown modal window (-1: none). Every other window but
	// its own popups is blocked while it is up.
	int32 TopModal() const;
	bool IsBlocked(int32 id) const;
	// A popup's window, or the window itself.
	int32 OwnerOf(int32 id) const;
	// The front-most shown window at a screen position (-1: none).
	int32 WindowAt(BPoint screen) const;

private:
	struct Entry {
		ScreenWindowSpec spec;
		bool visible = false;
	};

	Entry* Find(int32 id);
	const Entry* Find(int32 id) const;
	bool TakesKeyboard(const Entry& entry) const;
	void Raise(int32 id, Effects& effects);
	// Popups above everything, then modal windows, then the rest; each group
	// keeps its order.
	void Restack();
	// Makes id, or the modal window blocking it, the active window. Unless
	// the desktop has just given id the keyboard itself, the screen is asked
	// to give it to the active window.
	void MakeActive(int32 id, bool desktopGaveIt, Effects& effects);
	void ActivateFrontmost(Effects& effects);
	// The active window lost its place (hidden or gone): the keyboard moves
	// to the front-most window left, or to none.
	void ReplaceActive(Effects& effects);
	void FocusActive(Effects& effects);

	std::map<int32, Entry> fEntries;
	std::vector<int32> fOrder;   // front-most first
	int32 fActive = -1;
};

}  // namespace platform::detail
