#include "DisplayServer.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <future>

#include "../app/AppDefs.h"
#include "headless/HeadlessBackend.h"
#include "sdl/SdlBackend.h"

namespace platform::detail {

namespace {

std::atomic<bool> sHeadless{false};
std::atomic<int32> sHeadlessWidth{1280};
std::atomic<int32> sHeadlessHeight{800};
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

bool IsModalFeel(window_feel feel)
{
	return feel == B_MODAL_APP_WINDOW_FEEL || feel == B_MODAL_ALL_WINDOW_FEEL
		|| feel == B_MODAL_SUBSET_WINDOW_FEEL;
}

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

void DisplayServer::SelectHeadless(int32 width, int32 height)
{
	sHeadlessWidth = width > 0 ? width : 1280;
	sHeadlessHeight = height > 0 ? height : 800;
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

DisplayServer& DisplayServer::Get()
{
	std::call_once(sStartOnce, [] {
		std::unique_ptr<Backend> backend;
		if (HeadlessSelected()) {
			backend = std::make_unique<HeadlessBackend>(sHeadlessWidth, sHeadlessHeight);
		} else {
			const char* x11 = getenv("DISPLAY");
			const char* wayland = getenv("WAYLAND_DISPLAY");
			if ((x11 == nullptr || *x11 == '\0') && (wayland == nullptr || *wayland == '\0'))
				FailToOpen("neither DISPLAY nor WAYLAND_DISPLAY is set");
			backend = MakeSdlBackend();
		}
		// Never deleted: windows may still talk to it while the process exits.
		auto* server = new DisplayServer(std::move(backend), BRect());
		server->Start();
		sServer = server;
		std::atexit(StopAtExit);
	});
	return *sServer.load();
}

DisplayServer::DisplayServer(std::unique_ptr<Backend> backend, BRect screen)
	: fBackend(std::move(backend)), fScreen(screen)
{
}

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
		fScale = fBackend->Scale();
		fScreen = fBackend->ScreenFrame();
		fMouse = BPoint(fScreen.Width() / 2, fScreen.Height() / 2);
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

void DisplayServer::Shutdown()
{
	{
		std::lock_guard<std::mutex> lock(fTaskLock);
		if (fQuit)
			return;
		fQuit = true;
	}
	fBackend->Wake();
	if (fThread.joinable() && fThread.get_id() != std::this_thread::get_id())
		fThread.join();
}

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
		bigtime_t timeout = std::clamp<bigtime_t>(NextDeadline() - system_time(), 0, kMaxWait);
		{
			std::lock_guard<std::mutex> lock(fTaskLock);
			if (!fTasks.empty())
				timeout = 0;
		}
		fBackend->WaitForEvents(*this, timeout);
	}
}

void DisplayServer::RunTasks()
{
	std::deque<std::function<void()>> tasks;
	{
		std::lock_guard<std::mutex> lock(fTaskLock);
		tasks.swap(fTasks);
		fBusy = !tasks.empty();
	}
	for (auto& task : tasks)
		task();
	std::lock_guard<std::mutex> lock(fTaskLock);
	fBusy = false;
}

bigtime_t DisplayServer::NextDeadline() const
{
	std::lock_guard<std::mutex> lock(fLock);
	bigtime_t next = system_time() + kMaxWait;
	if (!fTimers.empty())
		next = std::min(next, fTimers.begin()->first);
	for (const auto& [id, window] : fWindows) {
		if (window.visible && window.pulseRate > 0)
			next = std::min(next, window.nextPulse);
	}
	return next;
}

void DisplayServer::FireTimers()
{
	std::vector<std::pair<int32, uint32>> due;
	bigtime_t now = system_time();
	{
		std::lock_guard<std::mutex> lock(fLock);
		while (!fTimers.empty() && fTimers.begin()->first <= now) {
			due.emplace_back(fTimers.begin()->second.id, fTimers.begin()->second.what);
			fTimers.erase(fTimers.begin());
		}
		for (auto& [id, window] : fWindows) {
			if (!window.visible || window.pulseRate <= 0 || window.nextPulse > now)
				continue;
			due.emplace_back(id, B_PULSE);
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
		id = fNextId++;
		ScreenWindow& record = fWindows[id];
		record.id = id;
		record.spec = spec;
		record.target = std::make_shared<PostTarget>();
		record.target->looper = looper;
		fStack.push_back(id);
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
		target = record->target;
		fWindows.erase(id);
		fStack.erase(std::remove(fStack.begin(), fStack.end(), id), fStack.end());
		if (fGrab == id)
			fGrab = -1;
		Queue([this, id] { fBackend->DestroyWindow(id); });
		// Without a window manager the keyboard of a window that goes away
		// goes nowhere; it is handed on explicitly.
		if (fActive == id)
			ReplaceActiveLocked();
		else
			FocusActiveLocked();
	}
	// Once this returns the server never posts to the looper again.
	std::lock_guard<std::mutex> lock(target->lock);
	target->looper = nullptr;
}

void DisplayServer::ShowWindow(int32 id, bool show)
{
	{
		std::lock_guard<std::mutex> lock(fLock);
		ScreenWindow* record = Find(id);
		if (record == nullptr || record->visible == show)
			return;
		record->visible = show;
		record->nextPulse = system_time() + record->pulseRate;
		// The screen window changes first: the keyboard can only be given
		// to a window that is on the screen.
		Queue([this, id, show] { fBackend->ShowWindow(id, show); });
		if (show) {
			RaiseLocked(id);
			// A window that must not take the keyboard may still have got it
			// from the desktop on showing; it goes back.
			if (!record->spec.popup && !(record->spec.flags & B_AVOID_FOCUS))
				ActivateLocked(id);
			else
				FocusActiveLocked();
		} else {
			if (fGrab == id)
				fGrab = -1;
			if (fActive == id)
				ReplaceActiveLocked();
			else
				FocusActiveLocked();
		}
	}
}

void DisplayServer::MoveWindow(int32 id, BPoint where)
{
	{
		std::lock_guard<std::mutex> lock(fLock);
		ScreenWindow* record = Find(id);
		if (record == nullptr)
			return;
		record->spec.frame.OffsetTo(where);
	}
	Queue([this, id, where] { fBackend->MoveWindow(id, where); });
}

void DisplayServer::ResizeWindow(int32 id, float width, float height)
{
	{
		std::lock_guard<std::mutex> lock(fLock);
		ScreenWindow* record = Find(id);
		if (record == nullptr)
			return;
		record->spec.frame.right = record->spec.frame.left + width;
		record->spec.frame.bottom = record->spec.frame.top + height;
	}
	Queue([this, id, width, height] { fBackend->ResizeWindow(id, width, height); });
}

void DisplayServer::SetTitle(int32 id, const std::string& title)
{
	{
		std::lock_guard<std::mutex> lock(fLock);
		ScreenWindow* record = Find(id);
		if (record == nullptr)
			return;
		record->spec.title = title;
	}
	Queue([this, id, title] { fBackend->SetTitle(id, title); });
}

void DisplayServer::SetWindowFlags(int32 id, uint32 flags)
{
	{
		std::lock_guard<std::mutex> lock(fLock);
		ScreenWindow* record = Find(id);
		if (record == nullptr)
			return;
		record->spec.flags = flags;
	}
	Queue([this, id, flags] { fBackend->SetFlags(id, flags); });
}

void DisplayServer::Activate(int32 id)
{
	std::lock_guard<std::mutex> lock(fLock);
	const ScreenWindow* record = Find(id);
	if (record == nullptr || !record->visible || record->spec.popup)
		return;
	// A window a modal one blocks stays where it is; the modal one keeps
	// the keyboard.
	if (!IsBlocked(id))
		RaiseLocked(id);
	ActivateLocked(id);
}

bool DisplayServer::IsActive(int32 id) const
{
	std::lock_guard<std::mutex> lock(fLock);
	return fActive == id;
}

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
	Queue([this, id] {
		std::lock_guard<std::mutex> lock(fLock);
		if (const ScreenWindow* record = Find(id))
			fBackend->Present(id, record->frame);
	});
}

void DisplayServer::FitFrameLocked(ScreenWindow& record)
{
	Frame& frame = record.frame;
	if (record.spec.popup || frame.pixels.empty())
		return;
	const BRect& bounds = record.spec.frame;
	const int32 width = std::max(1, static_cast<int32>(std::ceil((bounds.Width() + 1) * fScale)));
	const int32 height = std::max(1, static_cast<int32>(std::ceil((bounds.Height() + 1) * fScale)));
	if (frame.width == width && frame.height == height)
		return;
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
		const ScreenWindow* record = Find(OwnerOf(WindowAt(fMouse)));
		if (record != nullptr && record->visible) {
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
		if (target->looper != nullptr && now - lastFrame >= kBusyAfter) {
			const bigtime_t stalled = LooperStalledSince(target->looper);
			busy = stalled >= 0 && now - stalled >= kBusyAfter;
		}
	}
	if (busy == fBusyCursor)
		return;
	fBusyCursor = busy;
	fBackend->SetBusyCursor(busy);
}

void DisplayServer::PostAfter(int32 id, uint32 what, bigtime_t delay)
{
	{
		std::lock_guard<std::mutex> lock(fLock);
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
	fBackend->Wake();
}

void DisplayServer::SetRedrawPending(int32 id, bool pending)
{
	std::lock_guard<std::mutex> lock(fLock);
	if (ScreenWindow* record = Find(id))
		record->redrawPending = pending;
}

// ---- stacking, activation, modality --------------------------------------

int32 DisplayServer::OwnerOf(int32 id) const
{
	const ScreenWindow* record = Find(id);
	if (record == nullptr)
		return -1;
	return record->spec.popup ? record->spec.owner : id;
}

int32 DisplayServer::TopModal() const
{
	for (int32 id : fStack) {
		const ScreenWindow* record = Find(id);
		if (record != nullptr && record->visible && !record->spec.popup
			&& IsModalFeel(record->spec.feel))
			return id;
	}
	return -1;
}

bool DisplayServer::IsBlocked(int32 id) const
{
	int32 modal = TopModal();
	return modal != -1 && OwnerOf(id) != modal;
}

// Popups above everything, then modal windows, then the rest; each group
// keeps its order.
void DisplayServer::RestackLocked()
{
	auto rank = [this](int32 id) {
		const ScreenWindow* record = Find(id);
		if (record == nullptr)
			return 3;
		if (record->spec.popup)
			return 0;
		return IsModalFeel(record->spec.feel) ? 1 : 2;
	};
	std::stable_sort(fStack.begin(), fStack.end(),
		[&](int32 a, int32 b) { return rank(a) < rank(b); });
}

void DisplayServer::RaiseLocked(int32 id)
{
	fStack.erase(std::remove(fStack.begin(), fStack.end(), id), fStack.end());
	fStack.insert(fStack.begin(), id);
	RestackLocked();
	Queue([this, id] { fBackend->Raise(id); });
}

void DisplayServer::ActivateLocked(int32 id, bool desktopGaveIt)
{
	const int32 asked = id;
	if (IsBlocked(id))
		id = TopModal();
	// Asking the desktop only for what it did not just do keeps the two
	// from answering each other's focus changes for ever.
	const bool focus = !desktopGaveIt || id != asked;
	if (id == fActive) {
		if (focus)
			FocusActiveLocked();
		return;
	}
	int32 previous = fActive;
	fActive = id;
	PostActivated(previous, false);
	PostActivated(id, true);
	if (focus)
		FocusActiveLocked();
	int32 modal = TopModal();
	if (modal != -1) {
		int32 below = -1;
		for (int32 other : fStack) {
			const ScreenWindow* record = Find(other);
			if (other != modal && record && record->visible && !record->spec.popup) {
				below = other;
				break;
			}
		}
		Queue([this, modal, below] { fBackend->SetModalFor(modal, below); });
	}
}

void DisplayServer::ActivateFrontmostLocked()
{
	for (int32 id : fStack) {
		const ScreenWindow* record = Find(id);
		if (record != nullptr && record->visible && !record->spec.popup
			&& !(record->spec.flags & B_AVOID_FOCUS)) {
			ActivateLocked(id);
			return;
		}
	}
}

void DisplayServer::ReplaceActiveLocked()
{
	const int32 previous = fActive;
	ActivateFrontmostLocked();
	if (fActive != previous)
		return;
	// Nothing left to take the keyboard.
	fActive = -1;
	PostActivated(previous, false);
}

void DisplayServer::FocusActiveLocked()
{
	if (fActive == -1)
		return;
	const int32 id = fActive;
	Queue([this, id] { fBackend->Focus(id); });
}

void DisplayServer::PostActivated(int32 id, bool active)
{
	const ScreenWindow* record = Find(id);
	if (record == nullptr)
		return;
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

int32 DisplayServer::WindowAt(BPoint screen) const
{
	for (int32 id : fStack) {
		const ScreenWindow* record = Find(id);
		if (record == nullptr || !record->visible)
			continue;
		const BRect& f = record->spec.frame;
		// A frame's right and bottom edges are inclusive.
		if (screen.x >= f.left && screen.x < f.right + 1 && screen.y >= f.top
			&& screen.y < f.bottom + 1)
			return id;
	}
	return -1;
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
	Queue([this, event] { HandleInput(event); });
}

void DisplayServer::HandleInput(const InputEvent& event)
{
	switch (event.type) {
		case InputEvent::kMouseDown:
		case InputEvent::kMouseUp:
		case InputEvent::kMouseMoved:
		case InputEvent::kWheel:
			HandleMouse(event);
			break;
		case InputEvent::kKeyDown:
		case InputEvent::kKeyUp:
			HandleKey(event);
			break;
		default:
			HandleWindowEvent(event);
			break;
	}
}

void DisplayServer::HandleMouse(const InputEvent& event)
{
	int32 target;
	int32 deliverTo;
	BPoint origin;
	int32 closeMenusOf = -1;
	{
		std::lock_guard<std::mutex> lock(fLock);
		fMouse = event.screen;
		fModifiers = event.modifiers;
		if (event.type == InputEvent::kMouseDown)
			fButtons |= event.buttons;
		else if (event.type == InputEvent::kMouseUp)
			fButtons = event.buttons;

		target = fGrab != -1 ? fGrab : event.window != -1 ? event.window : WindowAt(event.screen);
		if (event.type == InputEvent::kMouseDown) {
			// A press anywhere but in an open menu or its window closes that menu.
			for (int32 id : fStack) {
				const ScreenWindow* record = Find(id);
				if (record && record->visible && record->spec.popup && id != target
					&& record->spec.owner != target)
					closeMenusOf = record->spec.owner;
			}
		}
		if (event.type == InputEvent::kMouseUp && fButtons == 0)
			fGrab = -1;
		if (target != -1 && IsBlocked(target))
			target = -1;
		deliverTo = target != -1 ? OwnerOf(target) : -1;
		if (event.type == InputEvent::kMouseDown && target != -1) {
			if (fGrab == -1)
				fGrab = target;
			const ScreenWindow* record = Find(target);
			if (record != nullptr && !record->spec.popup) {
				RaiseLocked(target);
				ActivateLocked(target);
			}
		}
		if (const ScreenWindow* record = Find(deliverTo))
			origin = record->spec.frame.LeftTop();
		else
			deliverTo = -1;
	}
	if (closeMenusOf != -1) {
		BMessage close(kMsgCloseMenus);
		Post(closeMenusOf, close);
	}
	if (deliverTo == -1)
		return;

	BPoint where = event.screen - origin;
	uint32 what = B_MOUSE_MOVED;
	if (event.type == InputEvent::kMouseDown)
		what = B_MOUSE_DOWN;
	else if (event.type == InputEvent::kMouseUp)
		what = B_MOUSE_UP;
	else if (event.type == InputEvent::kWheel)
		what = B_MOUSE_WHEEL_CHANGED;
	BMessage message(what);
	message.AddInt64("when", system_time());
	message.AddPoint("where", where);
	message.AddPoint("screen_where", event.screen);
	message.AddInt32("modifiers", static_cast<int32>(event.modifiers));
	if (what == B_MOUSE_WHEEL_CHANGED) {
		message.AddFloat("be:wheel_delta_x", 0.0f);
		message.AddFloat("be:wheel_delta_y", event.deltaY);
	} else {
		message.AddInt32("buttons", static_cast<int32>(MouseButtons()));
	}
	if (what == B_MOUSE_DOWN)
		message.AddInt32("clicks", event.clicks);
	Post(deliverTo, message);
}

void DisplayServer::HandleKey(const InputEvent& event)
{
	int32 target;
	{
		std::lock_guard<std::mutex> lock(fLock);
		fModifiers = event.modifiers;
		target = event.window != -1 ? OwnerOf(event.window) : fActive;
		int32 modal = TopModal();
		// The keyboard belongs to the modal window while it is up.
		if (modal != -1 && target != modal)
			target = modal;
		if (Find(target) == nullptr)
			return;
	}
	BMessage message(event.type == InputEvent::kKeyDown ? B_KEY_DOWN : B_KEY_UP);
	message.AddInt64("when", system_time());
	message.AddString("bytes", event.bytes.c_str());
	for (char byte : event.bytes)
		message.AddInt8("byte", static_cast<int8>(byte));
	message.AddInt32("key", event.key);
	message.AddInt32("modifiers", static_cast<int32>(event.modifiers));
	message.AddInt32("raw_char", event.rawChar);
	Post(target, message);
}

void DisplayServer::HandleWindowEvent(const InputEvent& event)
{
	if (event.type == InputEvent::kExposed) {
		// Shown again from what the server keeps, whether or not the
		// window's thread is free to draw.
		std::lock_guard<std::mutex> lock(fLock);
		if (ScreenWindow* record = Find(event.window)) {
			FitFrameLocked(*record);
			fBackend->Present(event.window, record->frame);
		}
		return;
	}
	BMessage message;
	{
		std::lock_guard<std::mutex> lock(fLock);
		ScreenWindow* record = Find(event.window);
		if (record == nullptr)
			return;
		// A menu's popup is placed by its window; the desktop has no say.
		if (record->spec.popup && event.type != InputEvent::kFocusLost)
			return;
		switch (event.type) {
			case InputEvent::kCloseRequest:
				if ((record->spec.flags & B_NOT_CLOSABLE) || IsBlocked(event.window))
					return;
				message.what = B_QUIT_REQUESTED;
				break;
			case InputEvent::kResized:
				record->spec.frame.right = record->spec.frame.left + event.width;
				record->spec.frame.bottom = record->spec.frame.top + event.height;
				// The screen window shows the old picture at once, the new
				// area in the window's background, until the window draws.
				FitFrameLocked(*record);
				Queue([this, id = event.window] {
					std::lock_guard<std::mutex> lock(fLock);
					if (const ScreenWindow* resized = Find(id))
						fBackend->Present(id, resized->frame);
				});
				message.what = B_WINDOW_RESIZED;
				message.AddInt64("when", system_time());
				message.AddInt32("width", static_cast<int32>(event.width));
				message.AddInt32("height", static_cast<int32>(event.height));
				break;
			case InputEvent::kMoved:
				record->spec.frame.OffsetTo(event.screen);
				message.what = B_WINDOW_MOVED;
				message.AddInt64("when", system_time());
				message.AddPoint("where", event.screen);
				break;
			case InputEvent::kFocusGained:
				if (record->visible && !(record->spec.flags & B_AVOID_FOCUS)) {
					if (!IsBlocked(event.window))
						RaiseLocked(event.window);
					ActivateLocked(event.window, true);
				}
				return;
			case InputEvent::kFocusLost:
				message.what = kMsgCloseMenus;
				break;
			default:
				return;
		}
	}
	Post(event.window, message);
}

BPoint DisplayServer::MousePosition() const
{
	std::lock_guard<std::mutex> lock(fLock);
	return fMouse;
}

uint32 DisplayServer::MouseButtons() const
{
	std::lock_guard<std::mutex> lock(fLock);
	return fButtons;
}

uint32 DisplayServer::Modifiers() const
{
	std::lock_guard<std::mutex> lock(fLock);
	return fModifiers;
}

BRect DisplayServer::ScreenFrame() const
{
	return fScreen;
}

void DisplayServer::SetClipboardText(const std::string& text)
{
	Queue([this, text] { fBackend->SetClipboardText(text); });
}

std::string DisplayServer::ClipboardText()
{
	if (std::this_thread::get_id() == fThread.get_id())
		return fBackend->ClipboardText();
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
	for (int32 id : fStack) {
		const ScreenWindow* record = Find(id);
		if (record == nullptr)
			continue;
		ScreenWindowInfo info;
		info.id = id;
		info.spec = record->spec;
		info.visible = record->visible;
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

bool DisplayServer::IsIdle() const
{
	{
		std::lock_guard<std::mutex> lock(fTaskLock);
		if (fBusy || !fTasks.empty())
			return false;
	}
	std::lock_guard<std::mutex> lock(fLock);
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
	if (record == nullptr || record->frame.pixels.empty())
		return false;
	*frame = record->frame;
	return true;
}

std::vector<ShownFrame> DisplayServer::ShownFrames() const
{
	std::lock_guard<std::mutex> lock(fLock);
	std::vector<ShownFrame> shown;
	for (auto it = fStack.rbegin(); it != fStack.rend(); ++it) {
		const ScreenWindow* record = Find(*it);
		if (record == nullptr || !record->visible || record->frame.pixels.empty())
			continue;
		shown.push_back(ShownFrame{record->spec.frame, record->frame});
	}
	return shown;
}

}  // namespace platform::detail
