/*
 * Keeps the state of the program's screen windows and drives the backend from one server thread. A
 * call that changes a window updates fWindows, fStack, fRouter or fTimers at once under fLock, and
 * queues a closure where the backend must hear of it. Loop runs those closures in the order
 * queued, fires timers, then waits for input, which HandleInput routes under fLock and posts after
 * letting it go. fTaskLock guards the queue and may be taken while fLock is held, never the other
 * way round. Each window's PostTarget lock guards its looper pointer and is taken only once fLock
 * is released.
 */
#include "DisplayServer.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <future>

#include "../app/AppDefs.h"
#include "detail/DesktopScale.h"
#include "headless/HeadlessBackend.h"
#include "sdl/SdlBackend.h"

namespace platform::detail {

namespace {

std::atomic<bool> sHeadless{false};
std::atomic<int32> sHeadlessWidth{1280};
std::atomic<int32> sHeadlessHeight{800};
std::atomic<float> sHeadlessScale{1.0f};
// Stays null until Start has returned, and is not reset after a shutdown.
std::atomic<DisplayServer*> sServer{nullptr};
std::once_flag sStartOnce;

// Longest the server sleeps with nothing to do; bounds how late a timer
// may fire if a wake-up is ever lost.
constexpr bigtime_t kMaxWait = 50000;

// A window that has drawn nothing and left its messages waiting this long
// gets the busy pointer.
constexpr bigtime_t kBusyAfter = 500000;

bool EnvironmentAsksHeadless()
{
	const char* display = getenv("TAMSEL_DISPLAY");
	return display != nullptr && strcmp(display, "headless") == 0;
}

// The exit handler StopAtExit is registered only after a successful start, so this exit does not
// try to stop a server that never ran.
[[noreturn]] void FailToOpen(const std::string& why)
{
	fprintf(stderr, "tamsel: cannot open a display: %s\n", why.c_str());
	fflush(stderr);
	exit(1);
}

void StopAtExit()
{
	if (DisplayServer* server = sServer.load())
		server->Shutdown();
}

}  // namespace

// Has an effect only before Get first runs, since the backend is chosen once there. Sizes of zero
// or less fall back to 1280 by 800, and a NaN or infinite scale to 1.
void DisplayServer::SelectHeadless(int32 width, int32 height, float scale)
{
	sHeadlessWidth = width > 0 ? width : 1280;
	sHeadlessHeight = height > 0 ? height : 800;
	sHeadlessScale = std::isfinite(scale) ? std::clamp(scale, kMinScale, kMaxScale) : 1.0f;
	// Set last, so that a thread that sees the flag also sees the size and scale stored before it.
	sHeadless = true;
}

bool DisplayServer::HeadlessSelected()
{
	return sHeadless || EnvironmentAsksHeadless();
}

DisplayServer* DisplayServer::Current()
{
	return sServer.load();
}

// Threads that arrive while the first one is starting the server block in call_once until it is
// ready, so the pointer loaded at the end is not null.
DisplayServer& DisplayServer::Get()
{
	std::call_once(sStartOnce, [] {
		std::unique_ptr<Backend> backend;
		if (HeadlessSelected()) {
			backend = std::make_unique<HeadlessBackend>(sHeadlessWidth, sHeadlessHeight,
				sHeadlessScale);
		} else {
			const char* x11 = getenv("DISPLAY");
			const char* wayland = getenv("WAYLAND_DISPLAY");
			// A variable that is set but empty counts as unset.
			if ((x11 == nullptr || *x11 == '\0') && (wayland == nullptr || *wayland == '\0'))
				FailToOpen("neither DISPLAY nor WAYLAND_DISPLAY is set");
			backend = MakeSdlBackend();
		}
		// Never deleted: windows may still talk to it while the process exits.
		auto* server = new DisplayServer(std::move(backend), BRect());
		server->Start();
		// Published only after Start, when the scale and screen frame are known.
		sServer = server;
		std::atexit(StopAtExit);
	});
	return *sServer.load();
}

DisplayServer::DisplayServer(std::unique_ptr<Backend> backend, BRect screen)
	: fBackend(std::move(backend)), fScreen(screen)
{
}

// Blocks until the backend has opened or failed. The promise carries an error text, and an empty
// one means success, which is why a failure without a text is given "unknown error".
void DisplayServer::Start()
{
	// The backend is opened in the server thread: SDL wants its video calls
	// and event pumping on one thread.
	std::promise<std::string> opened;
	std::future<std::string> result = opened.get_future();
	fThread = std::thread([this, &opened] {
		std::string error;
		if (fBackend->Open(&error) != B_OK) {
			opened.set_value(error.empty() ? std::string("unknown error") : error);
			return;
		}
		// Scale and frame are written before the promise is fulfilled and not changed afterwards,
		// so Scale and ScreenFrame can read them without a lock.
		fScale = fBackend->Scale();
		fScreen = fBackend->ScreenFrame();
		fRouter.PlaceMouse(BPoint(fScreen.Width() / 2, fScreen.Height() / 2));
		opened.set_value(std::string());
		Loop();
		fBackend->Close();
	});
	std::string error = result.get();
	if (!error.empty()) {
		fThread.join();
		FailToOpen(error);
	}
}

// Closures still queued are dropped, because Loop tests fQuit before it runs any. A second call
// returns at once, without waiting for the thread to end.
void DisplayServer::Shutdown()
{
	{
		std::lock_guard<std::mutex> lock(fTaskLock);
		if (fQuit)
			return;
		fQuit = true;
	}
	// The thread may be asleep in WaitForEvents and would otherwise notice fQuit only when its
	// timeout ends.
	fBackend->Wake();
	// A thread cannot join itself, and exit handlers run on whichever thread calls exit, which may
	// be this one.
	if (fThread.joinable() && fThread.get_id() != std::this_thread::get_id())
		fThread.join();
}

// May be called with fLock held. Closures run one at a time in the order queued, which callers
// rely on: a window's creation reaches the backend before anything asked of it later. After
// Shutdown has begun, a task is dropped silently.
void DisplayServer::Queue(std::function<void()> task)
{
	{
		std::lock_guard<std::mutex> lock(fTaskLock);
		if (fQuit)
			return;
		fTasks.push_back(std::move(task));
	}
	fBackend->Wake();
}

void DisplayServer::Loop()
{
	for (;;) {
		{
			std::lock_guard<std::mutex> lock(fTaskLock);
			if (fQuit)
				return;
		}
		RunTasks();
		FireTimers();
		UpdateCursor();
		// A deadline already past gives 0 and a far one is cut to kMaxWait: due in 12000 waits
		// 12000, due in 3000000 waits 50000.
		bigtime_t timeout = std::clamp<bigtime_t>(NextDeadline() - system_time(), 0, kMaxWait);
		{
			// Closures may have been queued since RunTasks emptied the queue, by other threads or
			// by the closures themselves, and they should not sit through a wait.
			std::lock_guard<std::mutex> lock(fTaskLock);
			if (!fTasks.empty())
				timeout = 0;
		}
		fBackend->WaitForEvents(*this, timeout);
	}
}

void DisplayServer::RunTasks()
{
	// The queue is swapped out so that the closures run without fTaskLock and can call Queue. What
	// they add runs in the next round.
	std::deque<std::function<void()>> tasks;
	{
		std::lock_guard<std::mutex> lock(fTaskLock);
		tasks.swap(fTasks);
		// Covers the time when closures have left the queue but not finished; without it TasksDone
		// and IsIdle would answer true too early.
		fBusy = !tasks.empty();
	}
	for (auto& task : tasks)
		task();
	std::lock_guard<std::mutex> lock(fTaskLock);
	fBusy = false;
}

// The time of the earliest timer or visible window's pulse, and no later than kMaxWait from now.
// Hidden windows are passed over, as FireTimers does not pulse them.
bigtime_t DisplayServer::NextDeadline() const
{
	std::lock_guard<std::mutex> lock(fLock);
	bigtime_t next = system_time() + kMaxWait;
	if (!fTimers.empty())
		next = std::min(next, fTimers.begin()->first);
	for (const auto& [id, window] : fWindows) {
		if (window.pulseRate > 0 && fStack.IsVisible(id))
			next = std::min(next, window.nextPulse);
	}
	return next;
}

void DisplayServer::FireTimers()
{
	// Collected under fLock and posted after it is released, because Post takes fLock itself and
	// the mutex is not recursive.
	std::vector<std::pair<int32, uint32>> due;
	bigtime_t now = system_time();
	{
		std::lock_guard<std::mutex> lock(fLock);
		while (!fTimers.empty() && fTimers.begin()->first <= now) {
			due.emplace_back(fTimers.begin()->second.id, fTimers.begin()->second.what);
			fTimers.erase(fTimers.begin());
		}
		for (auto& [id, window] : fWindows) {
			if (window.pulseRate <= 0 || window.nextPulse > now || !fStack.IsVisible(id))
				continue;
			due.emplace_back(id, B_PULSE);
			// Counted from now and not from the missed deadline, so pulses do not pile up. At a
			// rate of 100000, a pulse due at 1000000 but seen at 1350000 is posted once, and the
			// next is due at 1450000.
			window.nextPulse = now + window.pulseRate;
		}
	}
	for (auto& [id, what] : due) {
		BMessage message(what);
		Post(id, message);
	}
}

// ---- windows -------------------------------------------------------------

DisplayServer::ScreenWindow* DisplayServer::Find(int32 id)
{
	auto it = fWindows.find(id);
	return it == fWindows.end() ? nullptr : &it->second;
}

const DisplayServer::ScreenWindow* DisplayServer::Find(int32 id) const
{
	auto it = fWindows.find(id);
	return it == fWindows.end() ? nullptr : &it->second;
}

int32 DisplayServer::CreateWindow(const ScreenWindowSpec& spec, BLooper* looper)
{
	int32 id;
	{
		std::lock_guard<std::mutex> lock(fLock);
		// Ids count up from 1 and are not reused, so a late closure or timer for a destroyed
		// window cannot reach a newer one.
		id = fNextId++;
		ScreenWindow& record = fWindows[id];
		record.id = id;
		record.target = std::make_shared<PostTarget>();
		record.target->looper = looper;
		fStack.Add(id, spec);
	}
	Queue([this, id, spec] { fBackend->CreateWindow(id, spec); });
	return id;
}

void DisplayServer::DestroyWindow(int32 id)
{
	std::shared_ptr<PostTarget> target;
	{
		std::lock_guard<std::mutex> lock(fLock);
		ScreenWindow* record = Find(id);
		if (record == nullptr)
			return;
		// Kept alive past the erase, since the looper pointer must still be cleared and queued
		// activation messages may share this target.
		target = record->target;
		// The record goes before the stack's effects are applied, so an activation effect that
		// names this window finds nothing in PostActivated and is dropped.
		fWindows.erase(id);
		fRouter.Forget(id);
		Queue([this, id] { fBackend->DestroyWindow(id); });
		ApplyLocked(fStack.Remove(id));
	}
	// Once this returns the server never posts to the looper again.
	std::lock_guard<std::mutex> lock(target->lock);
	// Taking the target's lock waits for a post in progress, and every later one finds null.
	target->looper = nullptr;
}

void DisplayServer::ShowWindow(int32 id, bool show)
{
	std::vector<int32> menusToClose;
	{
		std::lock_guard<std::mutex> lock(fLock);
		ScreenWindow* record = Find(id);
		if (record == nullptr || fStack.IsVisible(id) == show)
			return;
		// Starts a full interval from now, so that a window hidden for a long time is not sent an
		// overdue pulse as it appears.
		record->nextPulse = system_time() + record->pulseRate;
		// Told before it maps, so that the window manager places it so.
		if (show) {
			if (const int32 parent = TransientParentLocked(id); parent != -1)
				Queue([this, id, parent] { fBackend->PlaceTransient(id, parent); });
		}
		// The screen window changes first: the keyboard can only be given
		// to a window that is on the screen.
		Queue([this, id, show] { fBackend->ShowWindow(id, show); });
		if (!show)
			fRouter.Forget(id);
		ApplyLocked(fStack.Show(id, show));
		// Only a modal window coming up can leave a menu behind it.
		if (show && fStack.TopModal() == id)
			menusToClose = BlockedMenuOwnersLocked();
	}
	// A menu left open behind a modal window could still be chosen from.
	for (int32 owner : menusToClose) {
		BMessage close(kMsgCloseMenus);
		Post(owner, close);
	}
}

// Each owner is listed once, however many of its popups are blocked: a menu and its submenu, both
// owned by window 3, give just 3.
std::vector<int32> DisplayServer::BlockedMenuOwnersLocked() const
{
	std::vector<int32> owners;
	for (int32 other : fStack.Order()) {
		const ScreenWindowSpec* spec = fStack.Spec(other);
		if (spec != nullptr && spec->popup && fStack.IsVisible(other) && fStack.IsBlocked(other)
			&& std::find(owners.begin(), owners.end(), spec->owner) == owners.end())
			owners.push_back(spec->owner);
	}
	return owners;
}

void DisplayServer::MoveWindow(int32 id, BPoint where)
{
	{
		std::lock_guard<std::mutex> lock(fLock);
		const ScreenWindowSpec* spec = fStack.Spec(id);
		if (spec == nullptr)
			return;
		BRect frame = spec->frame;
		frame.OffsetTo(where);
		// The stack has the new place at once, while the screen window follows when the closure
		// runs.
		fStack.SetFrame(id, frame);
	}
	Queue([this, id, where] { fBackend->MoveWindow(id, where); });
}

void DisplayServer::ResizeWindow(int32 id, float width, float height)
{
	{
		std::lock_guard<std::mutex> lock(fLock);
		const ScreenWindowSpec* spec = fStack.Spec(id);
		if (spec == nullptr)
			return;
		BRect frame = spec->frame;
		frame.right = frame.left + width;
		frame.bottom = frame.top + height;
		// Only the stack's frame changes here. The kept picture is fitted to it by the next
		// Present, exposure or desktop resize.
		fStack.SetFrame(id, frame);
	}
	Queue([this, id, width, height] { fBackend->ResizeWindow(id, width, height); });
}

void DisplayServer::SetTitle(int32 id, const std::string& title)
{
	{
		std::lock_guard<std::mutex> lock(fLock);
		if (fStack.Spec(id) == nullptr)
			return;
		fStack.SetTitle(id, title);
	}
	Queue([this, id, title] { fBackend->SetTitle(id, title); });
}

void DisplayServer::SetWindowFlags(int32 id, uint32 flags)
{
	{
		std::lock_guard<std::mutex> lock(fLock);
		if (fStack.Spec(id) == nullptr)
			return;
		fStack.SetFlags(id, flags);
	}
	Queue([this, id, flags] { fBackend->SetFlags(id, flags); });
}

void DisplayServer::SetTransientFor(int32 id, int32 parent)
{
	std::lock_guard<std::mutex> lock(fLock);
	// Nothing is queued for the backend: ShowWindow looks the parent up through
	// TransientParentLocked when it shows the window.
	fStack.SetTransientFor(id, parent);
}

// An explicit parent counts only while it is visible. If it is hidden, a modal window falls back
// to the front-most visible window that is no popup, and any other window gets -1.
int32 DisplayServer::TransientParentLocked(int32 id) const
{
	const ScreenWindowSpec* spec = fStack.Spec(id);
	if (spec == nullptr || spec->popup)
		return -1;
	if (spec->transientFor != -1 && spec->transientFor != id
		&& fStack.IsVisible(spec->transientFor))
		return spec->transientFor;
	if (!IsModalFeel(spec->feel))
		return -1;
	for (int32 other : fStack.Order()) {
		const ScreenWindowSpec* below = fStack.Spec(other);
		if (other != id && below != nullptr && !below->popup && fStack.IsVisible(other))
			return other;
	}
	return -1;
}

void DisplayServer::Activate(int32 id)
{
	std::lock_guard<std::mutex> lock(fLock);
	ApplyLocked(fStack.Activate(id));
}

bool DisplayServer::IsActive(int32 id) const
{
	std::lock_guard<std::mutex> lock(fLock);
	return fStack.Active() == id;
}

bool DisplayServer::IsBlocked(int32 id) const
{
	std::lock_guard<std::mutex> lock(fLock);
	return fStack.Spec(id) != nullptr && fStack.IsBlocked(id);
}

// Takes over the frame's pixels. A frame for a window already destroyed is dropped.
void DisplayServer::Present(int32 id, Frame&& frame)
{
	{
		std::lock_guard<std::mutex> lock(fLock);
		ScreenWindow* record = Find(id);
		if (record == nullptr)
			return;
		record->frame = std::move(frame);
		record->redrawPending = false;
		record->lastFrame = system_time();
		// A frame drawn before the desktop resized the window keeps its
		// place until the window draws one at the new size.
		FitFrameLocked(*record);
	}
	// The record is looked up when the closure runs, so two frames handed over in quick succession
	// both show the newer one. fLock is held through the backend call to keep the pixels from
	// being replaced while they are read.
	Queue([this, id] {
		std::lock_guard<std::mutex> lock(fLock);
		if (const ScreenWindow* record = Find(id))
			fBackend->Present(id, record->frame);
	});
}

void DisplayServer::FitFrameLocked(ScreenWindow& record)
{
	Frame& frame = record.frame;
	const ScreenWindowSpec* spec = fStack.Spec(record.id);
	if (spec == nullptr || spec->popup || frame.pixels.empty())
		return;
	const BRect& bounds = spec->frame;
	// A BRect's right and bottom edges are inclusive, hence the + 1: a width of 99 covers 100
	// units, which at scale 1.5 makes 150 pixels.
	const int32 width = std::max(1, static_cast<int32>(std::ceil((bounds.Width() + 1) * fScale)));
	const int32 height = std::max(1, static_cast<int32>(std::ceil((bounds.Height() + 1) * fScale)));
	if (frame.width == width && frame.height == height)
		return;
	// Pixels keep their scale and their place at the top left. Going from 100 by 100 to 120 by 80
	// copies 80 rows of 100 pixels, leaves 20 columns of background on the right and cuts off the
	// last 20 rows.
	std::vector<uint32> pixels(size_t(width) * height, frame.background);
	const int32 rows = std::min(height, frame.height);
	const int32 columns = std::min(width, frame.width);
	for (int32 y = 0; y < rows; y++)
		std::copy_n(&frame.pixels[size_t(y) * frame.width], columns, &pixels[size_t(y) * width]);
	frame.width = width;
	frame.height = height;
	frame.pixels = std::move(pixels);
}

void DisplayServer::UpdateCursor()
{
	std::shared_ptr<PostTarget> target;
	bigtime_t lastFrame = 0;
	{
		std::lock_guard<std::mutex> lock(fLock);
		const int32 id = fStack.OwnerOf(fStack.WindowAt(fRouter.Mouse()));
		const ScreenWindow* record = Find(id);
		if (record != nullptr && fStack.IsVisible(id)) {
			target = record->target;
			lastFrame = record->lastFrame;
		}
	}
	bool busy = false;
	if (target) {
		// Drawing nothing is no sign of trouble in itself: an idle window
		// draws nothing either. Messages left waiting as well are.
		const bigtime_t now = system_time();
		std::lock_guard<std::mutex> lock(target->lock);
		// Both the last frame and the stall must be at least kBusyAfter old: with no frame for 2
		// seconds but messages waiting only 300000, the pointer stays normal. A negative stall
		// time never counts as busy.
		if (target->looper != nullptr && now - lastFrame >= kBusyAfter) {
			const bigtime_t stalled = LooperStalledSince(target->looper);
			busy = stalled >= 0 && now - stalled >= kBusyAfter;
		}
	}
	// Runs on every round of Loop, so the backend is told only of a change.
	if (busy == fBusyCursor)
		return;
	fBusyCursor = busy;
	fBackend->SetBusyCursor(busy);
}

void DisplayServer::PostAfter(int32 id, uint32 what, bigtime_t delay)
{
	{
		std::lock_guard<std::mutex> lock(fLock);
		// The window is not checked here; if it is gone when the timer fires, Post drops the
		// message. Timers with equal times fire in the order they were added, and a negative delay
		// counts as 0.
		fTimers.emplace(system_time() + std::max<bigtime_t>(delay, 0), Timer{id, what});
	}
	fBackend->Wake();
}

void DisplayServer::SetPulseRate(int32 id, bigtime_t rate)
{
	{
		std::lock_guard<std::mutex> lock(fLock);
		ScreenWindow* record = Find(id);
		if (record == nullptr)
			return;
		record->pulseRate = rate;
		record->nextPulse = system_time() + rate;
	}
	// The new pulse may be due before the current wait ends, so Loop has to work out its timeout
	// again.
	fBackend->Wake();
}

void DisplayServer::SetRedrawPending(int32 id, bool pending)
{
	std::lock_guard<std::mutex> lock(fLock);
	if (ScreenWindow* record = Find(id))
		record->redrawPending = pending;
}

// ---- stacking, activation, modality --------------------------------------

void DisplayServer::ApplyLocked(const WindowStack::Effects& effects)
{
	// The backend calls and activation messages all go through Queue, so they happen in the order
	// the stack listed them, behind what the caller queued first.
	for (const WindowStack::Effect& effect : effects) {
		const int32 id = effect.window;
		switch (effect.kind) {
			case WindowStack::Effect::kRaise:
				Queue([this, id] { fBackend->Raise(id); });
				break;
			case WindowStack::Effect::kActivated:
			case WindowStack::Effect::kDeactivated:
				PostActivated(id, effect.kind == WindowStack::Effect::kActivated);
				break;
			case WindowStack::Effect::kFocus:
				Queue([this, id] { fBackend->Focus(id); });
				break;
			case WindowStack::Effect::kModalFor:
				Queue([this, id, parent = effect.other] { fBackend->SetModalFor(id, parent); });
				break;
		}
	}
}

void DisplayServer::PostActivated(int32 id, bool active)
{
	const ScreenWindow* record = Find(id);
	if (record == nullptr)
		return;
	// Shared, so that copies of the closure refer to one message.
	auto message = std::make_shared<BMessage>(B_WINDOW_ACTIVATED);
	message->AddBool("active", active);
	auto target = record->target;
	// Queued, so that it keeps its order with the rest of the server's work.
	Queue([target, message] {
		std::lock_guard<std::mutex> lock(target->lock);
		if (target->looper != nullptr)
			target->looper->PostMessage(message.get());
	});
}

// ---- input -----------------------------------------------------------------

void DisplayServer::Post(int32 id, BMessage& message)
{
	std::shared_ptr<PostTarget> target;
	{
		std::lock_guard<std::mutex> lock(fLock);
		const ScreenWindow* record = Find(id);
		if (record == nullptr)
			return;
		target = record->target;
	}
	std::lock_guard<std::mutex> lock(target->lock);
	if (target->looper != nullptr)
		target->looper->PostMessage(&message);
}

void DisplayServer::QueueInput(const InputEvent& event)
{
	// The event is captured by value, as the caller's own may be gone by the time the server
	// thread handles it.
	Queue([this, event] { HandleInput(event); });
}

void DisplayServer::HandleInput(const InputEvent& event)
{
	// An exposure changes neither stack nor pointer state, so it bypasses the router.
	if (event.type == InputEvent::kExposed) {
		ShowAgain(event.window);
		return;
	}
	InputRouter::Routing routing;
	{
		std::lock_guard<std::mutex> lock(fLock);
		// Routing and its effects on the stack share one hold of fLock, so no other thread can
		// change the stack between the decision and its effects.
		routing = fRouter.Route(event, fStack);
		FollowRoutingLocked(routing);
	}
	if (routing.closeMenusOf != -1) {
		BMessage close(kMsgCloseMenus);
		Post(routing.closeMenusOf, close);
	}
	if (routing.window != -1)
		Post(routing.window, routing.message);
}

// An id of -1 means there is nothing to do for that part. A press is applied before a focus
// change, and both before a new frame.
void DisplayServer::FollowRoutingLocked(const InputRouter::Routing& routing)
{
	if (routing.pressed != -1)
		ApplyLocked(fStack.Press(routing.pressed));
	if (routing.focused != -1)
		ApplyLocked(fStack.DesktopFocused(routing.focused));
	if (routing.reframed == -1)
		return;
	const int32 id = routing.reframed;
	// Recorded for moves as well as resizes; only a resize needs the picture refitted. The backend
	// is not asked to move or resize, as the change came from its side.
	fStack.SetFrame(id, routing.frame);
	ScreenWindow* record = Find(id);
	if (!routing.resized || record == nullptr)
		return;
	// The screen window shows the old picture at once, the new area in the
	// window's background, until the window draws.
	FitFrameLocked(*record);
	Queue([this, id] {
		std::lock_guard<std::mutex> lock(fLock);
		if (const ScreenWindow* resized = Find(id))
			fBackend->Present(id, resized->frame);
	});
}

void DisplayServer::ShowAgain(int32 id)
{
	std::lock_guard<std::mutex> lock(fLock);
	if (ScreenWindow* record = Find(id)) {
		FitFrameLocked(*record);
		// Calls the backend directly instead of queueing, which is possible because HandleInput
		// runs on the server thread.
		fBackend->Present(id, record->frame);
	}
}

BPoint DisplayServer::MousePosition() const
{
	std::lock_guard<std::mutex> lock(fLock);
	return fRouter.Mouse();
}

uint32 DisplayServer::MouseButtons() const
{
	std::lock_guard<std::mutex> lock(fLock);
	return fRouter.Buttons();
}

uint32 DisplayServer::Modifiers() const
{
	std::lock_guard<std::mutex> lock(fLock);
	return fRouter.Modifiers();
}

BRect DisplayServer::ScreenFrame() const
{
	return fScreen;
}

void DisplayServer::SetClipboardText(const std::string& text)
{
	// A later ClipboardText from the same thread sees this text because it queues behind it,
	// except on the server thread, where the read skips the queue.
	Queue([this, text] { fBackend->SetClipboardText(text); });
}

std::string DisplayServer::ClipboardText()
{
	// Waiting here for a closure that only this thread can run would just use up the timeout.
	if (std::this_thread::get_id() == fThread.get_id())
		return fBackend->ClipboardText();
	// Shared with the closure, which may still run and set the value after the caller has given up
	// waiting.
	auto promise = std::make_shared<std::promise<std::string>>();
	std::future<std::string> result = promise->get_future();
	Queue([this, promise] { promise->set_value(fBackend->ClipboardText()); });
	// A server that has shut down never answers.
	if (result.wait_for(std::chrono::seconds(2)) != std::future_status::ready)
		return std::string();
	return result.get();
}

// ---- test support ----------------------------------------------------------

std::vector<ScreenWindowInfo> DisplayServer::Windows() const
{
	std::lock_guard<std::mutex> lock(fLock);
	std::vector<ScreenWindowInfo> list;
	for (int32 id : fStack.Order()) {
		const ScreenWindow* record = Find(id);
		const ScreenWindowSpec* spec = fStack.Spec(id);
		if (record == nullptr || spec == nullptr)
			continue;
		ScreenWindowInfo info;
		info.id = id;
		info.spec = *spec;
		info.visible = fStack.IsVisible(id);
		// Nulled only after the record is gone.
		info.looper = record->target->looper;
		list.push_back(info);
	}
	return list;
}

bool DisplayServer::TasksDone() const
{
	std::lock_guard<std::mutex> lock(fTaskLock);
	return !fBusy && fTasks.empty();
}

// The two locks are taken one after the other, not together, so the answer joins two moments and
// work may begin in between.
bool DisplayServer::IsIdle() const
{
	{
		std::lock_guard<std::mutex> lock(fTaskLock);
		if (fBusy || !fTasks.empty())
			return false;
	}
	std::lock_guard<std::mutex> lock(fLock);
	// A redraw timer due in 15000, or overdue, makes the server busy; one due in 30000 does not.
	bigtime_t soon = system_time() + 20000;
	for (const auto& [when, timer] : fTimers) {
		// Redraw timers count as pending work; far-off timers do not.
		if (when <= soon && timer.what == kMsgWindowUpdate)
			return false;
	}
	for (const auto& [id, window] : fWindows) {
		if (window.redrawPending)
			return false;
	}
	return true;
}

bool DisplayServer::BusyCursorShown() const
{
	return fBusyCursor;
}

bool DisplayServer::CopyFrame(int32 id, Frame* frame) const
{
	std::lock_guard<std::mutex> lock(fLock);
	const ScreenWindow* record = Find(id);
	// A window that has not drawn yet counts as having no frame, and the caller's frame is left
	// untouched.
	if (record == nullptr || record->frame.pixels.empty())
		return false;
	*frame = record->frame;
	return true;
}

std::vector<ShownFrame> DisplayServer::ShownFrames() const
{
	std::lock_guard<std::mutex> lock(fLock);
	std::vector<ShownFrame> shown;
	const std::vector<int32>& order = fStack.Order();
	// The stack lists the front-most window first, so it is walked backwards: drawing the result
	// in sequence puts front windows over those behind.
	for (auto it = order.rbegin(); it != order.rend(); ++it) {
		const ScreenWindow* record = Find(*it);
		if (record == nullptr || !fStack.IsVisible(*it) || record->frame.pixels.empty())
			continue;
		shown.push_back(ShownFrame{fStack.Spec(*it)->frame, record->frame});
	}
	return shown;
}

}  // namespace platform::detail
