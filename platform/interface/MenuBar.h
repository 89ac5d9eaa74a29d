// A menu whose items lie in a row at the top of a window; each item opens
// its menu in a popup window. It is the window's key menu bar: F10 opens its
// first menu, and shortcuts of its items work in the window.
#pragma once

#include "Menu.h"

namespace platform::detail {
class WindowPrivate;
}

class BMenuBar : public BMenu {
public:
	BMenuBar(BRect frame, const char* name,
		uint32 resizingMode = B_FOLLOW_LEFT_RIGHT | B_FOLLOW_TOP,
		menu_layout layout = B_ITEMS_IN_ROW, bool resizeToFit = true);
	~BMenuBar() override;

	void AttachedToWindow() override;   // fits itself to the window's width and one row's height
	void Draw(BRect updateRect) override;
	void MouseDown(BPoint where) override;
	void KeyDown(const char* bytes, int32 numBytes) override;
	void GetPreferredSize(float* width, float* height) override;

	// Opens the menu of item index (keyboard: select the first enabled item).
	void OpenMenu(int32 index, bool selectFirstItem);
	void CloseMenus();
	bool IsTracking() const;   // a menu of this bar is open

private:
	friend class platform::detail::WindowPrivate;

	void TrackMouse(uint32 what, BPoint screen);
	void TrackKey(const char* bytes, int32 key);
	void Choose(BMenu* menu, int32 index);
	BMenu* OpenMenuPtr() const;
	float RowHeight() const;

	bool fResizeToFit;
	int32 fOpenIndex = -1;
	// A menu opened from the keyboard keeps its selection until the pointer
	// really moves: a desktop reports a motion to where the pointer already
	// rests as the menu appears under it, and that must not pick an item.
	bool fKeyboardOpened = false;
	BPoint fPointerAtOpen;
	void* fPopup = nullptr;   // the popup window of the open menu
};
