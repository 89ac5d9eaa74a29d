// A list of menu items, in a column (a pull-down menu, shown in a popup
// window while open) or in a row (a menu bar). The menu owns its items.
#pragma once

#include <vector>

#include "../app/Messenger.h"

#include "View.h"

class BMenuItem;

enum menu_layout { B_ITEMS_IN_ROW = 0, B_ITEMS_IN_COLUMN, B_ITEMS_IN_MATRIX };

class BMenu : public BView {
public:
	explicit BMenu(const char* name, menu_layout layout = B_ITEMS_IN_COLUMN);
	~BMenu() override;   // deletes the items

	bool AddItem(BMenuItem* item);
	bool AddItem(BMenuItem* item, int32 index);
	bool AddItem(BMenu* submenu);   // wrapped in an item labelled with the menu's name
	bool AddItem(BMenu* submenu, int32 index);
	bool AddSeparatorItem();
	BMenuItem* RemoveItem(int32 index);   // the item is not deleted
	bool RemoveItem(BMenuItem* item);
	bool RemoveItems(int32 index, int32 count, bool deleteItems = false);

	BMenuItem* ItemAt(int32 index) const;
	BMenu* SubmenuAt(int32 index) const;
	int32 CountItems() const;
	int32 IndexOf(BMenuItem* item) const;
	int32 IndexOf(BMenu* submenu) const;
	BMenuItem* FindItem(const char* label) const;
	BMenuItem* FindItem(uint32 command) const;
	BMenuItem* FindMarked() const;
	BMenuItem* Superitem() const { return fSuperitem; }
	BMenu* Supermenu() const;

	status_t SetTargetForItems(BHandler* target);
	status_t SetTargetForItems(BMessenger messenger);
	virtual void SetEnabled(bool enabled);
	bool IsEnabled() const;
	void SetRadioMode(bool on) { fRadioMode = on; }
	bool IsRadioMode() const { return fRadioMode; }
	menu_layout Layout() const { return fLayout; }

	void Draw(BRect updateRect) override;
	void MouseDown(BPoint where) override;
	void MouseUp(BPoint where) override;
	void MouseMoved(BPoint where, uint32 transit, const BMessage* dragMessage) override;
	void KeyDown(const char* bytes, int32 numBytes) override;
	void GetPreferredSize(float* width, float* height) override;
	void AttachedToWindow() override;

	// Item geometry is recomputed when items change.
	void InvalidateLayout();

protected:
	friend class BMenuItem;
	friend class BMenuBar;
	void LayoutItems();
	// Tracking helpers, used by the menu bar that opened this menu.
	int32 ItemIndexAt(BPoint where) const;   // -1 when no item is there
	void Select(int32 index);
	bool IsSelectable(int32 index) const;   // enabled and not a separator
	int32 NextSelectable(int32 from, int32 step) const;
	BWindow* OwnerWindow() const;   // the window of the bar this menu hangs from

	std::vector<BMenuItem*> fItems;
	BMenuItem* fSuperitem = nullptr;
	menu_layout fLayout;
	bool fEnabled = true;
	bool fRadioMode = false;
	bool fLayoutValid = false;
	int32 fSelected = -1;
};
