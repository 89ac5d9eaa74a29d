// The one owner of the screen connection. Windows ask it to create, show,
// move, resize, retitle and close their screen windows and hand it finished
// frames; it turns input into messages posted to the window concerned. It
// runs in a thread of its own, started by the first window, and never takes
// a looper's lock: it only posts.
#pragma once

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "../app/Looper.h"
#include "Backend.h"
#include "InputEvent.h"
#include "detail/InputRouter.h"
#include "detail/WindowStack.h"

namespace platform::detail {

// A screen window as tests see it: what the display knows of it, and the
// looper its input goes to.
struct ScreenWindowInfo {
	int32 id = -1;
	ScreenWindowSpec spec;
	bool visible = false;
	BLooper* looper = nullptr;
};

// A window's last frame where the screen shows it.
struct ShownFrame {
	BRect frame;   // screen units
	Frame pixels;
};

class DisplayServer {
public:
	// The server, started on first use. Without a usable screen the process
	// says so on stderr and exits with status 1.
	static DisplayServer& Get();
	// The server if it has been started, else null.
	static DisplayServer* Current();
	// Chooses the headless backend for this process (before the first
	// window): a desktop of width by height points at this scale.
	static void SelectHeadless(int32 width, int32 height, float scale = 1.0f);
	static bool HeadlessSelected();

	int32 CreateWindow(const ScreenWindowSpec& spec, BLooper* looper);
	void DestroyWindow(int32 id);
	void ShowWindow(int32 id, bool show);
	void MoveWindow(int32 id, BPoint where);
	void ResizeWindow(int32 id, float width, float height);
	void SetTitle(int32 id, const std::string& title);
	void SetWindowFlags(int32 id, uint32 flags);
	// The window belongs to parent (-1: to none) from its next showing on.
	void SetTransientFor(int32 id, int32 parent);
	void Activate(int32 id);
	bool IsActive(int32 id) const;
	// A modal window keeps the user from this one now. Asked as input is
	// delivered too: what was queued before the modal window came up must
	// not reach the window behind it.
	bool IsBlocked(int32 id) const;
	void Present(int32 id, Frame&& frame);

	// Posts a message with this code to the window after delay (once).
	void PostAfter(int32 id, uint32 what, bigtime_t delay);
	// Posts B_PULSE to the window every rate microseconds while it is shown (0: never).
	void SetPulseRate(int32 id, bigtime_t rate);
	// A window with invalidated views that has not yet handed over its frame.
	void SetRedrawPending(int32 id, bool pending);

	// Input from a backend (server thread) or a test (any thread: queued).
	void HandleInput(const InputEvent& event);
	void QueueInput(const InputEvent& event);

	BPoint MousePosition() const;
	uint32 MouseButtons() const;
	uint32 Modifiers() const;
	float Scale() const { return fScale; }
	BRect ScreenFrame() const;

	void SetClipboardText(const std::string& text);
	std::string ClipboardText();

	// Test support.
	// Every screen window, front-most first.
	std::vector<ScreenWindowInfo> Windows() const;
	bool IsIdle() const;
	// Nothing queued for the server thread and nothing running there.
	bool TasksDone() const;
	bool CopyFrame(int32 id, Frame* frame) const;
	// The pointer shows that the window under it is busy.
	bool BusyCursorShown() const;
	int32 KeyboardWindow() const { return fBackend->KeyboardWindow(); }
	// The frames of the shown windows, back-most first.
	std::vector<ShownFrame> ShownFrames() const;
	void Shutdown();

private:
	struct PostTarget {
		std::mutex lock;
		BLooper* looper = nullptr;
	};
	struct ScreenWindow {
		int32 id = -1;
		std::shared_ptr<PostTarget> target;
		bool redrawPending = false;
		Frame frame;
		bigtime_t lastFrame = 0;   // when the window last handed over a frame
		bigtime_t pulseRate = 0;
		bigtime_t nextPulse = 0;
	};
	struct Timer {
		int32 id;
		uint32 what;
	};

	DisplayServer(std::unique_ptr<Backend> backend, BRect screen);
	void Start();
	void Loop();
	void RunTasks();
	void FireTimers();
	// Shows the busy pointer over a window that has neither drawn nor taken
	// its messages for a while, and the usual one elsewhere.
	void UpdateCursor();
	bigtime_t NextDeadline() const;
	void Queue(std::function<void()> task);

	// With fLock held.
	// The window's last picture at the size its screen window has now; the
	// backend is given it unless the window hands over a new frame first.
	void FitFrameLocked(ScreenWindow& record);
	ScreenWindow* Find(int32 id);
	const ScreenWindow* Find(int32 id) const;
	// Carries out what a change of the stack asks, in its order.
	void ApplyLocked(const WindowStack::Effects& effects);
	void PostActivated(int32 id, bool active);
	// The windows whose open menus a modal window now lies over.
	std::vector<int32> BlockedMenuOwnersLocked() const;

	// What the router decided that the stack and the frames must hear.
	void FollowRoutingLocked(const InputRouter::Routing& routing);
	// The screen lost what the window showed: shown again from what the
	// server keeps, whether or not the window's thread is free to draw.
	void ShowAgain(int32 id);

	void Post(int32 id, BMessage& message);
	// The shown window a window that is about to show belongs to: the one
	// it was given, or for a modal window the front-most one it blocks.
	int32 TransientParentLocked(int32 id) const;

	std::unique_ptr<Backend> fBackend;
	BRect fScreen;
	float fScale = 1.0f;

	mutable std::mutex fLock;
	std::map<int32, ScreenWindow> fWindows;
	WindowStack fStack;
	InputRouter fRouter;
	int32 fNextId = 1;
	std::multimap<bigtime_t, Timer> fTimers;
	std::atomic<bool> fBusyCursor{false};

	mutable std::mutex fTaskLock;
	std::condition_variable fTaskCond;
	std::deque<std::function<void()>> fTasks;
	bool fBusy = false;
	bool fQuit = false;
	std::thread fThread;
};

}  // namespace platform::detail
