// A window with a "File" menu holding "Quit" and a read-only, scrolling log
// that keeps itself short by dropping its oldest lines.
#pragma once

#include <interface/Window.h>

class BMenu;
class BMenuBar;
class BTextView;

class WTextWindow : public BWindow {
public:
	WTextWindow(BRect frame, const char* title, window_type type, uint32 flags);
	~WTextWindow() override;

	bool QuitRequested() override;
	void FrameResized(float newWidth, float newHeight) override;

	// Append, NewLine and SingleLine lock the window themselves, so any
	// thread may call them; ClearText, CheckLength and ShowError expect the
	// window to be locked already.
	void Append(const char* text);
	void NewLine();
	void SingleLine(const char* text);
	void ShowError(int32 code);
	void ClearText();
	void CheckLength();

protected:
	BTextView* fTextView;
	BMenu* fFileMenu;
	BMenuBar* fMenuBar;
	int32 fMaxLines;
};
