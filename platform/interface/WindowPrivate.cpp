/*
 * Does the inner work of a window: it owns the screen window's id and the cairo surface, decides
 * when to paint, and routes mouse and keyboard input to views, menus and shortcuts. Changes set
 * fDirty and go through ScheduleUpdate, which queues one update message; Redraw then paints the
 * tree into the surface and presents it. A screen id of -1 means there is no screen window, and
 * drawing stops there. Focus, mouse grab and the other view pointers are not owned, so ForgetView
 * must be called for a view before it is deleted.
 */
#include "detail/WindowPrivate.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "../app/AppDefs.h"
#include "../display/DisplayServer.h"
#include "Button.h"
#include "InterfaceDefs.h"
#include "Menu.h"
#include "MenuBar.h"
#include "MenuItem.h"
#include "TextView.h"
#include "detail/ViewPrivate.h"

namespace platform::detail {

namespace {

// At most one frame per display refresh.
constexpr bigtime_t kFrameInterval = 16000;

// Shift and the lock keys are left out, so they play no part in the exact comparison;
// ShortcutMatches looks at Shift separately.
uint32 ShortcutModifiers(uint32 modifiers)
{
	return modifiers & (B_COMMAND_KEY | B_OPTION_KEY | B_CONTROL_KEY);
}

// Command is implied in every shortcut, whether or not it was asked for. Command, Option and
// Control must match exactly, while Shift is required if wanted but does no harm if held without
// being wanted.
bool ShortcutMatches(uint32 wanted, uint32 held)
{
	wanted |= B_COMMAND_KEY;
	if (ShortcutModifiers(wanted) != ShortcutModifiers(held))
		return false;
	return !(wanted & B_SHIFT_KEY) || (held & B_SHIFT_KEY);
}

}  // namespace

WindowPrivate::WindowPrivate(BWindow* window) : fWindow(window), fPopup(window, fPainter)
{
}

WindowPrivate::~WindowPrivate()
{
	// If the screen window was closed earlier, CloseScreenWindow stops at the -1 id, so calling it
	// again here does no damage.
	fPopup.Close();
	CloseScreenWindow();
	if (fSurface != nullptr)
		cairo_surface_destroy(fSurface);
}

// ---- the screen window -----------------------------------------------------

void WindowPrivate::OpenScreenWindow()
{
	// A second call while the screen window is open does nothing.
	if (fScreenId != -1)
		return;
	DisplayServer& server = DisplayServer::Get();
	ScreenWindowSpec spec;
	spec.title = fWindow->Title();
	spec.frame = fWindow->Frame();
	spec.look = fWindow->Look();
	spec.feel = fWindow->Feel();
	spec.flags = fWindow->Flags();
	fPainter.SetScale(server.Scale());
	fScreenId = server.CreateWindow(spec, fWindow);
	fPopup.SetOwner(fScreenId);
}

void WindowPrivate::CloseScreenWindow()
{
	// The popup goes first, while the screen window it has as its owner still exists. Setting the
	// id to -1 afterwards makes later calls to ScheduleUpdate, Redraw and SetShown return early.
	fPopup.Close();
	if (fScreenId == -1)
		return;
	if (DisplayServer* server = DisplayServer::Current())
		server->DestroyWindow(fScreenId);
	fScreenId = -1;
	fPopup.SetOwner(-1);
	fShown = false;
}

void WindowPrivate::SetTransientFor(BWindow* owner)
{
	// The owner's screen window, as it is now; owner is another window,
	// whose own lock is not needed to read it.
	fTransientFor = owner != nullptr && owner != fWindow ? owner->Private()->ScreenId() : -1;
}

// Gives -1 for no owner. An owner set with SetTransientFor wins; otherwise only modal windows look
// for one, through the current thread, so this must run in the thread that called Show.
int32 WindowPrivate::TransientOwner() const
{
	if (fTransientFor != -1)
		return fTransientFor;
	const window_feel feel = fWindow->Feel();
	if (!IsModalFeel(feel))
		return -1;
	// A modal window belongs to the window that put it up: the one whose
	// thread shows it (an alert's caller, the window a dialog works for).
	auto* caller = dynamic_cast<BWindow*>(BLooper::LooperForThread(find_thread()));
	return caller != nullptr && caller != fWindow ? caller->Private()->ScreenId() : -1;
}

void WindowPrivate::SetShown(bool shown)
{
	if (fScreenId == -1 || fShown == shown)
		return;
	fShown = shown;
	DisplayServer& server = DisplayServer::Get();
	// Clearing fUpdateScheduled lets the next Show queue a frame; left set, it would make
	// ScheduleUpdate return at once.
	if (!shown) {
		fPopup.Close();
		server.ShowWindow(fScreenId, false);
		server.SetRedrawPending(fScreenId, false);
		fUpdateScheduled = false;
		return;
	}
	// The owner is set before the window appears, so it is known by the time the window is shown.
	// fShown is already true here, as ScheduleUpdate below refuses to work for a hidden window.
	server.SetTransientFor(fScreenId, TransientOwner());
	server.ShowWindow(fScreenId, true);
	if (fPulseOn)
		server.SetPulseRate(fScreenId, fPulseRate);
	fDirty = true;
	ScheduleUpdate();
}

// ---- drawing ---------------------------------------------------------------

void WindowPrivate::Invalidate()
{
	fDirty = true;
	ScheduleUpdate();
}

// What was drawn is already in the surface and only has to be presented. fDirty is left alone,
// since a full repaint starts by filling the surface with white.
void WindowPrivate::DrewOutsideUpdate()
{
	ScheduleUpdate();
}

void WindowPrivate::ScheduleUpdate()
{
	// One queued update serves all the changes made before it runs; Redraw clears the flag.
	if (fUpdateScheduled || !fShown || fScreenId == -1)
		return;
	DisplayServer* server = DisplayServer::Current();
	if (server == nullptr)
		return;
	fUpdateScheduled = true;
	server->SetRedrawPending(fScreenId, true);
	// Waits out the rest of the frame interval: with the last frame at 100000 and the time now
	// 110000, 6000 remain. At 120000 the result is -4000 and the message is posted at once.
	bigtime_t wait = fLastDraw + kFrameInterval - system_time();
	if (wait <= 0)
		fWindow->PostMessage(kMsgWindowUpdate);
	else
		server->PostAfter(fScreenId, kMsgWindowUpdate, wait);
}

void WindowPrivate::EnsureSurface()
{
	BRect bounds = fWindow->Bounds();
	if (fPainter.Fits(fSurface, bounds))
		return;
	// A cairo context stays bound to the surface it was created for, so the views' contexts must
	// be released before that surface is replaced.
	if (fWindow->RootView() != nullptr)
		ViewDrawState::ReleaseContexts(fWindow->RootView());
	if (fSurface != nullptr)
		cairo_surface_destroy(fSurface);
	fSurface = fPainter.NewSurface(bounds);
	// The new surface does not have the old picture, so the whole tree has to be painted again.
	fDirty = true;
}

// May replace the surface, so a caller must not keep the pointer across a change of size.
cairo_surface_t* WindowPrivate::Surface()
{
	EnsureSurface();
	return fSurface;
}

void WindowPrivate::SizeChanged()
{
	// EnsureSurface may mark the window dirty but does not queue an update; Invalidate does both.
	EnsureSurface();
	Invalidate();
}

void WindowPrivate::Redraw()
{
	// Cleared before painting, so that an Invalidate made while the views draw can queue another
	// frame. fDirty is cleared ahead of PaintTree for the same reason.
	fUpdateScheduled = false;
	if (!fShown || fScreenId == -1)
		return;
	EnsureSurface();
	BView* top = fWindow->RootView();
	if (fDirty && top != nullptr) {
		fDirty = false;
		ViewDrawState::ReleaseContexts(top);
		cairo_t* cr = cairo_create(fSurface);
		cairo_set_source_rgb(cr, 1, 1, 1);
		cairo_paint(cr);
		BRect bounds = fWindow->Bounds();
		fPainter.PaintTree(top, cr, bounds, B_ORIGIN);
		cairo_destroy(cr);
	}
	// Taken after painting, so the frame interval counts from the end of the drawing and not from
	// its start.
	fLastDraw = system_time();
	fPainter.Present(fSurface, fScreenId, fWindow);
	fPopup.Invalidate();
}

void WindowPrivate::RedrawNow()
{
	fDirty = true;
	Redraw();
}

// ---- input -----------------------------------------------------------------

BPoint WindowPrivate::WindowToView(const BView* view, BPoint point)
{
	// The chain is collected upwards but applied from the root down, because each view converts
	// from its own parent's coordinates. With unscrolled views at (0, 0), (20, 30) and (5, 5), the
	// window point (40, 50) becomes (20, 20) and then (15, 15).
	std::vector<const BView*> chain;
	for (const BView* v = view; v != nullptr; v = v->Parent())
		chain.push_back(v);
	for (auto it = chain.rbegin(); it != chain.rend(); ++it)
		point = (*it)->ConvertFromParent(point);
	return point;
}

BPoint WindowPrivate::ViewToWindow(const BView* view, BPoint point)
{
	for (const BView* v = view; v != nullptr; v = v->Parent())
		point = v->ConvertToParent(point);
	return point;
}

bool WindowPrivate::BlockedByModal() const
{
	DisplayServer* server = DisplayServer::Current();
	return server != nullptr && fScreenId != -1 && server->IsBlocked(fScreenId);
}

void WindowPrivate::HandleMouse(BMessage* message)
{
	BPoint where;
	message->FindPoint("where", &where);
	BPoint screen;
	// Without a screen position, one is worked out from the frame: (10, 20) in a window at (100,
	// 50) gives (110, 70).
	if (message->FindPoint("screen_where", &screen) != B_OK)
		screen = where + fWindow->Frame().LeftTop();
	fLastMouse = where;
	// While a menu is tracking, the menu bar gets all mouse messages and the views get none.
	if (fPopup.TrackingBar() != nullptr) {
		fPopup.TrackingBar()->TrackMouse(message->what, screen);
		return;
	}
	switch (message->what) {
		case B_MOUSE_DOWN: {
			BView* view = fWindow->FindView(where);
			if (view == nullptr)
				return;
			// The grab is set before the hook runs, so that ForgetView can clear it if MouseDown
			// removes the view. Until the button is released, moves go to this view even when the
			// pointer is outside it.
			fMouseGrab = view;
			view->MouseDown(WindowToView(view, where));
			return;
		}
		case B_MOUSE_UP: {
			BView* view = fMouseGrab != nullptr ? fMouseGrab : fWindow->FindView(where);
			// Cleared before MouseUp, which may itself remove the view; the local pointer is
			// enough for the call.
			fMouseGrab = nullptr;
			if (view != nullptr)
				view->MouseUp(WindowToView(view, where));
			return;
		}
		default:
			break;
	}
	if (fMouseGrab != nullptr) {
		BPoint local = WindowToView(fMouseGrab, where);
		fMouseGrab->MouseMoved(local,
			fMouseGrab->Bounds().Contains(local) ? B_INSIDE_VIEW : B_OUTSIDE_VIEW, nullptr);
		return;
	}
	BView* view = fWindow->FindView(where);
	if (view != fMouseOver) {
		BView* previous = fMouseOver;
		// Updated before the exit hook runs. If that hook removes the newly entered view,
		// ForgetView clears fMouseOver, and the comparison below then keeps the deleted view from
		// being called.
		fMouseOver = view;
		if (previous != nullptr)
			previous->MouseMoved(WindowToView(previous, where), B_EXITED_VIEW, nullptr);
		if (view != nullptr && view == fMouseOver)
			view->MouseMoved(WindowToView(view, where), B_ENTERED_VIEW, nullptr);
		return;
	}
	if (view != nullptr)
		view->MouseMoved(WindowToView(view, where), B_INSIDE_VIEW, nullptr);
}

void WindowPrivate::HandleWheel(BMessage* message)
{
	if (fPopup.TrackingBar() != nullptr)
		return;
	BPoint where;
	// The wheel goes to the view under the pointer, not to the focus. A message without a position
	// uses the last one HandleMouse saw.
	if (message->FindPoint("where", &where) != B_OK)
		where = fLastMouse;
	BView* view = fWindow->FindView(where);
	if (view != nullptr)
		view->MessageReceived(message);
}

void WindowPrivate::HandleKeyDown(BMessage* message)
{
	const char* bytes = message->FindString("bytes");
	if (bytes == nullptr || bytes[0] == '\0')
		return;
	uint32 mods = static_cast<uint32>(message->FindInt32("modifiers"));
	int32 key = message->FindInt32("key");
	if (fPopup.TrackingBar() != nullptr) {
		fPopup.TrackingBar()->TrackKey(bytes, key);
		return;
	}
	// Function keys share one byte, so the key code has to tell them apart. F10 is used up here
	// even when there is no menu bar to open.
	if (bytes[0] == B_FUNCTION_KEY && key == B_F10_KEY) {
		if (fKeyMenuBar != nullptr && !fKeyMenuBar->IsHidden())
			fKeyMenuBar->OpenMenu(0, true);
		return;
	}
	// Shortcuts come before the default button and the focus. A Command key that matches none goes
	// on as an ordinary key.
	if ((mods & B_COMMAND_KEY) && HandleShortcut(bytes, mods))
		return;
	if (bytes[0] == B_ENTER && bytes[1] == '\0' && fDefaultButton != nullptr) {
		auto* text = dynamic_cast<BTextView*>(fFocus);
		// Enter presses the default button unless the focus is an editable text view, which needs
		// the key for itself.
		if (fFocus == nullptr || text == nullptr || !text->IsEditable()) {
			static_cast<BView*>(fDefaultButton)->KeyDown(bytes, 1);
			return;
		}
	}
	// Counted in bytes, so a UTF-8 character such as é is passed on whole, with length 2.
	int32 length = static_cast<int32>(strlen(bytes));
	if (fFocus != nullptr) {
		fFocus->KeyDown(bytes, length);
		return;
	}
	// Reached only without a focus; a focused view gets Tab through its own KeyDown.
	if (bytes[0] == B_TAB)
		NavigateFocus(!(mods & B_SHIFT_KEY));
}

void WindowPrivate::HandleKeyUp(BMessage* message)
{
	const char* bytes = message->FindString("bytes");
	// Shortcuts are not filtered out here, so a view can get the release of a key whose press was
	// used up as a shortcut.
	if (bytes == nullptr || fPopup.TrackingBar() != nullptr || fFocus == nullptr)
		return;
	fFocus->KeyUp(bytes, static_cast<int32>(strlen(bytes)));
}

// Tries the window's own shortcuts first, then the key menu bar, then the standard editing
// commands. True means the key is used up and must not reach a view.
bool WindowPrivate::HandleShortcut(const std::string& bytes, uint32 modifiers)
{
	if (bytes.empty())
		return false;
	char key = static_cast<char>(tolower(static_cast<unsigned char>(bytes[0])));
	for (const Shortcut& shortcut : fShortcuts) {
		if (tolower(static_cast<int>(shortcut.key)) != key
			|| !ShortcutMatches(shortcut.modifiers, modifiers))
			continue;
		BHandler* target = shortcut.target;
		fWindow->PostMessage(shortcut.message.get(), target != nullptr ? target : fWindow);
		return true;
	}
	if (fKeyMenuBar != nullptr && MenuShortcut(fKeyMenuBar, key, modifiers))
		return true;
	uint32 command = 0;
	switch (key) {
		case 'x': command = B_CUT; break;
		case 'c': command = B_COPY; break;
		case 'v': command = B_PASTE; break;
		case 'a': command = B_SELECT_ALL; break;
		case 'z': command = B_UNDO; break;
		default: return false;
	}
	// The editing commands need a focused view and Command without Option or Control.
	if (fFocus == nullptr || ShortcutModifiers(modifiers) != B_COMMAND_KEY)
		return false;
	// Handled now rather than posted: the keys typed after this one are often
	// queued already, and a posted command would reach the view after them
	// (select all, then typing, would select the new text instead of
	// replacing the old).
	BMessage message(command);
	fWindow->DispatchMessage(&message, fFocus);
	return true;
}

// Finds the item whose shortcut this is; MenusBeginning runs first so that a
// shortcut obeys the same enabled state as the open menu would show.
bool WindowPrivate::MenuShortcut(BMenu* menu, char key, uint32 modifiers)
{
	std::vector<std::pair<BMenu*, bool>> pending{{menu, true}};
	BMenuItem* found = nullptr;
	bool reachable = true;
	while (!pending.empty() && found == nullptr) {
		// The flag carries the state of the items above: an enabled item inside a submenu whose
		// own item is disabled is found but not invoked.
		auto [current, enabled] = pending.back();
		pending.pop_back();
		for (int32 i = 0; i < current->CountItems(); i++) {
			BMenuItem* item = current->ItemAt(i);
			uint32 itemModifiers = 0;
			char shortcut = item->Shortcut(&itemModifiers);
			if (shortcut != 0 && tolower(static_cast<unsigned char>(shortcut)) == key
				&& ShortcutMatches(itemModifiers, modifiers)) {
				found = item;
				reachable = enabled;
				break;
			}
			if (item->Submenu() != nullptr)
				pending.emplace_back(item->Submenu(), enabled && item->IsEnabled());
		}
	}
	if (found == nullptr)
		return false;
	fWindow->MenusBeginning();
	bool live = reachable && found->IsEnabled() && found->Submenu() == nullptr;
	if (BMenu* owner = found->Menu(); owner != nullptr && !owner->IsEnabled())
		live = false;
	fWindow->MenusEnded();
	if (live)
		found->Invoke();
	// A disabled item still uses up the key. With a disabled Ctrl+C item in the menu, the key
	// therefore does not fall through to the built-in B_COPY.
	return true;
}

void WindowPrivate::AddShortcut(uint32 key, uint32 modifiers, BMessage* message, BHandler* target)
{
	// Drops an earlier entry for the key first, since HandleShortcut stops at the first match. The
	// list owns the message from here on, but not the target.
	RemoveShortcut(key, modifiers);
	fShortcuts.push_back(Shortcut{key, modifiers, std::unique_ptr<BMessage>(message), target});
}

void WindowPrivate::RemoveShortcut(uint32 key, uint32 modifiers)
{
	fShortcuts.erase(std::remove_if(fShortcuts.begin(), fShortcuts.end(),
		[&](const Shortcut& s) {
			// Letter case is ignored and Command is added on both sides, so a shortcut added
			// without naming Command can be removed by naming it, and the other way round.
			return tolower(static_cast<int>(s.key)) == tolower(static_cast<int>(key))
				&& ShortcutModifiers(s.modifiers | B_COMMAND_KEY)
				== ShortcutModifiers(modifiers | B_COMMAND_KEY);
		}), fShortcuts.end());
}

// ---- focus -----------------------------------------------------------------

void WindowPrivate::CollectNavigable(BView* view, std::vector<BView*>* list)
{
	// A hidden view takes its whole subtree out of the order. The rest are listed parent first and
	// then in child order, which is the order Tab follows.
	if (ViewDrawState::HiddenFlag(view))
		return;
	if (view != fWindow->RootView() && (view->Flags() & (B_NAVIGABLE | B_NAVIGABLE_JUMP)))
		list->push_back(view);
	const std::vector<BView*>& children = ViewDrawState::ChildrenOf(view);
	for (size_t i = 0; i < children.size(); i++)
		CollectNavigable(children[i], list);
}

void WindowPrivate::NavigateFocus(bool forward)
{
	std::vector<BView*> list;
	CollectNavigable(fWindow->RootView(), &list);
	if (list.empty())
		return;
	// A focused view inside a navigable one (a text control's text) counts as it.
	auto current = list.end();
	for (BView* v = fFocus; v != nullptr && current == list.end(); v = v->Parent())
		current = std::find(list.begin(), list.end(), v);
	size_t count = list.size();
	size_t next;
	if (current == list.end())
		next = forward ? 0 : count - 1;
	else {
		size_t index = static_cast<size_t>(current - list.begin());
		// Wraps at both ends: with three views, forward from index 2 gives 3 % 3 = 0, and backward
		// from 0 gives (0 + 3 - 1) % 3 = 2. Adding count first keeps the unsigned value from going
		// below zero.
		next = forward ? (index + 1) % count : (index + count - 1) % count;
	}
	list[next]->MakeFocus(true);
}

// ---- views and pulses ------------------------------------------------------

void WindowPrivate::ViewAttached(BView* view)
{
	// The first view that needs pulses turns them on for the window. Without a screen window the
	// flag is only remembered, and SetShown sends the rate later.
	if (!(view->Flags() & B_PULSE_NEEDED) || fPulseOn)
		return;
	fPulseOn = true;
	if (fScreenId != -1)
		DisplayServer::Get().SetPulseRate(fScreenId, fPulseRate);
}

// Clears every pointer kept here to the view, so that later input cannot reach it after it is
// gone.
void WindowPrivate::ForgetView(BView* view)
{
	if (fFocus == view)
		fFocus = nullptr;
	if (fMouseGrab == view)
		fMouseGrab = nullptr;
	if (fMouseOver == view)
		fMouseOver = nullptr;
	if (static_cast<BView*>(fDefaultButton) == view)
		fDefaultButton = nullptr;
	if (static_cast<BView*>(fKeyMenuBar) == view)
		fKeyMenuBar = nullptr;
	if (static_cast<BView*>(fPopup.TrackingBar()) == view) {
		fPopup.Close();
		fPopup.SetTrackingBar(nullptr);
	}
}

void WindowPrivate::SetPulseRate(bigtime_t rate)
{
	// A negative rate becomes 0. The value is kept even while pulses are off, and is sent once
	// they are turned on.
	fPulseRate = std::max<bigtime_t>(rate, 0);
	if (fScreenId != -1 && fPulseOn)
		DisplayServer::Get().SetPulseRate(fScreenId, fPulseRate);
}

void WindowPrivate::HandlePulse()
{
	if (fWindow->RootView() != nullptr)
		PulseTree(fWindow->RootView());
}

void WindowPrivate::PulseTree(BView* view)
{
	// A hidden view gets no pulse, and neither does anything below it.
	if (ViewDrawState::HiddenFlag(view))
		return;
	if (view->Flags() & B_PULSE_NEEDED)
		view->Pulse();
	const std::vector<BView*>& children = ViewDrawState::ChildrenOf(view);
	// Going by index and reading the size on each pass keeps the loop in range when a Pulse adds
	// or removes children.
	for (size_t i = 0; i < children.size(); i++)
		PulseTree(children[i]);
}

}  // namespace platform::detail
