// No screen at all: frames stay in the server's memory and input comes only
// from tests. The desktop is a fixed size. The keyboard moves as on a desktop
// without a window manager: a window takes it when shown or asked to, and
// one that is hidden or goes away leaves it to no one.
#pragma once

#include <condition_variable>
#include <mutex>

#include "../Backend.h"

namespace platform::detail {

class HeadlessBackend : public Backend {
public:
	// The desktop is width by height points, drawn scale pixels to the point.
	HeadlessBackend(int32 width, int32 height, float scale = 1.0f)
		: fWidth(width), fHeight(height), fScale(scale) {}
	BRect ScreenFrame() const override { return BRect(0, 0, fWidth - 1, fHeight - 1); }
	float Scale() const override { return fScale; }
	status_t Open(std::string* error) override;
	void Close() override {}

	void CreateWindow(int32, const ScreenWindowSpec&) override {}
	void DestroyWindow(int32 id) override;
	void ShowWindow(int32 id, bool show) override;
	void MoveWindow(int32, BPoint) override {}
	void ResizeWindow(int32, float, float) override {}
	void SetTitle(int32, const std::string&) override {}
	void Raise(int32) override {}
	void Focus(int32 id) override;
	void SetModalFor(int32, int32) override {}
	void Present(int32, const Frame&) override {}

	void WaitForEvents(DisplayServer& server, bigtime_t timeout) override;
	void Wake() override;

	void SetClipboardText(const std::string& text) override;
	std::string ClipboardText() override;
	int32 KeyboardWindow() const override;

private:
	int32 fWidth;
	int32 fHeight;
	float fScale;
	mutable std::mutex fLock;
	std::condition_variable fCond;
	bool fWoken = false;
	std::string fClipboard;
	int32 fKeyboard = -1;
};

}  // namespace platform::detail
