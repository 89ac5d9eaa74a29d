#include "Control.h"

#include "../app/Message.h"
#include "../app/Messenger.h"
#include "Window.h"

BControl::BControl(BRect frame, const char* name, const char* label, BMessage* message,
	uint32 resizingMode, uint32 flags)
	: BView(frame, name, resizingMode, flags),
	  BInvoker(message, nullptr, nullptr),
	  fLabel(label ? label : "")
{
}

BControl::~BControl() = default;

void BControl::SetLabel(const char* label)
{
	std::string newLabel = label ? label : "";
	if (newLabel == fLabel)
		return;
	fLabel = std::move(newLabel);
	Invalidate();
}

void BControl::SetValue(int32 value)
{
	if (value == fValue)
		return;
	fValue = value;
	Invalidate();
}

void BControl::SetEnabled(bool enabled)
{
	if (enabled == fEnabled)
		return;
	fEnabled = enabled;
	// A disabled control must not keep the keyboard, or keys would reach a
	// control the user cannot operate.
	if (!fEnabled && IsFocus())
		BView::MakeFocus(false);
	Invalidate();
}

status_t BControl::Invoke(BMessage* message)
{
	const BMessage* model = message ? message : Message();
	if (model == nullptr)
		return B_BAD_VALUE;

	BMessage copy(*model);
	copy.AddInt64("when", system_time());
	copy.AddPointer("source", this);

	if (Messenger() != BMessenger())
		return BInvoker::Invoke(&copy);
	if (Window() == nullptr)
		return B_BAD_PORT_ID;
	return BMessenger(Window()).SendMessage(&copy);
}

void BControl::AttachedToWindow()
{
	BView::AttachedToWindow();
	// Controls sit on panels: taking the parent's colour keeps their
	// background seamless without every caller setting it.
	if (Parent() != nullptr) {
		SetViewColor(Parent()->ViewColor());
		SetLowColor(Parent()->ViewColor());
	}
}

void BControl::MakeFocus(bool focus)
{
	if (focus && !fEnabled)
		return;
	BView::MakeFocus(focus);
	Invalidate();
}
