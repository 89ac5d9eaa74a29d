// A scroll bar that scrolls its target view: arrows, thumb, page clicks and
// the mouse wheel. Its value is the target's scroll offset.
#pragma once

#include "View.h"

class BScrollBar : public BView {
public:
	BScrollBar(BRect frame, const char* name, BView* target, float min, float max,
		orientation direction);
	~BScrollBar() override;

	virtual void ValueChanged(float newValue);   // default: scrolls the target
	void SetValue(float value);                  // clamped to the range
	float Value() const { return fValue; }
	void SetProportion(float proportion);        // visible / whole, 0..1
	float Proportion() const { return fProportion; }
	void SetRange(float min, float max);
	void GetRange(float* min, float* max) const;
	void SetSteps(float smallStep, float largeStep);
	void GetSteps(float* smallStep, float* largeStep) const;
	void SetTarget(BView* target);
	BView* Target() const { return fTarget; }
	orientation Orientation() const { return fOrientation; }

	void Draw(BRect updateRect) override;
	void MouseDown(BPoint where) override;
	void MouseUp(BPoint where) override;
	void MouseMoved(BPoint where, uint32 transit, const BMessage* dragMessage) override;
	void MessageReceived(BMessage* message) override;   // B_MOUSE_WHEEL_CHANGED
	void Pulse() override;   // repeats an arrow or page press while held

private:
	enum Part { kNoPart = 0, kDecrementArrow, kIncrementArrow, kPageBack, kPageForward, kThumb };

	float Along(BPoint point) const;   // the coordinate along the bar
	float TotalLength() const;
	float ArrowLength() const;
	void GetThumb(float* start, float* length) const;
	BRect PartRect(float start, float end) const;
	bool IsEnabled() const { return fMax > fMin; }
	Part PartAt(BPoint where) const;
	void Press(Part part);
	void Repeat();
	void DrawArrow(BRect rect, bool decrement);
	void DrawThumb(BRect rect);
	void DrawBevel(BRect rect, bool pressed);

	BView* fTarget;
	float fMin;
	float fMax;
	float fValue = 0;
	float fProportion = 0;
	float fSmallStep = 1;
	float fLargeStep = 10;
	orientation fOrientation;
	int32 fPressed = 0;   // which part the mouse holds
	float fGrabOffset = 0;
	float fPressedAt = 0;   // where along the bar the trough was pressed
};
