// Sizes shared by menus, menu bars and their items.
#pragma once

#include <cmath>

#include "../Font.h"

namespace platform::detail {

constexpr float kMenuItemPadding = 12;   // left and right of a column item's label
constexpr float kMenuBarItemPadding = 8;
constexpr float kMenuShortcutGap = 24;
constexpr float kMenuSeparatorHeight = 9;
constexpr float kMenuBorder = 1;

// Height of one row of items, label and padding, in whole units.
inline float MenuRowHeight(const BFont& font)
{
	font_height height;
	font.GetHeight(&height);
	return std::ceil(height.ascent + height.descent + height.leading) + 6;
}

}  // namespace platform::detail
