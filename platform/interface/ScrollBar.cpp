/*
 * Keeps a value within a range and shows it as a thumb between two arrows, scrolling a linked view
 * to match. Clicks, drags, wheel turns and repeats all end in SetValue, which limits the value,
 * tells the target through ValueChanged and asks for a redraw. Thumb and arrow positions are not
 * stored but worked out from the bounds, range, value and proportion at each use, so drawing and
 * hit testing agree. MouseDown notes the held part in fPressed, which MouseMoved and Pulse act on
 * until the button is released. Bar and target point at each other, and SetTarget keeps both ends
 * consistent.
 */
#include "ScrollBar.h"

#include <algorithm>
#include <cmath>

#include "../app/AppDefs.h"
#include "../app/Message.h"
#include "InterfaceDefs.h"

namespace {

// Keeps the thumb big enough to grab when the visible share is tiny; a shorter trough still limits
// it.
constexpr float kMinThumbLength = 12;
// Lines scrolled per notch of the mouse wheel, as the text view does.
constexpr float kWheelSteps = 3;

const rgb_color kTrough = {232, 232, 232, 255};
const rgb_color kFrame = {152, 152, 152, 255};
const rgb_color kShine = {255, 255, 255, 255};
const rgb_color kShadow = {168, 168, 168, 255};
const rgb_color kFace = {216, 216, 216, 255};
const rgb_color kPressedFace = {192, 192, 192, 255};
const rgb_color kArrow = {72, 72, 72, 255};
const rgb_color kDisabledArrow = {168, 168, 168, 255};

}  // namespace

// A max below min is raised to min, which gives a disabled bar. The value starts at min without
// scrolling the target. Pulses are requested because a held arrow or page press repeats on them.
BScrollBar::BScrollBar(BRect frame, const char* name, BView* target, float min, float max,
	orientation direction)
	: BView(frame, name,
		direction == B_VERTICAL ? (B_FOLLOW_RIGHT | B_FOLLOW_TOP_BOTTOM)
								: (B_FOLLOW_LEFT_RIGHT | B_FOLLOW_BOTTOM),
		B_WILL_DRAW | B_PULSE_NEEDED),
	  fTarget(nullptr),
	  fMin(min),
	  fMax(std::max(min, max)),
	  fValue(min),
	  fOrientation(direction)
{
	SetViewColor(kTrough);
	SetTarget(target);
}

BScrollBar::~BScrollBar()
{
	// Clears the target's link to this bar, which would otherwise dangle.
	SetTarget(nullptr);
}

// ---- value and range -------------------------------------------------------

void BScrollBar::ValueChanged(float newValue)
{
	if (fTarget == nullptr)
		return;
	// Passes the current offset of the other axis back, so the view moves along this bar's axis
	// alone.
	const BRect bounds = fTarget->Bounds();
	if (fOrientation == B_VERTICAL)
		fTarget->ScrollTo(BPoint(bounds.left, newValue));
	else
		fTarget->ScrollTo(BPoint(newValue, bounds.top));
}

void BScrollBar::SetValue(float value)
{
	if (!std::isfinite(value))
		return;
	// Whole units keep the target's text on the pixel grid.
	value = std::clamp(std::round(value), fMin, fMax);
	// Only a change acts: the target's ScrollTo sets the value back here.
	if (value == fValue)
		return;
	// Stored before the target is told, so that the nested call from ScrollTo finds an equal value
	// and returns.
	fValue = value;
	ValueChanged(value);
	Invalidate();
}

void BScrollBar::SetProportion(float proportion)
{
	if (!std::isfinite(proportion))
		return;
	proportion = std::clamp(proportion, 0.0f, 1.0f);
	if (proportion == fProportion)
		return;
	fProportion = proportion;
	Invalidate();
}

// A max below min is treated as equal to min. Non-finite limits are ignored.
void BScrollBar::SetRange(float min, float max)
{
	if (!std::isfinite(min) || !std::isfinite(max))
		return;
	max = std::max(min, max);
	if (min == fMin && max == fMax)
		return;
	fMin = min;
	fMax = max;
	Invalidate();
	// The new limits must be in place first, as SetValue clamps to them. Shrinking 0..100 to 0..50
	// at value 80 moves the value to 50 and scrolls the target.
	const float clamped = std::clamp(fValue, fMin, fMax);
	if (clamped != fValue)
		SetValue(clamped);
}

void BScrollBar::GetRange(float* min, float* max) const
{
	if (min != nullptr)
		*min = fMin;
	if (max != nullptr)
		*max = fMax;
}

// Each step is checked on its own, so a bad one keeps its old value while the other still takes
// effect.
void BScrollBar::SetSteps(float smallStep, float largeStep)
{
	if (std::isfinite(smallStep) && smallStep > 0)
		fSmallStep = smallStep;
	if (std::isfinite(largeStep) && largeStep > 0)
		fLargeStep = largeStep;
}

void BScrollBar::GetSteps(float* smallStep, float* largeStep) const
{
	if (smallStep != nullptr)
		*smallStep = fSmallStep;
	if (largeStep != nullptr)
		*largeStep = fLargeStep;
}

// Null detaches the bar. The old target is written to, so it must still exist at this point.
void BScrollBar::SetTarget(BView* target)
{
	if (fTarget != nullptr) {
		BScrollBar*& link = fOrientation == B_VERTICAL ? fTarget->fVerticalScrollBar
													   : fTarget->fHorizontalScrollBar;
		// The old target may have been given another bar since; that link is left alone.
		if (link == this)
			link = nullptr;
	}
	fTarget = target;
	if (fTarget != nullptr) {
		BScrollBar*& link = fOrientation == B_VERTICAL ? fTarget->fVerticalScrollBar
													   : fTarget->fHorizontalScrollBar;
		// A view has one bar per direction, so the bar it had before loses its target and stops
		// scrolling it.
		if (link != nullptr && link != this)
			link->fTarget = nullptr;
		link = this;
	}
}

// ---- geometry --------------------------------------------------------------

float BScrollBar::Along(BPoint point) const
{
	return fOrientation == B_VERTICAL ? point.y : point.x;
}

float BScrollBar::TotalLength() const
{
	// Bounds include both edges: 0 to 99 is a length of 100.
	const BRect bounds = Bounds();
	return fOrientation == B_VERTICAL ? bounds.Height() + 1 : bounds.Width() + 1;
}

float BScrollBar::ArrowLength() const
{
	const BRect bounds = Bounds();
	const float breadth = fOrientation == B_VERTICAL ? bounds.Width() + 1 : bounds.Height() + 1;
	// A bar too short for two square arrows and a thumb gives its length to the arrows.
	return std::max(0.0f, std::min(breadth, std::floor(TotalLength() / 2)));
}

// For a bar 200 long and 16 wide, the arrows leave a trough of 168. A proportion of 0.25 gives a
// thumb of 42 and a travel of 126; value 50 in 0..100 then puts its start at 16 + 63 = 79.
void BScrollBar::GetThumb(float* start, float* length) const
{
	const float arrow = ArrowLength();
	const float trough = std::max(0.0f, TotalLength() - 2 * arrow);
	// A proportion of 0, the initial one, gives a quarter of the trough.
	float thumb = fProportion > 0 ? trough * fProportion : trough / 4;
	thumb = std::min(trough, std::max(kMinThumbLength, std::round(thumb)));
	const float travel = trough - thumb;
	// An empty range would divide by zero, so the thumb rests at the start.
	const float fraction = fMax > fMin ? (fValue - fMin) / (fMax - fMin) : 0;
	*start = arrow + std::round(travel * fraction);
	*length = thumb;
}

// Takes end as exclusive and turns it into an inclusive edge: 0 and 16 cover 0 to 15, so
// neighbouring parts do not overlap.
BRect BScrollBar::PartRect(float start, float end) const
{
	const BRect bounds = Bounds();
	if (fOrientation == B_VERTICAL)
		return BRect(bounds.left, bounds.top + start, bounds.right, bounds.top + end - 1);
	return BRect(bounds.left + start, bounds.top, bounds.left + end - 1, bounds.bottom);
}

// Only the position along the bar counts. With a thumb of 42 starting at 79, position 78 pages
// back, 79 to 120 hit the thumb and 121 pages forward.
BScrollBar::Part BScrollBar::PartAt(BPoint where) const
{
	const BRect bounds = Bounds();
	const float along = Along(where) - Along(bounds.LeftTop());
	const float arrow = ArrowLength();
	if (along < arrow)
		return kDecrementArrow;
	if (along >= TotalLength() - arrow)
		return kIncrementArrow;
	if (!IsEnabled())
		return kNoPart;
	float thumbStart = 0;
	float thumbLength = 0;
	GetThumb(&thumbStart, &thumbLength);
	if (along < thumbStart)
		return kPageBack;
	if (along >= thumbStart + thumbLength)
		return kPageForward;
	return kThumb;
}

// ---- input -----------------------------------------------------------------

void BScrollBar::Press(Part part)
{
	switch (part) {
		case kDecrementArrow:
			SetValue(fValue - fSmallStep);
			break;
		case kIncrementArrow:
			SetValue(fValue + fSmallStep);
			break;
		case kPageBack:
			SetValue(fValue - fLargeStep);
			break;
		case kPageForward:
			SetValue(fValue + fLargeStep);
			break;
		default:
			break;
	}
}

void BScrollBar::MouseDown(BPoint where)
{
	const Part part = PartAt(where);
	fPressed = part;
	// Repeat compares this with the thumb to know when paging should stop.
	fPressedAt = Along(where) - Along(Bounds().LeftTop());
	if (part == kThumb) {
		float thumbStart = 0;
		float thumbLength = 0;
		GetThumb(&thumbStart, &thumbLength);
		// Remembering where in the thumb it was caught keeps it from jumping under the pointer
		// when the drag begins.
		fGrabOffset = fPressedAt - thumbStart;
	} else {
		Press(part);
	}
	Invalidate();
}

void BScrollBar::MouseMoved(BPoint where, uint32, const BMessage*)
{
	if (fPressed != kThumb)
		return;
	const float arrow = ArrowLength();
	float thumbStart = 0;
	float thumbLength = 0;
	GetThumb(&thumbStart, &thumbLength);
	// The inverse of GetThumb. With an arrow of 16, a travel of 126 and a grab offset of 11, a
	// pointer at 111 gives (111 - 11 - 16) / 126, about 0.67, so value 67 in 0..100.
	const float travel = TotalLength() - 2 * arrow - thumbLength;
	// The thumb fills the trough: there is nowhere to drag, and the division below would fail.
	if (travel <= 0)
		return;
	const float along = Along(where) - Along(Bounds().LeftTop());
	const float fraction = (along - fGrabOffset - arrow) / travel;
	SetValue(fMin + std::clamp(fraction, 0.0f, 1.0f) * (fMax - fMin));
}

void BScrollBar::MouseUp(BPoint)
{
	if (fPressed != kNoPart)
		Invalidate();
	fPressed = kNoPart;
}

void BScrollBar::Repeat()
{
	if (fPressed == kDecrementArrow || fPressed == kIncrementArrow) {
		Press(static_cast<Part>(fPressed));
		return;
	}
	if (fPressed != kPageBack && fPressed != kPageForward)
		return;
	// Paging stops once the thumb has reached the point pressed.
	float thumbStart = 0;
	float thumbLength = 0;
	// Read afresh each time, since every page moves the thumb. Pressed at 150 with a thumb from 79
	// to 120, value 50 and pages of 10 in 0..100, the bar goes to 60, 70 and 80, where the thumb
	// covers 117 to 158 and paging ends.
	GetThumb(&thumbStart, &thumbLength);
	if (fPressed == kPageBack && fPressedAt < thumbStart)
		Press(kPageBack);
	else if (fPressed == kPageForward && fPressedAt >= thumbStart + thumbLength)
		Press(kPageForward);
}

void BScrollBar::Pulse()
{
	if (fPressed == kNoPart || fPressed == kThumb)
		return;
	BPoint where;
	uint32 buttons = 0;
	// Asks for the buttons as they are now, so a hold whose MouseUp did not arrive ends here
	// instead of repeating on.
	GetMouse(&where, &buttons, false);
	if (buttons == 0) {
		fPressed = kNoPart;
		Invalidate();
		return;
	}
	Repeat();
}

void BScrollBar::MessageReceived(BMessage* message)
{
	if (message->what == B_MOUSE_WHEEL_CHANGED) {
		float delta = 0;
		// A horizontal bar prefers sideways motion but falls back to the vertical wheel. A missing
		// delta stays 0. One notch with a small step of 15 scrolls 45.
		if (fOrientation == B_VERTICAL)
			message->FindFloat("be:wheel_delta_y", &delta);
		else if (message->FindFloat("be:wheel_delta_x", &delta) != B_OK || delta == 0)
			message->FindFloat("be:wheel_delta_y", &delta);
		SetValue(fValue + delta * fSmallStep * kWheelSteps);
		return;
	}
	BView::MessageReceived(message);
}

// ---- drawing ---------------------------------------------------------------

void BScrollBar::DrawBevel(BRect rect, bool pressed)
{
	if (!rect.IsValid())
		return;
	SetHighColor(pressed ? kPressedFace : kFace);
	FillRect(rect);
	// Light on the top and left makes the face look raised; swapping the two colours makes it look
	// pushed in.
	SetHighColor(pressed ? kShadow : kShine);
	StrokeLine(rect.LeftBottom(), rect.LeftTop());
	StrokeLine(rect.LeftTop(), rect.RightTop());
	SetHighColor(pressed ? kShine : kShadow);
	StrokeLine(rect.RightTop(), rect.RightBottom());
	StrokeLine(rect.RightBottom(), rect.LeftBottom());
}

void BScrollBar::DrawArrow(BRect rect, bool decrement)
{
	const bool pressed = fPressed == (decrement ? kDecrementArrow : kIncrementArrow);
	DrawBevel(rect, pressed);
	const float cx = std::floor((rect.left + rect.right) / 2) + 0.5f;
	const float cy = std::floor((rect.top + rect.bottom) / 2) + 0.5f;
	// A quarter of the shorter side, at least 2. In a 16 by 16 arrow at the origin, size is 3 and
	// the centre 7.5, so the upward triangle has its tip at 5 and its base at 8.
	const float size = std::max(2.0f, std::floor(std::min(rect.Width(), rect.Height()) / 4));
	// Greyed as well when the value is already at this arrow's end of the range.
	const bool enabled = IsEnabled() && (decrement ? fValue > fMin : fValue < fMax);
	SetHighColor(enabled ? kArrow : kDisabledArrow);
	if (fOrientation == B_VERTICAL) {
		const float tip = decrement ? cy - size / 2 - 1 : cy + size / 2 + 1;
		const float base = decrement ? tip + size : tip - size;
		FillTriangle(BPoint(cx, tip), BPoint(cx - size, base), BPoint(cx + size, base));
	} else {
		const float tip = decrement ? cx - size / 2 - 1 : cx + size / 2 + 1;
		const float base = decrement ? tip + size : tip - size;
		FillTriangle(BPoint(tip, cy), BPoint(base, cy - size), BPoint(base, cy + size));
	}
}

void BScrollBar::DrawThumb(BRect rect)
{
	DrawBevel(rect, false);
	SetHighColor(kFrame);
	StrokeRect(rect);
	// Three grip ridges across the middle of the thumb.
	const float length = fOrientation == B_VERTICAL ? rect.Height() : rect.Width();
	// Too short a thumb has no room for the ridges.
	if (length < 14)
		return;
	const float middle = fOrientation == B_VERTICAL ? std::floor((rect.top + rect.bottom) / 2)
													: std::floor((rect.left + rect.right) / 2);
	// Each ridge is a dark line with a light one beside it, 3 apart: a thumb from 79 to 120 gets
	// them at 96, 99 and 102.
	for (int i = -1; i <= 1; i++) {
		const float at = middle + i * 3;
		SetHighColor(kShadow);
		if (fOrientation == B_VERTICAL)
			StrokeLine(BPoint(rect.left + 3, at), BPoint(rect.right - 3, at));
		else
			StrokeLine(BPoint(at, rect.top + 3), BPoint(at, rect.bottom - 3));
		SetHighColor(kShine);
		if (fOrientation == B_VERTICAL)
			StrokeLine(BPoint(rect.left + 3, at + 1), BPoint(rect.right - 3, at + 1));
		else
			StrokeLine(BPoint(at + 1, rect.top + 3), BPoint(at + 1, rect.bottom - 3));
	}
}

void BScrollBar::Draw(BRect)
{
	const BRect bounds = Bounds();
	// Repaints the whole bar from back to front: the trough under the parts, and the frame last
	// because the arrows reach the outer edge.
	SetHighColor(kTrough);
	FillRect(bounds);
	const float arrow = ArrowLength();
	const float total = TotalLength();
	DrawArrow(PartRect(0, arrow), true);
	DrawArrow(PartRect(total - arrow, total), false);
	if (IsEnabled()) {
		float thumbStart = 0;
		float thumbLength = 0;
		GetThumb(&thumbStart, &thumbLength);
		DrawThumb(PartRect(thumbStart, thumbStart + thumbLength));
	}
	SetHighColor(kFrame);
	StrokeRect(bounds);
}
