#include "Alert.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <string>

#include "../app/AppDefs.h"
#include "../app/Invoker.h"
#include "../app/Message.h"
#include "detail/AlertReply.h"
#include "detail/AlertView.h"
#include "Button.h"
#include "ControlLook.h"
#include "TextView.h"

using platform::detail::AlertReply;
using platform::detail::AlertView;

namespace {

constexpr uint32 kMsgAlertButton = '_ALB';

constexpr float kDefaultWidth = 310;
constexpr float kMargin = 10;
constexpr float kTextLeft = 55;          // right of the icon
constexpr float kTextLeftNoIcon = 10;
constexpr float kTextTop = 8;
constexpr float kButtonSpacing = 8;
constexpr float kTextToButtons = 12;
constexpr float kUsualButtonWidth = 75;  // B_WIDTH_AS_USUAL's minimum
constexpr auto kFrame = std::chrono::milliseconds(16);

}  // namespace

BAlert::BAlert(const char* title, const char* text, const char* button0, const char* button1,
	const char* button2, button_width width, alert_type type)
	: BWindow(BRect(0, 0, kDefaultWidth, 100), title, B_MODAL_WINDOW_LOOK,
		  B_MODAL_APP_WINDOW_FEEL, B_NOT_RESIZABLE | B_NOT_ZOOMABLE | B_NOT_CLOSABLE),
	  fType(type)
{
	auto background = std::make_unique<AlertView>(Bounds(), type);
	BView* root = background.get();
	AddChild(background.release());

	const BRect textFrame(0, 0, 100, 20);
	auto textView = std::make_unique<BTextView>(textFrame, "_text_", textFrame.OffsetToCopy(BPoint(0, 0)),
		B_FOLLOW_NONE, B_WILL_DRAW);
	fTextView = textView.get();
	fTextView->SetViewColor(root->ViewColor());
	fTextView->MakeEditable(false);
	fTextView->MakeSelectable(false);
	fTextView->SetWordWrap(true);
	fTextView->SetText(text ? text : "");
	root->AddChild(textView.release());

	const char* labels[3] = {button0, button1, button2};
	for (const char* label : labels) {
		// Buttons follow one another: a missing one ends the row.
		if (label == nullptr)
			break;
		auto message = std::make_unique<BMessage>(kMsgAlertButton);
		message->AddInt32("which", fButtonCount);
		auto button = std::make_unique<BButton>(BRect(0, 0, 10, 10), label, label,
			message.release(), B_FOLLOW_RIGHT | B_FOLLOW_BOTTOM);
		fButtons[fButtonCount++] = button.get();
		root->AddChild(button.release());
	}
	// Escape answers with the first button, the cancel of a two- or
	// three-button alert; a one-button alert has nothing to cancel.
	if (fButtonCount >= 2)
		fShortcuts[0] = B_ESCAPE;
	if (fButtonCount > 0)
		fButtons[fButtonCount - 1]->MakeDefault(true);

	fWidth = width;
	LayOut(width);
}

BAlert::~BAlert()
{
	// A Go that is still waiting must not wait for ever.
	if (fReply)
		fReply->Gone();
	delete fInvoker;
}

void BAlert::LayOut(button_width width)
{
	float widths[3] = {0, 0, 0};
	float heights[3] = {0, 0, 0};
	float widest = 0;
	for (int32 i = 0; i < fButtonCount; i++) {
		fButtons[i]->GetPreferredSize(&widths[i], &heights[i]);
		const float extra = fButtons[i]->IsDefault() ? 2 * platform::detail::ControlLook::kDefaultInset : 0;
		widest = std::max(widest, widths[i] - extra);
	}
	float rowWidth = 0;
	for (int32 i = 0; i < fButtonCount; i++) {
		const float extra = fButtons[i]->IsDefault() ? 2 * platform::detail::ControlLook::kDefaultInset : 0;
		if (width == B_WIDTH_AS_USUAL)
			widths[i] = std::max(widths[i], kUsualButtonWidth + extra);
		else if (width == B_WIDTH_FROM_WIDEST)
			widths[i] = widest + extra;
		rowWidth += widths[i] + (i > 0 ? kButtonSpacing : 0);
	}

	const float textLeft = fType == B_EMPTY_ALERT ? kTextLeftNoIcon : kTextLeft;
	const float windowWidth = std::max(kDefaultWidth, std::ceil(textLeft + rowWidth + kMargin));

	// The text wraps at the window's width and the window grows to hold it.
	const float textWidth = windowWidth - kMargin - textLeft;
	fTextView->MoveTo(textLeft, kTextTop);
	fTextView->ResizeTo(textWidth, 20);
	fTextView->SetTextRect(BRect(0, 0, textWidth, 20));
	const int32 lines = std::max<int32>(1, fTextView->CountLines());
	float textHeight = fTextView->TextHeight(0, lines - 1);
	if (textHeight <= 0)
		textHeight = fTextView->LineHeight(0) * static_cast<float>(lines);
	textHeight = std::ceil(textHeight);
	fTextView->ResizeTo(textWidth, textHeight);
	fTextView->SetTextRect(BRect(0, 0, textWidth, textHeight));

	float rowHeight = 0;
	for (int32 i = 0; i < fButtonCount; i++)
		rowHeight = std::max(rowHeight, heights[i]);
	const float iconBottom = fType == B_EMPTY_ALERT ? 0
		: AlertView::kIconTop + AlertView::kIconSize;
	const float rowTop = std::max(kTextTop + textHeight, iconBottom) + kTextToButtons;
	const float windowHeight = rowTop + rowHeight + kMargin;

	ResizeTo(windowWidth, windowHeight);
	RootView()->ChildAt(0)->ResizeTo(windowWidth, windowHeight);

	// Right-aligned, the last (default) button rightmost; smaller buttons
	// share the default button's centre line.
	float right = windowWidth - kMargin;
	for (int32 i = fButtonCount - 1; i >= 0; i--) {
		const float top = rowTop + std::floor((rowHeight - heights[i]) / 2);
		fButtons[i]->ResizeTo(widths[i], heights[i]);
		fButtons[i]->MoveTo(right - widths[i], top);
		right -= widths[i] + kButtonSpacing;
	}
}

BWindow* BAlert::CallingWindow()
{
	return dynamic_cast<BWindow*>(BLooper::LooperForThread(find_thread()));
}

void BAlert::PlaceOver(BWindow* caller)
{
	if (caller == nullptr || caller == this || caller->IsHidden()) {
		CenterOnScreen();
		return;
	}
	const BRect over = caller->Frame();
	const BRect own = Frame();
	MoveTo(std::floor(over.left + (over.Width() - own.Width()) / 2),
		std::floor(over.top + (over.Height() - own.Height()) / 2));
}

int32 BAlert::Go()
{
	auto reply = std::make_shared<AlertReply>();
	BWindow* caller = CallingWindow();
	{
		const bool locked = Lock();
		fReply = reply;
		LayOut(fWidth);
		PlaceOver(caller);
		if (locked)
			Unlock();
	}
	Show();

	const int32 which = WaitForReply(*reply, caller);
	// Quitting from this thread waits for the alert's thread: when Go
	// returns, the alert is gone.
	if (!reply->IsGone())
		Quit();
	return which;
}

int32 BAlert::WaitForReply(AlertReply& reply, BWindow* caller)
{
	platform::detail::BlockingWait blocking;

	// The calling window's thread is this one: release it fully so that
	// others may lock it, and keep drawing it ourselves while we wait.
	int32 locks = 0;
	if (caller != nullptr && caller->LockingThread() == find_thread()) {
		locks = caller->CountLocks();
		for (int32 i = 0; i < locks; i++)
			caller->Unlock();
	}

	std::unique_lock<std::mutex> lock(reply.mutex);
	reply.waiter = &blocking;
	while (!reply.answered.wait_for(lock, kFrame, [&] { return reply.done; })) {
		if (caller == nullptr)
			continue;
		lock.unlock();
		if (caller->Lock()) {
			caller->UpdateIfNeeded();
			caller->Unlock();
		}
		lock.lock();
	}
	const int32 which = reply.which;
	reply.waiter = nullptr;
	lock.unlock();

	for (int32 i = 0; i < locks; i++)
		caller->Lock();
	return which;
}

status_t BAlert::Go(BInvoker* invoker)
{
	if (!Lock())
		return B_ERROR;
	delete fInvoker;
	fInvoker = invoker;
	LayOut(fWidth);
	PlaceOver(CallingWindow());
	Unlock();
	Show();
	return B_OK;
}

void BAlert::Answer(int32 which)
{
	// Only the first press counts; one already queued behind it is dropped.
	if (fAnswered)
		return;
	fAnswered = true;

	if (fReply) {
		Hide();
		fReply->Set(which);
		return;
	}
	if (fInvoker != nullptr && fInvoker->Message() != nullptr) {
		BMessage copy(*fInvoker->Message());
		copy.AddInt32("which", which);
		fInvoker->Invoke(&copy);
	}
	Quit();
}

bool BAlert::PressForKey(char key)
{
	auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
	for (int32 i = 0; i < fButtonCount; i++) {
		if (fShortcuts[i] != 0 && lower(fShortcuts[i]) == lower(key)) {
			Answer(i);
			return true;
		}
	}
	return false;
}

void BAlert::DispatchMessage(BMessage* message, BHandler* handler)
{
	if (message->what == B_KEY_DOWN && !fAnswered) {
		const char* bytes = nullptr;
		if (message->FindString("bytes", &bytes) == B_OK && bytes != nullptr && bytes[0] != '\0'
			&& bytes[1] == '\0') {
			if (bytes[0] == B_ENTER) {
				// Enter is the default button's alone, wherever Tab has put the
				// focus: a quick Enter must never take a choice the alert did
				// not offer as its default. Space presses the focused button.
				for (int32 i = 0; i < fButtonCount; i++) {
					if (fButtons[i] == DefaultButton()) {
						Answer(i);
						return;
					}
				}
				return;
			}
			if (PressForKey(bytes[0]))
				return;
		}
	}
	BWindow::DispatchMessage(message, handler);
}

void BAlert::MessageReceived(BMessage* message)
{
	if (message->what == kMsgAlertButton) {
		int32 which = -1;
		if (message->FindInt32("which", &which) == B_OK)
			Answer(which);
		return;
	}
	BWindow::MessageReceived(message);
}

bool BAlert::QuitRequested()
{
	// Closing an alert that Go waits on answers it; Go then takes it down.
	if (fReply) {
		Answer(-1);
		return false;
	}
	return true;
}

void BAlert::SetShortcut(int32 index, char key)
{
	constexpr int32 kMaxButtons = sizeof(fShortcuts) / sizeof(fShortcuts[0]);
	if (index < 0 || index >= fButtonCount || index >= kMaxButtons)
		return;
	// One key answers one button.
	for (int32 i = 0; i < fButtonCount && i < kMaxButtons; i++) {
		if (i != index && fShortcuts[i] == key)
			fShortcuts[i] = 0;
	}
	fShortcuts[index] = key;
}

char BAlert::Shortcut(int32 index) const
{
	if (index < 0 || index >= fButtonCount)
		return 0;
	return fShortcuts[index];
}

BButton* BAlert::ButtonAt(int32 index) const
{
	if (index < 0 || index >= fButtonCount)
		return nullptr;
	return fButtons[index];
}
