/*
 * Keeps the state of one menu entry, measures and draws it for its menu, and sends its message
 * when it is chosen. The item points to the menu that holds it and owns its submenu, which points
 * back to it. Setters ask the holding menu for a new layout when the text's width may change and
 * for a mere redraw otherwise. An item outside a menu can still be changed, measured and invoked,
 * but does not draw.
 */
#include "MenuItem.h"

#include <cctype>

#include "../app/Message.h"
#include "InterfaceDefs.h"
#include "Menu.h"
#include "detail/MenuMetricsPrivate.h"
#include "Window.h"

using namespace platform::detail;

namespace {

// How a shortcut reads in the menu: "Ctrl+Q", "Shift+Ctrl+S".
std::string ShortcutText(char shortcut, uint32 modifiers)
{
	if (shortcut == 0)
		return std::string();
	std::string text;
	if (modifiers & B_SHIFT_KEY)
		text += "Shift+";
	if (modifiers & B_OPTION_KEY)
		text += "Alt+";
	// Shown for every shortcut, matching the B_COMMAND_KEY that Shortcut() adds.
	text += "Ctrl+";
	// toupper is undefined for negative values, which a plain char above 127 can have, hence the
	// cast to unsigned char.
	text += static_cast<char>(toupper(static_cast<unsigned char>(shortcut)));
	return text;
}

}  // namespace

BMenuItem::BMenuItem(const char* label, BMessage* message, char shortcut, uint32 modifiers)
	: fLabel(label != nullptr ? label : ""), fShortcut(shortcut), fModifiers(modifiers)
{
	SetMessage(message);
}

BMenuItem::BMenuItem(BMenu* submenu, BMessage* message)
	: fLabel(submenu != nullptr ? submenu->Name() : ""), fSubmenu(submenu)
{
	SetMessage(message);
	if (submenu != nullptr)
		submenu->fSuperitem = this;
}

BMenuItem::~BMenuItem()
{
	// Deleting an item that is still in a menu takes it out first, so the menu keeps no dangling
	// pointer.
	if (fMenu != nullptr)
		fMenu->RemoveItem(this);
	delete fSubmenu;
}

void BMenuItem::SetLabel(const char* label)
{
	fLabel = label != nullptr ? label : "";
	if (fMenu != nullptr)
		fMenu->InvalidateLayout();
}

void BMenuItem::SetEnabled(bool enabled)
{
	// Passed on even when fEnabled already has this value, because IsEnabled reads the submenu's
	// flag and that can be changed directly on the submenu.
	if (fSubmenu != nullptr)
		fSubmenu->SetEnabled(enabled);
	if (fEnabled == enabled)
		return;
	fEnabled = enabled;
	if (fMenu != nullptr)
		fMenu->Invalidate();
}

bool BMenuItem::IsEnabled() const
{
	// Reads the submenu's own flag, not its IsEnabled(). The menu holding the item must be enabled
	// as well.
	bool own = fSubmenu != nullptr ? fSubmenu->fEnabled : fEnabled;
	return own && (fMenu == nullptr || fMenu->IsEnabled());
}

void BMenuItem::SetMarked(bool marked)
{
	fMarked = marked;
	if (fMenu != nullptr)
		fMenu->Invalidate();
}

void BMenuItem::SetShortcut(char shortcut, uint32 modifiers)
{
	fShortcut = shortcut;
	fModifiers = modifiers;
	if (fMenu != nullptr)
		fMenu->InvalidateLayout();
}

char BMenuItem::Shortcut(uint32* modifiers) const
{
	if (modifiers != nullptr)
		*modifiers = fModifiers | B_COMMAND_KEY;
	return fShortcut;
}

status_t BMenuItem::Invoke(BMessage* message)
{
	// A message passed in takes the place of the item's own for this call. Without either there is
	// nothing to send, which is reported before the enabled state is looked at.
	BMessage* model = message != nullptr ? message : Message();
	if (model == nullptr)
		return B_BAD_VALUE;
	if (!IsEnabled())
		return B_NOT_ALLOWED;
	// The extra fields go into a copy, so the model stays unchanged and can be sent again. The
	// index is -1 for an item outside a menu.
	BMessage copy(*model);
	copy.AddInt64("when", system_time());
	copy.AddPointer("source", this);
	copy.AddInt32("index", fMenu != nullptr ? fMenu->IndexOf(this) : -1);
	BMessenger messenger = Messenger();
	// An explicit target wins; otherwise the message goes to the window that the menu hangs from.
	if (messenger.IsValid())
		return messenger.SendMessage(&copy);
	BWindow* window = fMenu != nullptr ? fMenu->OwnerWindow() : nullptr;
	if (window == nullptr)
		return B_BAD_PORT_ID;
	return window->PostMessage(&copy);
}

void BMenuItem::GetContentSize(float* width, float* height)
{
	BFont font;
	if (fMenu != nullptr)
		fMenu->GetFont(&font);
	float w = font.StringWidth(fLabel.c_str());
	// Shortcut and submenu arrow take room only outside a row, just as DrawContent draws them only
	// there. The two must agree, or text would overlap. Padding is not part of this size.
	bool inColumn = fMenu == nullptr || fMenu->Layout() != B_ITEMS_IN_ROW;
	if (inColumn && fShortcut != 0)
		w += kMenuShortcutGap + font.StringWidth(ShortcutText(fShortcut, fModifiers).c_str());
	if (inColumn && fSubmenu != nullptr)
		w += kMenuShortcutGap;
	font_height fh;
	font.GetHeight(&fh);
	if (width != nullptr)
		*width = w;
	if (height != nullptr)
		*height = fh.ascent + fh.descent + fh.leading;
}

void BMenuItem::DrawContent()
{
	if (fMenu == nullptr)
		return;
	BFont font;
	fMenu->GetFont(&font);
	font_height fh;
	font.GetHeight(&fh);
	bool inRow = fMenu->Layout() == B_ITEMS_IN_ROW;
	float padding = inRow ? kMenuBarItemPadding : kMenuItemPadding;
	float textHeight = fh.ascent + fh.descent;
	// Centres the text in the frame's pixel rows. With top 0, height 19, ascent 10 and descent 4,
	// the baseline is (20 - 14) / 2 + 10 - 1 = 12.
	float baseline = fFrame.top + std::floor((fFrame.Height() + 1 - textHeight) / 2 + fh.ascent) - 1;
	rgb_color text = ui_color(fSelected ? B_MENU_SELECTED_ITEM_TEXT_COLOR : B_MENU_ITEM_TEXT_COLOR);
	// Comes after the selected colour, so a disabled item looks disabled even when selected.
	if (!IsEnabled())
		text = tint_color(ui_color(B_MENU_BACKGROUND_COLOR), B_DISABLED_LABEL_TINT);
	fMenu->SetHighColor(text);
	fMenu->DrawString(fLabel.c_str(), BPoint(fFrame.left + padding, baseline));
	if (inRow)
		return;
	if (fShortcut != 0) {
		std::string shortcut = ShortcutText(fShortcut, fModifiers);
		float width = font.StringWidth(shortcut.c_str());
		// Placed by its right edge, so that the shortcuts of a column line up.
		fMenu->DrawString(shortcut.c_str(), BPoint(fFrame.right - padding - width, baseline));
	}
	if (fSubmenu != nullptr) {
		float mid = fFrame.top + fFrame.Height() / 2;
		fMenu->FillTriangle(BPoint(fFrame.right - padding, mid - 4),
			BPoint(fFrame.right - padding + 4, mid), BPoint(fFrame.right - padding, mid + 4));
	}
	if (fMarked) {
		fMenu->StrokeLine(BPoint(fFrame.left + 3, baseline - 4), BPoint(fFrame.left + 5, baseline - 1));
		fMenu->StrokeLine(BPoint(fFrame.left + 5, baseline - 1), BPoint(fFrame.left + 9, baseline - 8));
	}
}

void BMenuItem::Draw()
{
	if (fMenu == nullptr)
		return;
	rgb_color background = ui_color(B_MENU_BACKGROUND_COLOR);
	if (fSelected && IsEnabled())
		background = ui_color(B_MENU_SELECTION_BACKGROUND_COLOR);
	fMenu->SetHighColor(background);
	fMenu->FillRect(fFrame);
	DrawContent();
}
