/*
 * Shows a menu item as an etched line that cannot be enabled: the constructor disables it once and
 * the override ignores later requests.
 */
#include "SeparatorItem.h"

#include "InterfaceDefs.h"
#include "Menu.h"
#include "detail/MenuMetricsPrivate.h"

BSeparatorItem::BSeparatorItem() : BMenuItem("", nullptr)
{
	// Calls the base version by name, since this class's own SetEnabled does nothing.
	BMenuItem::SetEnabled(false);
}

BSeparatorItem::~BSeparatorItem() = default;

void BSeparatorItem::SetEnabled(bool)
{
	// A separator is never chosen.
}

void BSeparatorItem::GetContentSize(float* width, float* height)
{
	if (width != nullptr)
		*width = 0;
	if (height != nullptr)
		*height = platform::detail::kMenuSeparatorHeight;
}

void BSeparatorItem::Draw()
{
	BMenu* menu = Menu();
	if (menu == nullptr)
		return;
	BRect frame = Frame();
	rgb_color background = ui_color(B_MENU_BACKGROUND_COLOR);
	menu->SetHighColor(background);
	menu->FillRect(frame);
	// In a frame of height 9 the dark line sits 4 below the top and the light one 5, which reads
	// as a groove.
	float y = frame.top + std::floor(frame.Height() / 2);
	menu->SetHighColor(tint_color(background, B_DARKEN_2_TINT));
	menu->StrokeLine(BPoint(frame.left + 4, y), BPoint(frame.right - 4, y));
	menu->SetHighColor(tint_color(background, B_LIGHTEN_2_TINT));
	menu->StrokeLine(BPoint(frame.left + 4, y + 1), BPoint(frame.right - 4, y + 1));
}
