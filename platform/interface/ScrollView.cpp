/*
 * Builds a frame around an existing view: the constructor sizes itself from the target, then moves
 * the target inside and lays scroll bars along its right and bottom edges. The bars keep a pointer
 * to the target, which the destructor clears. Drawing adds the border and the corner between two
 * bars. Without a target the view has a zero frame and no bars.
 */
#include "ScrollView.h"

#include "InterfaceDefs.h"
#include "ScrollBar.h"
#include "Window.h"

namespace {

const rgb_color kPlainBorder = {152, 152, 152, 255};
const rgb_color kBorderShadow = {152, 152, 152, 255};
const rgb_color kBorderDarkShadow = {108, 108, 108, 255};
const rgb_color kBorderShine = {255, 255, 255, 255};

}  // namespace

BScrollView::BScrollView(const char* name, BView* target, uint32 resizingMode, uint32 flags,
	bool horizontal, bool vertical, border_style border)
	: BView(FrameAround(target, horizontal, vertical, border), name, resizingMode,
		flags | B_WILL_DRAW | B_FRAME_EVENTS),
	  fTarget(target),
	  fBorder(border)
{
	SetViewColor(ui_color(B_PANEL_BACKGROUND_COLOR));
	PlaceChildren(horizontal, vertical);
}

BScrollView::~BScrollView()
{
	// The target goes first among the children; unlink the bars while both
	// are alive.
	if (fVertical != nullptr)
		fVertical->SetTarget(nullptr);
	if (fHorizontal != nullptr)
		fHorizontal->SetTarget(nullptr);
}

float BScrollView::BorderWidth(border_style border)
{
	switch (border) {
		case B_PLAIN_BORDER:
			return 1;
		case B_FANCY_BORDER:
			return 2;
		default:
			return 0;
	}
}

// Static because it runs before the base class is constructed, when fTarget and fBorder are not
// yet set. The result is in the coordinates of the target's parent: a target at 10 with a fancy
// border gives a scroll view at 8, so moving the target to 2 inside it keeps its place.
BRect BScrollView::FrameAround(BView* target, bool horizontal, bool vertical, border_style border)
{
	if (target == nullptr)
		return BRect(0, 0, 0, 0);
	const float inset = BorderWidth(border);
	BRect frame = target->Frame();
	frame.InsetBy(-inset, -inset);
	if (vertical)
		frame.right += B_V_SCROLL_BAR_WIDTH;
	if (horizontal)
		frame.bottom += B_H_SCROLL_BAR_HEIGHT;
	return frame;
}

void BScrollView::PlaceChildren(bool horizontal, bool vertical)
{
	if (fTarget == nullptr)
		return;
	// AddChild needs a view without a parent, so the target first leaves its present one; a
	// top-level view leaves through its window instead.
	if (fTarget->Parent() != nullptr)
		fTarget->RemoveSelf();
	else if (fTarget->Window() != nullptr)
		fTarget->Window()->RemoveChild(fTarget);
	const float inset = BorderWidth(fBorder);
	const BRect target = fTarget->Frame();
	fTarget->MoveTo(inset, inset);
	AddChild(fTarget);

	// The bars run along the target's right and bottom edges, inside the border.
	const float right = inset + target.Width();
	const float bottom = inset + target.Height();
	if (vertical) {
		// Edges are inclusive, so starting one past the target's edge gives the bar exactly its
		// nominal width in pixels.
		BRect frame(right + 1, inset, right + B_V_SCROLL_BAR_WIDTH, bottom);
		fVertical = new BScrollBar(frame, "_VSB_", fTarget, 0, 0, B_VERTICAL);
		AddChild(fVertical);
	}
	if (horizontal) {
		BRect frame(inset, bottom + 1, right, bottom + B_H_SCROLL_BAR_HEIGHT);
		fHorizontal = new BScrollBar(frame, "_HSB_", fTarget, 0, 0, B_HORIZONTAL);
		AddChild(fHorizontal);
	}
}

BScrollBar* BScrollView::ScrollBar(orientation direction) const
{
	// Null when that bar was not asked for.
	return direction == B_VERTICAL ? fVertical : fHorizontal;
}

void BScrollView::Draw(BRect)
{
	const BRect bounds = Bounds();
	if (fVertical != nullptr && fHorizontal != nullptr) {
		// The corner square between the two bars.
		const BRect v = fVertical->Frame();
		const BRect h = fHorizontal->Frame();
		SetHighColor(ui_color(B_PANEL_BACKGROUND_COLOR));
		FillRect(BRect(v.left, h.top, v.right, h.bottom));
	}
	if (fBorder == B_PLAIN_BORDER) {
		SetHighColor(kPlainBorder);
		StrokeRect(bounds);
	} else if (fBorder == B_FANCY_BORDER) {
		BRect outer = bounds;
		SetHighColor(kBorderShadow);
		StrokeLine(outer.LeftBottom(), outer.LeftTop());
		StrokeLine(outer.LeftTop(), outer.RightTop());
		// Drawn after the shadow, so the top right and bottom left corner pixels come out light.
		SetHighColor(kBorderShine);
		StrokeLine(outer.RightTop(), outer.RightBottom());
		StrokeLine(outer.RightBottom(), outer.LeftBottom());
		BRect inner = outer.InsetByCopy(1, 1);
		SetHighColor(kBorderDarkShadow);
		StrokeRect(inner);
	}
}
