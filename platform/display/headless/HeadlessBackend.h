// No screen at all: frames stay in the server's memory and input comes only
// from tests. The desktop is a fixed size.
#pragma once

#include <condition_variable>
#include <mutex>

#include "../Backend.h"

namespace platform::detail {

class HeadlessBackend : public Backend {
public:
	HeadlessBackend(int32 width, int32 height) : fWidth(width), fHeight(height) {}
	BRect ScreenFrame() const override { return BRect(0, 0, fWidth - 1, fHeight - 1); }
	status_t Open(std::string* error) override;
	void Close() override {}

	void CreateWindow(int32, const ScreenWindowSpec&) override {}
	void DestroyWindow(int32) override {}
	void ShowWindow(int32, bool) override {}
	void MoveWindow(int32, BPoint) override {}
	void ResizeWindow(int32, float, float) override {}
	void SetTitle(int32, const std::string&) override {}
	void Raise(int32) override {}
	void SetModalFor(int32, int32) override {}
	void Present(int32, const Frame&) override {}

	void WaitForEvents(DisplayServer& server, bigtime_t timeout) override;
	void Wake() override;

	void SetClipboardText(const std::string& text) override;
	std::string ClipboardText() override;

private:
	int32 fWidth;
	int32 fHeight;
	std::mutex fLock;
	std::condition_variable fCond;
	bool fWoken = false;
	std::string fClipboard;
};

}  // namespace platform::detail
