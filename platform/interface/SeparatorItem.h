// A line between groups of menu items; never chosen.
#pragma once

#include "MenuItem.h"

class BSeparatorItem : public BMenuItem {
public:
	BSeparatorItem();
	~BSeparatorItem() override;
	void SetEnabled(bool enabled) override;
	bool IsSeparator() const override { return true; }
	void GetContentSize(float* width, float* height) override;
	void Draw() override;
};
