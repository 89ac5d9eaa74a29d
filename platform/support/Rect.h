// A rectangle given by its edges. Right and bottom are inclusive: a rect from
// 0 to 9 is 10 pixels wide but Width() is 9, as on the platform.
#pragma once

#include <algorithm>

#include "Point.h"

class BRect {
public:
	float left = 0;
	float top = 0;
	// With left and top at 0, a right and bottom of -1 make a default rect invalid, which serves
	// as the empty value.
	float right = -1;
	float bottom = -1;

	constexpr BRect() = default;
	constexpr BRect(float l, float t, float r, float b) : left(l), top(t), right(r), bottom(b) {}
	constexpr BRect(BPoint leftTop, BPoint rightBottom)
		: left(leftTop.x), top(leftTop.y), right(rightBottom.x), bottom(rightBottom.y) {}

	void Set(float l, float t, float r, float b) { left = l; top = t; right = r; bottom = b; }

	BPoint LeftTop() const { return BPoint(left, top); }
	BPoint RightBottom() const { return BPoint(right, bottom); }
	BPoint LeftBottom() const { return BPoint(left, bottom); }
	BPoint RightTop() const { return BPoint(right, top); }

	float Width() const { return right - left; }
	float Height() const { return bottom - top; }
	// The cast drops the fraction instead of rounding: edges 0 and 9.7 give 9.
	int32_t IntegerWidth() const { return static_cast<int32_t>(right - left); }
	int32_t IntegerHeight() const { return static_cast<int32_t>(bottom - top); }

	// Equal edges are valid, since a rect from 5 to 5 still covers one pixel.
	bool IsValid() const { return left <= right && top <= bottom; }

	BRect& OffsetBy(float dx, float dy) { left += dx; right += dx; top += dy; bottom += dy; return *this; }
	BRect& OffsetBy(BPoint d) { return OffsetBy(d.x, d.y); }
	// Moves by the distance from the present corner, so right and bottom follow and the size is
	// kept.
	BRect& OffsetTo(float x, float y) { return OffsetBy(x - left, y - top); }
	BRect& OffsetTo(BPoint p) { return OffsetTo(p.x, p.y); }
	BRect OffsetByCopy(float dx, float dy) const { BRect r(*this); return r.OffsetBy(dx, dy); }
	BRect OffsetByCopy(BPoint d) const { BRect r(*this); return r.OffsetBy(d); }
	BRect OffsetToCopy(BPoint p) const { BRect r(*this); return r.OffsetTo(p); }
	BRect OffsetToCopy(float x, float y) const { BRect r(*this); return r.OffsetTo(x, y); }
	// Negative values grow the rect. Too large an inset makes it invalid: 0 to 9 inset by 5
	// becomes 5 to 4.
	BRect& InsetBy(float dx, float dy) { left += dx; right -= dx; top += dy; bottom -= dy; return *this; }
	BRect InsetByCopy(float dx, float dy) const { BRect r(*this); return r.InsetBy(dx, dy); }

	bool Contains(BPoint p) const { return p.x >= left && p.x <= right && p.y >= top && p.y <= bottom; }
	bool Contains(const BRect& r) const
	{
		return r.left >= left && r.right <= right && r.top >= top && r.bottom <= bottom;
	}
	bool Intersects(const BRect& r) const
	{
		// Shared edges count as overlap: 0 to 9 meets 9 to 20, but not 10 to 20.
		return IsValid() && r.IsValid() && !(r.left > right || r.right < left || r.top > bottom || r.bottom < top);
	}
	BRect operator&(const BRect& r) const
	{
		// Rects that do not overlap give an invalid result: 0 to 4 with 10 to 14 gives left 10 and
		// right 4. Check IsValid() before using it.
		return BRect(std::max(left, r.left), std::max(top, r.top), std::min(right, r.right), std::min(bottom, r.bottom));
	}
	BRect operator|(const BRect& r) const
	{
		// An invalid rect adds nothing, so a union can be gathered starting from a default BRect.
		if (!IsValid()) return r;
		if (!r.IsValid()) return *this;
		return BRect(std::min(left, r.left), std::min(top, r.top), std::max(right, r.right), std::max(bottom, r.bottom));
	}
	bool operator==(const BRect& r) const
	{
		return left == r.left && top == r.top && right == r.right && bottom == r.bottom;
	}
	bool operator!=(const BRect& r) const { return !(*this == r); }
	void PrintToStream() const;
};
