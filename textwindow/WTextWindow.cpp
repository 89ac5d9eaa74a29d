/*
 * Builds a window with a menu bar above a scrolling text view and uses the view as a bounded log.
 * Text is inserted at the view's selection, so Append moves the caret to the end first and NewLine
 * relies on finding it there. CheckLength trims from the top and puts the caret back at the end.
 */
#include "WTextWindow.h"

#include <app/AppDefs.h>
#include <app/Application.h>
#include <app/Message.h>
#include <interface/Menu.h>
#include <interface/MenuBar.h>
#include <interface/MenuItem.h>
#include <interface/ScrollBar.h>
#include <interface/ScrollView.h>
#include <interface/TextView.h>

#include <cstdio>

namespace {

constexpr int32 kLogLineLimit = 128;
// Room for the vertical scroll bar, plus a little air before it once the
// window has been resized.
constexpr float kResizedTextInset = B_V_SCROLL_BAR_WIDTH + 3;

}  // namespace

WTextWindow::WTextWindow(BRect frame, const char* title, window_type type, uint32 flags)
	:
	BWindow(frame, title, type, flags, B_CURRENT_WORKSPACE),
	fTextView(nullptr),
	fFileMenu(nullptr),
	fMenuBar(nullptr),
	fMaxLines(0)
{
	fMenuBar = new BMenuBar(BRect(0, 0, 0, 0), "MB", B_FOLLOW_LEFT_RIGHT | B_FOLLOW_TOP,
		B_ITEMS_IN_ROW, true);
	fFileMenu = new BMenu("File", B_ITEMS_IN_COLUMN);
	fFileMenu->AddItem(new BMenuItem("Quit", new BMessage(B_QUIT_REQUESTED), 'Q', 0));
	fMenuBar->AddItem(fFileMenu);
	// The bar starts with an empty frame and sizes itself to its items once attached, so its
	// bounds are read only after this.
	AddChild(fMenuBar);

	BRect bounds = Bounds();
	BRect menuBounds = fMenuBar->Bounds();
	BRect textFrame(bounds.left, menuBounds.bottom + 1, bounds.right - B_V_SCROLL_BAR_WIDTH,
		bounds.bottom);
	BRect textRect = textFrame;
	// The text rectangle is in the view's own coordinates, hence the move to the origin.
	textRect.OffsetTo(B_ORIGIN);

	fTextView = new BTextView(textFrame, "text_view", textRect, B_FOLLOW_ALL_SIDES,
		B_WILL_DRAW | B_PULSE_NEEDED);
	AddChild(new BScrollView("scroll_view", fTextView, B_FOLLOW_ALL_SIDES, 0, false, true,
		B_NO_BORDER));
	fTextView->MakeSelectable(false);
	fTextView->MakeEditable(false);
	fMaxLines = kLogLineLimit;
}

WTextWindow::~WTextWindow() = default;

bool WTextWindow::QuitRequested()
{
	// Closing this window also asks the whole application to quit.
	be_app->PostMessage(B_QUIT_REQUESTED);
	return true;
}

void WTextWindow::FrameResized(float newWidth, float /*newHeight*/)
{
	BRect rect = fTextView->TextRect();
	// With a left edge of 0 and a width of 400, the right edge lands at 397 minus the scroll bar
	// width.
	float right = rect.left + newWidth - kResizedTextInset;
	// A window narrower than the inset would turn the rect inside out.
	rect.right = right < rect.left ? rect.left : right;
	fTextView->SetTextRect(rect);
}

void WTextWindow::Append(const char* text)
{
	if (!Lock())
		return;
	int32 end = fTextView->TextLength();
	fTextView->Select(end, end);
	fTextView->Insert(text);
	// Trimming comes before scrolling, so the view scrolls to the caret's final position.
	CheckLength();
	fTextView->ScrollToSelection();
	Unlock();
}

void WTextWindow::NewLine()
{
	if (!Lock())
		return;
	fTextView->Insert("\n");
	Unlock();
}

void WTextWindow::SingleLine(const char* text)
{
	Append(text);
	NewLine();
}

void WTextWindow::ShowError(int32 code)
{
	char buffer[64];
	snprintf(buffer, sizeof(buffer), "Error Code = %ld", static_cast<long>(code));
	SingleLine(buffer);
	// The newline SingleLine ends with came after Append's own trim.
	CheckLength();
}

void WTextWindow::ClearText()
{
	bool wasSelectable = fTextView->IsSelectable();
	// A text view that is not selectable ignores SelectAll.
	fTextView->MakeSelectable(true);
	fTextView->SelectAll();
	fTextView->Clear();
	fTextView->MakeSelectable(wasSelectable);
}

void WTextWindow::CheckLength()
{
	if (fTextView->CountLines() <= fMaxLines)
		return;
	// At 129 lines with a limit of 128, 32 go and 97 stay, leaving room before the next trim.
	// Wrapped lines count too.
	int32 dropped = fMaxLines / 4;
	fTextView->Delete(0, fTextView->OffsetAt(dropped));
	int32 end = fTextView->TextLength();
	fTextView->Select(end, end);
}
