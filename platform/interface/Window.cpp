/*
 * Implements a window as a looper with a tree of views under one top view, leaving painting,
 * input, focus and the screen window itself to WindowPrivate. DispatchMessage passes input on to
 * WindowPrivate and handles position, size and activation here. fFrame is the record of place and
 * size: MoveTo and ResizeTo change it at once, tell the display server and post a marked message,
 * so that the hooks run later from the queue, while unmarked messages change fFrame when they are
 * dispatched. A new window is hidden until Show brings its count down to zero.
 */
#include "Window.h"

#include <algorithm>

#include "../app/AppDefs.h"
#include "../app/Application.h"
#include "../display/DisplayServer.h"
#include "Button.h"
#include "MenuBar.h"
#include "detail/ViewPrivate.h"
#include "detail/WindowPrivate.h"

using platform::detail::DisplayServer;
using platform::detail::WindowPrivate;

namespace {

// A type without a case here gets the titled look.
window_look LookFor(window_type type)
{
	switch (type) {
		case B_DOCUMENT_WINDOW: return B_DOCUMENT_WINDOW_LOOK;
		case B_MODAL_WINDOW: return B_MODAL_WINDOW_LOOK;
		case B_BORDERED_WINDOW: return B_BORDERED_WINDOW_LOOK;
		case B_FLOATING_WINDOW: return B_FLOATING_WINDOW_LOOK;
		case B_UNTYPED_WINDOW: return B_NO_BORDER_WINDOW_LOOK;
		default: return B_TITLED_WINDOW_LOOK;
	}
}

// Document, bordered and untyped windows all end up with the normal feel; only modal and floating
// ones differ.
window_feel FeelFor(window_type type)
{
	switch (type) {
		case B_MODAL_WINDOW: return B_MODAL_APP_WINDOW_FEEL;
		case B_FLOATING_WINDOW: return B_FLOATING_APP_WINDOW_FEEL;
		default: return B_NORMAL_WINDOW_FEEL;
	}
}

// Marks a window-initiated move or resize, whose hook runs from the queue.
constexpr const char* kSelfField = "be:self";

// These are the messages DispatchMessage drops while a modal window blocks this one. Updates,
// moves, resizes and pulses are not among them and still get through.
bool IsUserInput(uint32 what)
{
	switch (what) {
		case B_MOUSE_DOWN:
		case B_MOUSE_UP:
		case B_MOUSE_MOVED:
		case B_MOUSE_WHEEL_CHANGED:
		case B_KEY_DOWN:
		case B_KEY_UP:
			return true;
		default:
			return false;
	}
}

}  // namespace

BWindow::BWindow(BRect frame, const char* title, window_type type, uint32 flags, uint32)
	: BLooper(title), fType(type), fLook(LookFor(type)), fFeel(FeelFor(type)), fFlags(flags)
{
	Init(frame, title);
}

BWindow::BWindow(BRect frame, const char* title, window_look look, window_feel feel,
	uint32 flags, uint32)
	: BLooper(title), fType(B_UNTYPED_WINDOW), fLook(look), fFeel(feel), fFlags(flags)
{
	// Works back from the look to a type, so that Type() has an answer here too. A look other than
	// these three leaves it at B_UNTYPED_WINDOW.
	if (look == B_MODAL_WINDOW_LOOK)
		fType = B_MODAL_WINDOW;
	else if (look == B_TITLED_WINDOW_LOOK)
		fType = B_TITLED_WINDOW;
	else if (look == B_DOCUMENT_WINDOW_LOOK)
		fType = B_DOCUMENT_WINDOW;
	Init(frame, title);
}

// The order matters: OpenScreenWindow reads the title and the frame back through the window, so
// both must be set before it runs. Bounds(), which sizes the top view, needs fFrame as well.
void BWindow::Init(BRect frame, const char* title)
{
	fTitle = title != nullptr ? title : "";
	// Right and bottom are raised to at least left and top: a frame from x 10 to x 5 becomes one
	// from 10 to 10, with width 0.
	if (!frame.IsValid())
		frame = BRect(frame.left, frame.top, std::max(frame.left, frame.right),
			std::max(frame.top, frame.bottom));
	fFrame = frame;
	fPrivate = std::make_unique<WindowPrivate>(this);
	// Meeting the display first: without one the process ends here.
	fPrivate->OpenScreenWindow();
	fTopView = new BView(Bounds(), "top_view", B_FOLLOW_ALL_SIDES, B_WILL_DRAW);
	fTopView->SetViewColor(ui_color(B_PANEL_BACKGROUND_COLOR));
	fTopView->SetWindow(this);
	if (be_app != nullptr)
		be_app->RegisterWindow(this, this);
}

BWindow::~BWindow()
{
	// After Quit the screen window is already gone, and CloseScreenWindow then does no more than
	// close the popup. The views are deleted in this body because fPrivate, being a member, still
	// exists until the body ends.
	fPrivate->Popup().Close();
	fPrivate->CloseScreenWindow();
	if (fTopView != nullptr) {
		fTopView->SetWindow(nullptr);
		delete fTopView;
		fTopView = nullptr;
	}
	if (be_app != nullptr)
		be_app->UnregisterWindow(this);
}

// ---- hooks -------------------------------------------------------------------

void BWindow::MessageReceived(BMessage* message)
{
	BLooper::MessageReceived(message);
}

void BWindow::DispatchMessage(BMessage* message, BHandler* handler)
{
	if (message == nullptr)
		return;
	// The display server routed it before a modal window came up; the
	// user may not reach this window now.
	if (IsUserInput(message->what) && fPrivate->BlockedByModal())
		return;
	// Messages for a view or another handler take the looper's ordinary path; the cases below
	// serve those addressed to the window or to no handler.
	if (handler != nullptr && handler != this) {
		BLooper::DispatchMessage(message, handler);
		return;
	}
	switch (message->what) {
		case B_MOUSE_DOWN:
		case B_MOUSE_UP:
		case B_MOUSE_MOVED:
			fPrivate->HandleMouse(message);
			return;
		case B_MOUSE_WHEEL_CHANGED:
			fPrivate->HandleWheel(message);
			return;
		case B_KEY_DOWN:
			fPrivate->HandleKeyDown(message);
			return;
		case B_KEY_UP:
			fPrivate->HandleKeyUp(message);
			return;
		case B_WINDOW_RESIZED:
			HandleResized(message);
			return;
		case B_WINDOW_MOVED: {
			BPoint where;
			// A marked move has already changed fFrame in MoveTo. Applying its point again could
			// undo a later one: after moves to x 10 and then x 20, the first message would put
			// fFrame back at 10.
			if (!message->HasBool(kSelfField) && message->FindPoint("where", &where) == B_OK)
				fFrame.OffsetTo(where);
			FrameMoved(fFrame.LeftTop());
			return;
		}
		case B_WINDOW_ACTIVATED:
			HandleActivated(message);
			return;
		case B_PULSE:
			fPrivate->HandlePulse();
			return;
		case platform::detail::kMsgWindowUpdate:
			fPrivate->Redraw();
			return;
		case platform::detail::kMsgCloseMenus:
			if (BMenuBar* bar = fPrivate->Popup().TrackingBar())
				bar->CloseMenus();
			return;
		case B_ZOOM:
			Zoom(fFrame.LeftTop(), fFrame.Width(), fFrame.Height());
			return;
		default:
			break;
	}
	BLooper::DispatchMessage(message, handler);
}

// An unmarked size is applied only if both fields are present and it differs from fFrame, so a
// repeat does not run the hook. A message marked by ResizeTo goes straight to the hook, which gets
// the current size; that may be newer than the one posted.
void BWindow::HandleResized(BMessage* message)
{
	if (!message->HasBool(kSelfField)) {
		int32 width = 0, height = 0;
		if (message->FindInt32("width", &width) != B_OK
			|| message->FindInt32("height", &height) != B_OK)
			return;
		if (width == fFrame.Width() && height == fFrame.Height())
			return;
		ApplySize(static_cast<float>(width), static_cast<float>(height));
	}
	FrameResized(fFrame.Width(), fFrame.Height());
}

void BWindow::HandleActivated(BMessage* message)
{
	bool active = false;
	// Without the field, active stays false and the message counts as a deactivation.
	message->FindBool("active", &active);
	// A repeat of the known state stops here, so the hooks run on changes only.
	if (active == fActive)
		return;
	fActive = active;
	if (!active)
		if (BMenuBar* bar = fPrivate->Popup().TrackingBar())
			bar->CloseMenus();
	WindowActivated(active);
	NotifyActivated(fTopView, active);
}

// Tells a view before its children. The child count is read anew on each pass, so the index stays
// in range if a hook removes a child.
void BWindow::NotifyActivated(BView* view, bool active)
{
	view->WindowActivated(active);
	for (int32 i = 0; i < view->CountChildren(); i++)
		NotifyActivated(view->ChildAt(i), active);
}

bool BWindow::QuitRequested()
{
	return true;
}

void BWindow::Quit()
{
	// Closing the screen window touches what the window's thread draws with,
	// so it happens under the lock; a caller in another thread that did not
	// lock first gets it taken here (the quit releases every level).
	if (!IsLocked() && !Lock())
		return;
	// No input may reach a window that is going away.
	fPrivate->CloseScreenWindow();
	BLooper::Quit();
}

void BWindow::FrameMoved(BPoint) {}
void BWindow::FrameResized(float, float) {}
void BWindow::MenusBeginning() {}
void BWindow::MenusEnded() {}
void BWindow::WindowActivated(bool) {}

void BWindow::Zoom(BPoint origin, float width, float height)
{
	MoveTo(origin);
	ResizeTo(width, height);
}

// ---- showing -------------------------------------------------------------------

void BWindow::Show()
{
	// The count starts at 1, so a first Show takes it to 0 and puts the window on screen. A Hide
	// before that makes it 2; the next Show then reaches 1, which starts the thread but leaves the
	// window hidden until one more Show.
	bool locked = Lock();
	fShowLevel--;
	if (fShowLevel == 0)
		fPrivate->SetShown(true);
	bool start = !fPrivate->Started();
	if (start)
		fPrivate->SetStarted();
	if (locked)
		Unlock();
	if (start)
		Run();
}

void BWindow::Hide()
{
	bool locked = Lock();
	// Only the step from 0 to 1 hides the window. After two Shows the count is -1, and one Hide
	// brings it to 0 with the window still on screen.
	fShowLevel++;
	if (fShowLevel == 1)
		fPrivate->SetShown(false);
	if (locked)
		Unlock();
}

bool BWindow::IsHidden() const
{
	return fShowLevel > 0;
}

void BWindow::Activate(bool active)
{
	if (!active || IsHidden())
		return;
	if (DisplayServer* server = DisplayServer::Current())
		server->Activate(fPrivate->ScreenId());
}

bool BWindow::IsActive() const
{
	// Asks the display server for the state as it is now. fActive follows the activation messages
	// already dispatched, so the two can differ for a while.
	DisplayServer* server = DisplayServer::Current();
	return server != nullptr && server->IsActive(fPrivate->ScreenId());
}

// ---- geometry ------------------------------------------------------------------

BRect BWindow::Frame() const
{
	return fFrame;
}

BRect BWindow::Bounds() const
{
	return BRect(0, 0, fFrame.Width(), fFrame.Height());
}

void BWindow::MoveTo(BPoint where)
{
	if (where == fFrame.LeftTop())
		return;
	fFrame.OffsetTo(where);
	if (DisplayServer* server = DisplayServer::Current())
		server->MoveWindow(fPrivate->ScreenId(), where);
	// FrameMoved is not called from here: the posted message runs it from the queue, and the mark
	// tells DispatchMessage that fFrame is already up to date.
	BMessage moved(B_WINDOW_MOVED);
	moved.AddPoint("where", where);
	moved.AddBool(kSelfField, true);
	PostMessage(&moved);
}

void BWindow::MoveBy(float dx, float dy)
{
	MoveTo(BPoint(fFrame.left + dx, fFrame.top + dy));
}

void BWindow::ResizeTo(float width, float height)
{
	// Raising the upper bound to at least the lower one meets std::clamp's precondition. With
	// limits of 100 and 300, a request for 500 gives 300 and one for 50 gives 100.
	width = std::clamp(width, fMinWidth, std::max(fMinWidth, fMaxWidth));
	height = std::clamp(height, fMinHeight, std::max(fMinHeight, fMaxHeight));
	if (width == fFrame.Width() && height == fFrame.Height())
		return;
	ApplySize(width, height);
	if (DisplayServer* server = DisplayServer::Current())
		server->ResizeWindow(fPrivate->ScreenId(), width, height);
	BMessage resized(B_WINDOW_RESIZED);
	resized.AddInt32("width", static_cast<int32>(width));
	resized.AddInt32("height", static_cast<int32>(height));
	resized.AddBool(kSelfField, true);
	PostMessage(&resized);
}

void BWindow::ApplySize(float width, float height)
{
	// The differences must be taken before fFrame changes, since Width() and Height() come from
	// it: going from 200 to 260 wide gives dw 60. SizeChanged has to come last, because it fits
	// the surface to the new Bounds().
	float dw = width - fFrame.Width();
	float dh = height - fFrame.Height();
	fFrame.right = fFrame.left + width;
	fFrame.bottom = fFrame.top + height;
	if (fTopView != nullptr)
		fTopView->ResizeBy(dw, dh);
	fPrivate->SizeChanged();
}

void BWindow::ResizeBy(float dw, float dh)
{
	ResizeTo(fFrame.Width() + dw, fFrame.Height() + dh);
}

void BWindow::SetTransientFor(BWindow* owner)
{
	fPrivate->SetTransientFor(owner);
}

void BWindow::CenterOnScreen()
{
	DisplayServer& server = DisplayServer::Get();
	BRect screen = server.ScreenFrame();
	// Half the space left over goes on each side: a window 400 wide on a screen 1000 wide that
	// starts at x 0 is put at x 300.
	MoveTo(BPoint(screen.left + (screen.Width() - fFrame.Width()) / 2,
		screen.top + (screen.Height() - fFrame.Height()) / 2));
}

void BWindow::SetTitle(const char* title)
{
	// A null title becomes an empty one. The looper's name is changed along with the title.
	fTitle = title != nullptr ? title : "";
	SetName(fTitle.c_str());
	if (DisplayServer* server = DisplayServer::Current())
		server->SetTitle(fPrivate->ScreenId(), fTitle);
}

const char* BWindow::Title() const
{
	return fTitle.c_str();
}

status_t BWindow::SetFlags(uint32 flags)
{
	fFlags = flags;
	if (DisplayServer* server = DisplayServer::Current())
		server->SetWindowFlags(fPrivate->ScreenId(), flags);
	return B_OK;
}

void BWindow::SetSizeLimits(float minWidth, float maxWidth, float minHeight, float maxHeight)
{
	// Limits that contradict each other are adjusted, not refused: a minimum of 200 with a maximum
	// of 100 makes both 200. The present size stays as it is until the next ResizeTo.
	fMinWidth = std::max(0.0f, minWidth);
	fMaxWidth = std::max(fMinWidth, maxWidth);
	fMinHeight = std::max(0.0f, minHeight);
	fMaxHeight = std::max(fMinHeight, maxHeight);
}

// ---- views ---------------------------------------------------------------------

void BWindow::AddChild(BView* child, BView* before)
{
	fTopView->AddChild(child, before);
}

bool BWindow::RemoveChild(BView* child)
{
	return fTopView->RemoveChild(child);
}

int32 BWindow::CountChildren() const
{
	return fTopView->CountChildren();
}

BView* BWindow::ChildAt(int32 index) const
{
	return fTopView->ChildAt(index);
}

BView* BWindow::FindView(const char* name) const
{
	return fTopView->FindView(name);
}

BView* BWindow::FindView(BPoint point) const
{
	if (!fTopView->Frame().Contains(point) || fTopView->IsHidden())
		return nullptr;
	return ViewAt(fTopView, fTopView->ConvertFromParent(point));
}

// point is in view's coordinates; later children lie over earlier ones.
BView* BWindow::ViewAt(BView* view, BPoint point) const
{
	// Counting down tries the topmost child first, and the search goes into the first one hit
	// without looking at siblings beneath it. If no child is hit, the view itself is the answer.
	for (int32 i = view->CountChildren() - 1; i >= 0; i--) {
		BView* child = view->ChildAt(i);
		if (platform::detail::ViewDrawState::HiddenFlag(child))
			continue;
		BRect frame = child->Frame();
		// Right and bottom name the last pixel, so the area reaches one unit further: with right
		// at 99, x 99.5 is inside and x 100 is not.
		if (point.x >= frame.left && point.x < frame.right + 1 && point.y >= frame.top
			&& point.y < frame.bottom + 1)
			return ViewAt(child, child->ConvertFromParent(point));
	}
	return view;
}

BView* BWindow::CurrentFocus() const
{
	return fPrivate->Focus();
}

BMenuBar* BWindow::KeyMenuBar() const
{
	return fPrivate->KeyMenuBar();
}

void BWindow::SetKeyMenuBar(BMenuBar* bar)
{
	fPrivate->SetKeyMenuBar(bar);
}

void BWindow::SetDefaultButton(BButton* button)
{
	BButton* previous = fPrivate->DefaultButton();
	if (previous == button)
		return;
	// Recorded before either button is told, so that DefaultButton() already gives the new answer
	// to code that asks from within MakeDefault.
	fPrivate->SetDefaultButton(button);
	// One default per window: the buttons' own flags follow, so that each
	// draws and sizes itself for what it is now.
	if (previous != nullptr) {
		previous->MakeDefault(false);
		static_cast<BView*>(previous)->Invalidate();
	}
	if (button != nullptr) {
		button->MakeDefault(true);
		static_cast<BView*>(button)->Invalidate();
	}
}

BButton* BWindow::DefaultButton() const
{
	return fPrivate->DefaultButton();
}

void BWindow::UpdateIfNeeded()
{
	// Draws during the call instead of waiting for the queued update. Redraw paints the views only
	// if the window is marked dirty, but presents the surface either way.
	if (!IsHidden())
		fPrivate->Redraw();
}

BPoint BWindow::ConvertToScreen(BPoint point) const
{
	// The frame's corner is the origin of window coordinates: in a window at (100, 50), the point
	// (10, 10) is (110, 60) on the screen.
	return point + fFrame.LeftTop();
}

BRect BWindow::ConvertToScreen(BRect rect) const
{
	return rect.OffsetByCopy(fFrame.LeftTop());
}

BPoint BWindow::ConvertFromScreen(BPoint point) const
{
	return point - fFrame.LeftTop();
}

BRect BWindow::ConvertFromScreen(BRect rect) const
{
	return rect.OffsetByCopy(-fFrame.left, -fFrame.top);
}

void BWindow::AddShortcut(uint32 key, uint32 modifiers, BMessage* message)
{
	AddShortcut(key, modifiers, message, this);
}

void BWindow::AddShortcut(uint32 key, uint32 modifiers, BMessage* message, BHandler* target)
{
	// WindowPrivate takes ownership of the message, so the caller must neither delete it nor use
	// it for a second shortcut. A null message changes nothing, and a shortcut already set for the
	// key stays.
	if (message == nullptr)
		return;
	fPrivate->AddShortcut(key, modifiers, message, target);
}

void BWindow::RemoveShortcut(uint32 key, uint32 modifiers)
{
	fPrivate->RemoveShortcut(key, modifiers);
}

void BWindow::NavigateFocus(bool forward)
{
	fPrivate->NavigateFocus(forward);
}

void BWindow::SetPulseRate(bigtime_t rate)
{
	fPrivate->SetPulseRate(rate);
}

bigtime_t BWindow::PulseRate() const
{
	return fPrivate->PulseRate();
}
