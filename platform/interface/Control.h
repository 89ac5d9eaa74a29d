// A view the user operates: a label, a value, enabled or not, and an invoker
// that sends its message to its target (the window when none is set).
#pragma once

#include <string>

#include "../app/Invoker.h"
#include "View.h"

enum { B_CONTROL_OFF = 0, B_CONTROL_ON = 1 };

class BControl : public BView, public BInvoker {
public:
	BControl(BRect frame, const char* name, const char* label, BMessage* message,
		uint32 resizingMode, uint32 flags);
	~BControl() override;

	virtual void SetLabel(const char* label);
	const char* Label() const { return fLabel.c_str(); }
	virtual void SetValue(int32 value);
	int32 Value() const { return fValue; }
	virtual void SetEnabled(bool enabled);
	bool IsEnabled() const { return fEnabled; }
	status_t Invoke(BMessage* message = nullptr) override;   // adds "when" and "source"

	void AttachedToWindow() override;
	void MakeFocus(bool focus = true) override;

private:
	std::string fLabel;
	int32 fValue = 0;
	bool fEnabled = true;
};
