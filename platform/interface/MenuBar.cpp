/*
 * Runs the menus of a bar: it shows one submenu at a time in the window's popup, follows the mouse
 * and keys, and invokes the chosen item. OpenMenu makes this bar the popup's tracking bar and lets
 * the window prepare the items through MenusBeginning; CloseMenus resets that state and calls
 * MenusEnded. TrackMouse, which takes screen coordinates, and TrackKey act through these two and
 * Choose. fOpenIndex, -1 when nothing is open, is what IsTracking and OpenMenuPtr go by.
 */
#include "MenuBar.h"

#include "../app/AppDefs.h"
#include "../display/DisplayServer.h"
#include "InterfaceDefs.h"
#include "MenuItem.h"
#include "Window.h"
#include "detail/MenuMetricsPrivate.h"
#include "detail/WindowPrivate.h"

using namespace platform::detail;

BMenuBar::BMenuBar(BRect frame, const char* name, uint32 resizingMode, menu_layout layout,
	bool resizeToFit)
	: BMenu(name, layout), fResizeToFit(resizeToFit)
{
	MoveTo(frame.LeftTop());
	ResizeTo(frame.Width(), frame.Height());
	SetResizingMode(resizingMode);
	SetFlags(B_WILL_DRAW | B_FRAME_EVENTS);
}

BMenuBar::~BMenuBar()
{
	// This body runs before ~BMenu deletes the items, so the popup is closed while the open menu
	// still exists.
	if (Window() != nullptr && IsTracking())
		Window()->Private()->Popup().Close();
}

float BMenuBar::RowHeight() const
{
	BFont font;
	GetFont(&font);
	return MenuRowHeight(font);
}

void BMenuBar::AttachedToWindow()
{
	BMenu::AttachedToWindow();
	if (fResizeToFit) {
		// Frame().left is taken off so that the bar ends at the window's right edge: a window
		// width of 399 and a left of 10 give 389, which spans 10 to 399.
		float width = Window()->Bounds().Width() - Frame().left;
		ResizeTo(width, RowHeight() - 1);
	}
	// The first bar attached becomes the key menu bar; later ones leave it in place.
	if (Window()->KeyMenuBar() == nullptr)
		Window()->SetKeyMenuBar(this);
	LayoutItems();
}

void BMenuBar::GetPreferredSize(float* width, float* height)
{
	BMenu::GetPreferredSize(width, height);
	if (height != nullptr)
		*height = RowHeight() - 1;
}

void BMenuBar::Draw(BRect)
{
	LayoutItems();
	BRect bounds = Bounds();
	rgb_color background = ui_color(B_MENU_BACKGROUND_COLOR);
	for (int32 i = 0; i < CountItems(); i++)
		ItemAt(i)->Draw();
	SetHighColor(tint_color(background, B_DARKEN_2_TINT));
	StrokeLine(BPoint(bounds.left, bounds.bottom), BPoint(bounds.right, bounds.bottom));
}

BMenu* BMenuBar::OpenMenuPtr() const
{
	// Looked up by index on each call, so a submenu that has since been removed is not returned
	// from a stored pointer.
	return fOpenIndex >= 0 ? SubmenuAt(fOpenIndex) : nullptr;
}

void BMenuBar::MouseDown(BPoint where)
{
	LayoutItems();
	int32 index = ItemIndexAt(where);
	BMenuItem* item = ItemAt(index);
	if (item == nullptr)
		return;
	if (item->Submenu() != nullptr) {
		OpenMenu(index, false);
		return;
	}
	// An item without a menu acts at once.
	Window()->MenusBeginning();
	// Read between the two hooks because MenusBeginning is where the window brings the items'
	// states up to date.
	bool enabled = item->IsEnabled();
	Window()->MenusEnded();
	if (enabled)
		item->Invoke();
}

void BMenuBar::KeyDown(const char* bytes, int32 numBytes)
{
	BMenu::KeyDown(bytes, numBytes);
}

void BMenuBar::OpenMenu(int32 index, bool selectFirstItem)
{
	BWindow* window = Window();
	BMenuItem* item = ItemAt(index);
	if (window == nullptr || item == nullptr || item->Submenu() == nullptr)
		return;
	LayoutItems();
	MenuPopup& popup = window->Private()->Popup();
	// Going from one open menu to another does not pass through CloseMenus, so the old menu's
	// selection is cleared here, while fOpenIndex still names it.
	if (BMenu* previous = OpenMenuPtr())
		previous->Select(-1);
	popup.SetTrackingBar(this);
	// The window sets the items' states before the menu is drawn.
	window->MenusBeginning();
	if (popup.TrackingBar() != this)
		return;   // the hook closed the menus again
	// Fetched again because the hook may have changed the items, which would leave the earlier
	// pointer stale.
	item = ItemAt(index);
	if (item == nullptr || item->Submenu() == nullptr) {
		CloseMenus();
		return;
	}
	BMenu* menu = item->Submenu();
	fKeyboardOpened = selectFirstItem;
	// Remembered so that TrackMouse can ignore a move event that reports the pointer where it
	// already was, which would otherwise take over from the keyboard.
	if (DisplayServer* server = DisplayServer::Current(); server != nullptr && selectFirstItem)
		fPointerAtOpen = server->MousePosition();
	fOpenIndex = index;
	Select(index);
	menu->InvalidateLayout();
	// Starting at -1 with step 1 finds the first selectable item; a menu opened with the mouse
	// starts with none selected.
	menu->Select(selectFirstItem ? menu->NextSelectable(-1, 1) : -1);
	BPoint screen = ConvertToScreen(BPoint(item->Frame().left, Bounds().bottom + 1));
	popup.Open(menu, screen);
	fPopup = menu;
	Invalidate();
}

void BMenuBar::CloseMenus()
{
	BWindow* window = Window();
	// Makes a second call do nothing and keeps this bar from closing menus that another bar is
	// tracking.
	if (window == nullptr || window->Private()->Popup().TrackingBar() != this)
		return;
	if (BMenu* menu = OpenMenuPtr())
		menu->Select(-1);
	MenuPopup& popup = window->Private()->Popup();
	popup.Close();
	popup.SetTrackingBar(nullptr);
	fOpenIndex = -1;
	fKeyboardOpened = false;
	fPopup = nullptr;
	Select(-1);
	Invalidate();
	// Called last, so the hook finds no menu open and no tracking bar set.
	window->MenusEnded();
}

bool BMenuBar::IsTracking() const
{
	return fOpenIndex >= 0;
}

void BMenuBar::Choose(BMenu* menu, int32 index)
{
	BMenuItem* item = menu->ItemAt(index);
	if (item == nullptr || !menu->IsSelectable(index))
		return;
	// The item is checked before the menus close and invoked after, so its action runs with the
	// popup gone and MenusEnded already called.
	CloseMenus();
	item->Invoke();
}

void BMenuBar::TrackMouse(uint32 what, BPoint screen)
{
	if (fKeyboardOpened) {
		if (what == B_MOUSE_MOVED && screen == fPointerAtOpen)
			return;
		fKeyboardOpened = false;
	}
	MenuPopup& open = Window()->Private()->Popup();
	BMenu* menu = OpenMenuPtr();
	BRect popup = open.ScreenFrame();
	// The right and bottom edges belong to the popup, hence the + 1: with left 10 and right 109,
	// an x of 109.5 is inside and 110 is not.
	if (menu != nullptr && popup.IsValid() && screen.x >= popup.left && screen.x < popup.right + 1
		&& screen.y >= popup.top && screen.y < popup.bottom + 1) {
		int32 index = menu->ItemIndexAt(screen - popup.LeftTop());
		int32 selectable = menu->IsSelectable(index) ? index : -1;
		menu->Select(selectable);
		open.Invalidate();
		if (what == B_MOUSE_UP && selectable >= 0)
			Choose(menu, selectable);
		return;
	}
	BPoint local = ConvertFromScreen(screen);
	if (Bounds().Contains(local)) {
		int32 index = ItemIndexAt(local);
		if (what == B_MOUSE_DOWN) {
			// A press on the open menu's own title, or on a part of the bar without an item,
			// closes the menus. A release on the bar does nothing, so a plain click leaves the
			// menu open.
			if (index < 0 || index == fOpenIndex)
				CloseMenus();
			else
				OpenMenu(index, false);
		} else if (what == B_MOUSE_MOVED && index >= 0 && index != fOpenIndex
			&& SubmenuAt(index) != nullptr) {
			OpenMenu(index, false);
		}
		return;
	}
	// Outside both the popup and the bar only a press closes the menus; moves and releases leave
	// them open.
	if (what == B_MOUSE_DOWN)
		CloseMenus();
}

void BMenuBar::TrackKey(const char* bytes, int32)
{
	BMenu* menu = OpenMenuPtr();
	if (menu == nullptr) {
		CloseMenus();
		return;
	}
	MenuPopup& popup = Window()->Private()->Popup();
	int32 count = CountItems();
	switch (bytes[0]) {
		case B_ESCAPE:
			CloseMenus();
			return;
		case B_LEFT_ARROW:
		case B_RIGHT_ARROW: {
			int32 step = bytes[0] == B_LEFT_ARROW ? -1 : 1;
			int32 index = fOpenIndex;
			for (int32 tried = 0; tried < count; tried++) {
				// Adding count keeps the remainder from going negative: from 0 with step -1 and 4
				// items it gives 3. Items without a submenu are skipped, and after count steps the
				// search is back at the open one, which is then left alone.
				index = (index + step + count) % count;
				if (SubmenuAt(index) != nullptr)
					break;
			}
			if (index != fOpenIndex)
				OpenMenu(index, true);
			return;
		}
		case B_UP_ARROW:
		case B_DOWN_ARROW: {
			int32 step = bytes[0] == B_UP_ARROW ? -1 : 1;
			int32 next = menu->NextSelectable(menu->fSelected, step);
			menu->Select(next);
			popup.Invalidate();
			return;
		}
		case B_ENTER:
		case B_SPACE:
			// With nothing selected the key is ignored and the menu stays open.
			if (menu->fSelected >= 0)
				Choose(menu, menu->fSelected);
			return;
		default:
			return;
	}
}
