// Wraps a target view with scroll bars (and an optional border): the
// scroll view takes the target's frame grown by the bars, the target moves
// inside it.
#pragma once

#include "View.h"

class BScrollBar;

class BScrollView : public BView {
public:
	BScrollView(const char* name, BView* target, uint32 resizingMode = B_FOLLOW_LEFT | B_FOLLOW_TOP,
		uint32 flags = 0, bool horizontal = false, bool vertical = false,
		border_style border = B_FANCY_BORDER);
	~BScrollView() override;

	BScrollBar* ScrollBar(orientation direction) const;
	BView* Target() const { return fTarget; }
	border_style Border() const { return fBorder; }
	void Draw(BRect updateRect) override;

private:
	static float BorderWidth(border_style border);
	static BRect FrameAround(BView* target, bool horizontal, bool vertical, border_style border);
	void PlaceChildren(bool horizontal, bool vertical);

	BView* fTarget;
	BScrollBar* fHorizontal = nullptr;
	BScrollBar* fVertical = nullptr;
	border_style fBorder;
};
