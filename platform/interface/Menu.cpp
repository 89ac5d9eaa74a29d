/*
 * Keeps a menu's ordered items, gives each a frame and tracks the selected one. Changes to the
 * list only mark the layout as stale; the frames are worked out when drawing or a size request
 * next calls LayoutItems. Menus form a tree: an item may hold a submenu, and fSuperitem leads back
 * up, which is how the enabled state and the owning window are found. The mouse hooks do nothing
 * here, and the selection is changed through Select.
 */
#include "Menu.h"

#include <algorithm>
#include <cstring>

#include "InterfaceDefs.h"
#include "MenuBar.h"
#include "MenuItem.h"
#include "SeparatorItem.h"
#include "Window.h"
#include "detail/MenuMetricsPrivate.h"
#include "detail/WindowPrivate.h"

using namespace platform::detail;

BMenu::BMenu(const char* name, menu_layout layout)
	: BView(BRect(0, 0, 0, 0), name, B_FOLLOW_NONE, B_WILL_DRAW), fLayout(layout)
{
	SetViewColor(ui_color(B_MENU_BACKGROUND_COLOR));
	SetLowColor(ui_color(B_MENU_BACKGROUND_COLOR));
}

BMenu::~BMenu()
{
	// A menu deleted while it is open takes its popup with it.
	if (BWindow* window = Window(); window != nullptr && window->Private()->Popup().IsRoot(this)) {
		// The tracking bar closes its menus before the popup itself is closed.
		MenuPopup& popup = window->Private()->Popup();
		if (BMenuBar* bar = popup.TrackingBar())
			bar->CloseMenus();
		popup.Close();
	}
	// The list is emptied first and each item is detached before it is deleted, so code run by an
	// item's destructor finds neither a menu to leave nor a list with freed items in it.
	std::vector<BMenuItem*> items;
	items.swap(fItems);
	for (BMenuItem* item : items) {
		item->fMenu = nullptr;
		delete item;
	}
}

// ---- items -------------------------------------------------------------------

bool BMenu::AddItem(BMenuItem* item)
{
	return AddItem(item, CountItems());
}

// On success the menu owns the item and deletes it in its destructor; on failure the caller keeps
// it. An item can be in one menu at a time, and an index equal to the count appends.
bool BMenu::AddItem(BMenuItem* item, int32 index)
{
	if (item == nullptr || item->fMenu != nullptr || index < 0 || index > CountItems())
		return false;
	fItems.insert(fItems.begin() + index, item);
	item->fMenu = this;
	// Keeps the selection on the same item: with item 2 selected, inserting at 1 makes it 3.
	if (fSelected >= index)
		fSelected++;
	InvalidateLayout();
	return true;
}

bool BMenu::AddItem(BMenu* submenu)
{
	return AddItem(submenu, CountItems());
}

bool BMenu::AddItem(BMenu* submenu, int32 index)
{
	if (submenu == nullptr || submenu->fSuperitem != nullptr)
		return false;
	auto* item = new BMenuItem(submenu);
	if (AddItem(item, index))
		return true;
	delete item;
	return false;
}

bool BMenu::AddSeparatorItem()
{
	return AddItem(new BSeparatorItem());
}

// The caller owns the returned item. Removing the selected item clears the selection; removing one
// before it shifts the index down, so 3 becomes 2.
BMenuItem* BMenu::RemoveItem(int32 index)
{
	if (index < 0 || index >= CountItems())
		return nullptr;
	BMenuItem* item = fItems[index];
	fItems.erase(fItems.begin() + index);
	item->fMenu = nullptr;
	item->fSelected = false;
	if (fSelected == index)
		fSelected = -1;
	else if (fSelected > index)
		fSelected--;
	InvalidateLayout();
	return item;
}

// The item is only taken out, not deleted, and belongs to the caller again.
bool BMenu::RemoveItem(BMenuItem* item)
{
	int32 index = IndexOf(item);
	if (index < 0)
		return false;
	RemoveItem(index);
	return true;
}

bool BMenu::RemoveItems(int32 index, int32 count, bool deleteItems)
{
	if (index < 0 || count < 0 || index + count > CountItems())
		return false;
	for (int32 i = 0; i < count; i++) {
		// The same index is used each time because the following items move down. Without
		// deleteItems the caller needs its own pointers to the items.
		BMenuItem* item = RemoveItem(index);
		if (deleteItems)
			delete item;
	}
	return true;
}

BMenuItem* BMenu::ItemAt(int32 index) const
{
	if (index < 0 || index >= CountItems())
		return nullptr;
	return fItems[index];
}

BMenu* BMenu::SubmenuAt(int32 index) const
{
	BMenuItem* item = ItemAt(index);
	return item != nullptr ? item->Submenu() : nullptr;
}

int32 BMenu::CountItems() const
{
	return static_cast<int32>(fItems.size());
}

int32 BMenu::IndexOf(BMenuItem* item) const
{
	auto it = std::find(fItems.begin(), fItems.end(), item);
	return it == fItems.end() ? -1 : static_cast<int32>(it - fItems.begin());
}

int32 BMenu::IndexOf(BMenu* submenu) const
{
	for (int32 i = 0; i < CountItems(); i++) {
		if (fItems[i]->Submenu() == submenu)
			return i;
	}
	return -1;
}

// Searches depth first in item order, so a match inside an earlier submenu wins over a later item
// of this menu.
BMenuItem* BMenu::FindItem(const char* label) const
{
	if (label == nullptr)
		return nullptr;
	for (BMenuItem* item : fItems) {
		if (strcmp(item->Label(), label) == 0)
			return item;
		if (item->Submenu() != nullptr)
			if (BMenuItem* found = item->Submenu()->FindItem(label))
				return found;
	}
	return nullptr;
}

BMenuItem* BMenu::FindItem(uint32 command) const
{
	for (BMenuItem* item : fItems) {
		// An item without a message has no command to compare and is passed over, but its submenu
		// is still searched.
		if (item->Message() != nullptr && item->Command() == command)
			return item;
		if (item->Submenu() != nullptr)
			if (BMenuItem* found = item->Submenu()->FindItem(command))
				return found;
	}
	return nullptr;
}

// Looks at this menu's own items only, not into submenus.
BMenuItem* BMenu::FindMarked() const
{
	for (BMenuItem* item : fItems) {
		if (item->IsMarked())
			return item;
	}
	return nullptr;
}

BMenu* BMenu::Supermenu() const
{
	return fSuperitem != nullptr ? fSuperitem->Menu() : nullptr;
}

// Stops at the first failure, and the items before it keep the new target. Items of submenus are
// not reached.
status_t BMenu::SetTargetForItems(BHandler* target)
{
	for (BMenuItem* item : fItems) {
		status_t status = item->SetTarget(target);
		if (status != B_OK)
			return status;
	}
	return B_OK;
}

status_t BMenu::SetTargetForItems(BMessenger messenger)
{
	for (BMenuItem* item : fItems) {
		status_t status = item->SetTarget(messenger);
		if (status != B_OK)
			return status;
	}
	return B_OK;
}

void BMenu::SetEnabled(bool enabled)
{
	if (fEnabled == enabled)
		return;
	fEnabled = enabled;
	Invalidate();
	// The item that opens this menu is drawn by the supermenu, so that one is repainted too.
	if (fSuperitem != nullptr && fSuperitem->Menu() != nullptr)
		fSuperitem->Menu()->Invalidate();
}

// A menu counts as enabled only if the menus above it are enabled as well.
bool BMenu::IsEnabled() const
{
	if (!fEnabled)
		return false;
	BMenu* super = Supermenu();
	return super == nullptr || super->IsEnabled();
}

// Climbs to the topmost menu, so a submenu reports the window of the menu it was reached from, not
// one it may be shown in itself.
BWindow* BMenu::OwnerWindow() const
{
	const BMenu* top = this;
	while (top->Supermenu() != nullptr)
		top = top->Supermenu();
	return top->Window();
}

// ---- layout ------------------------------------------------------------------

void BMenu::InvalidateLayout()
{
	fLayoutValid = false;
	Invalidate();
}

void BMenu::LayoutItems()
{
	if (fLayoutValid)
		return;
	// Set before measuring, so a layout request made from within GetContentSize returns at once
	// instead of recursing.
	fLayoutValid = true;
	BFont font;
	GetFont(&font);
	float row = MenuRowHeight(font);
	if (fLayout == B_ITEMS_IN_ROW) {
		float x = 0;
		for (BMenuItem* item : fItems) {
			float width = 0, height = 0;
			item->GetContentSize(&width, &height);
			float itemWidth = std::ceil(width) + 2 * kMenuBarItemPadding;
			// Frames are inclusive and touch without overlap: an item 50 wide covers 0 to 49 and
			// the next begins at 50.
			item->fFrame = BRect(x, 0, x + itemWidth - 1, row - 1);
			x += itemWidth;
		}
		return;
	}
	// A column needs two passes, because the widest item has to be known before any frame can be
	// set.
	float widest = 0;
	for (BMenuItem* item : fItems) {
		float width = 0, height = 0;
		item->GetContentSize(&width, &height);
		widest = std::max(widest, std::ceil(width));
	}
	float itemWidth = std::max(widest + 2 * kMenuItemPadding, 60.0f);
	float y = kMenuBorder;
	for (BMenuItem* item : fItems) {
		float height = item->IsSeparator() ? kMenuSeparatorHeight : row;
		item->fFrame = BRect(kMenuBorder, y, kMenuBorder + itemWidth - 1, y + height - 1);
		y += height;
	}
}

// The results are view sizes, one less than the units covered: a row 20 high gives 19. Null
// pointers are skipped.
void BMenu::GetPreferredSize(float* width, float* height)
{
	LayoutItems();
	float w = 0, h = 0;
	if (fLayout == B_ITEMS_IN_ROW) {
		BFont font;
		GetFont(&font);
		h = MenuRowHeight(font) - 1;
		for (BMenuItem* item : fItems)
			w = std::max(w, item->Frame().right);
	} else {
		// Starting values for a menu without items, which still gets a usable size.
		float right = 60.0f + 2 * kMenuItemPadding;
		float bottom = kMenuBorder;
		for (BMenuItem* item : fItems) {
			// Column items share one right edge and follow each other downwards, so the last one
			// gives both extents.
			right = item->Frame().right + 1;
			bottom = item->Frame().bottom + 1;
		}
		w = right + kMenuBorder - 1;
		h = bottom + kMenuBorder - 1;
	}
	if (width != nullptr)
		*width = w;
	if (height != nullptr)
		*height = h;
}

void BMenu::AttachedToWindow()
{
	// The font may differ once the menu is in a window, so earlier frames are not kept.
	InvalidateLayout();
}

// ---- selection ---------------------------------------------------------------

int32 BMenu::ItemIndexAt(BPoint where) const
{
	// Each frame reaches up to one unit past its inclusive edge, so a fractional point such as
	// 49.5 still hits the item covering 0 to 49. The frames are those of the last layout.
	for (int32 i = 0; i < CountItems(); i++) {
		BRect frame = fItems[i]->Frame();
		if (where.x >= frame.left && where.x < frame.right + 1 && where.y >= frame.top
			&& where.y < frame.bottom + 1)
			return i;
	}
	return -1;
}

bool BMenu::IsSelectable(int32 index) const
{
	BMenuItem* item = ItemAt(index);
	return item != nullptr && !item->IsSeparator() && item->IsEnabled();
}

// step is 1 or -1, and a negative from starts at the matching end. With four items, going forward
// from 3 gives (3 + 1 + 4) % 4 = 0. After count tries it has come back to from, so a lone
// selectable item finds itself.
int32 BMenu::NextSelectable(int32 from, int32 step) const
{
	int32 count = CountItems();
	if (count == 0)
		return -1;
	int32 index = from;
	for (int32 tried = 0; tried < count; tried++) {
		index = index < 0 ? (step > 0 ? 0 : count - 1) : (index + step + count) % count;
		if (IsSelectable(index))
			return index;
	}
	return -1;
}

// An index outside the list clears the selection. Whether the item is selectable is not checked
// here; fSelected and the items' own flags change together.
void BMenu::Select(int32 index)
{
	if (index == fSelected)
		return;
	if (BMenuItem* old = ItemAt(fSelected))
		old->fSelected = false;
	fSelected = ItemAt(index) != nullptr ? index : -1;
	if (BMenuItem* item = ItemAt(fSelected))
		item->fSelected = true;
	Invalidate();
}

// ---- drawing and input -----------------------------------------------------------

void BMenu::Draw(BRect)
{
	LayoutItems();
	BRect bounds = Bounds();
	rgb_color background = ui_color(B_MENU_BACKGROUND_COLOR);
	SetLowColor(background);
	for (BMenuItem* item : fItems)
		item->Draw();
	// The frame is stroked after the items so that they cannot cover it; a menu laid out in a row
	// has none.
	if (fLayout != B_ITEMS_IN_ROW) {
		SetHighColor(tint_color(background, B_DARKEN_3_TINT));
		StrokeRect(bounds);
	}
}

// These empty overrides keep BView's own mouse handling from running for a menu.
void BMenu::MouseDown(BPoint) {}
void BMenu::MouseUp(BPoint) {}
void BMenu::MouseMoved(BPoint, uint32, const BMessage*) {}

void BMenu::KeyDown(const char* bytes, int32 numBytes)
{
	BView::KeyDown(bytes, numBytes);
}
