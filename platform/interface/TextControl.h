// A label and a one-line editable field (a BTextView inside the control).
#pragma once

#include <memory>

#include "Control.h"

class BTextView;

class BTextControl : public BControl {
public:
	BTextControl(BRect frame, const char* name, const char* label, const char* initialText,
		BMessage* message, uint32 resizingMode = B_FOLLOW_LEFT | B_FOLLOW_TOP,
		uint32 flags = B_WILL_DRAW | B_NAVIGABLE);
	~BTextControl() override;

	virtual void SetText(const char* text);   // never cut by the byte limit
	const char* Text() const;
	BTextView* TextView() const { return fText; }
	void SetDivider(float xCoordinate);   // where the field begins
	float Divider() const { return fDivider; }
	void SetModificationMessage(BMessage* message);
	BMessage* ModificationMessage() const { return fModificationMessage.get(); }

	void Draw(BRect updateRect) override;
	void MouseDown(BPoint where) override;
	void MakeFocus(bool focus = true) override;
	void AttachedToWindow() override;
	void FrameResized(float width, float height) override;
	void GetPreferredSize(float* width, float* height) override;
	void ResizeToPreferred() override;
	void SetEnabled(bool enabled) override;

private:
	BTextView* fText;
	float fDivider;
	std::unique_ptr<BMessage> fModificationMessage;

	BRect FieldFrame() const;   // the bevelled field, right of the divider
	void LayoutField();
};
