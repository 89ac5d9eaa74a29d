// A push button: a click, or Space or Enter while focused (Enter also for the
// window's default button), sends a copy of its message to its target.
#pragma once

#include "Control.h"

class BButton : public BControl {
public:
	BButton(BRect frame, const char* name, const char* label, BMessage* message,
		uint32 resizingMode = B_FOLLOW_LEFT | B_FOLLOW_TOP,
		uint32 flags = B_WILL_DRAW | B_NAVIGABLE);
	~BButton() override;

	virtual void MakeDefault(bool flag);
	bool IsDefault() const { return fDefault; }

	void AttachedToWindow() override;
	void DetachedFromWindow() override;
	void Draw(BRect updateRect) override;
	void MouseDown(BPoint where) override;
	void MouseUp(BPoint where) override;
	void MouseMoved(BPoint where, uint32 transit, const BMessage* dragMessage) override;
	void KeyDown(const char* bytes, int32 numBytes) override;
	void GetPreferredSize(float* width, float* height) override;   // from the label's width
	void ResizeToPreferred() override;

private:
	bool fDefault = false;
	bool fPressed = false;
	bool fTracking = false;

	float LabelWidth() const;
	void SetPressed(bool pressed);
};
