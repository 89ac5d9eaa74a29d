/*
 * Stands in for a screen by keeping just the keyboard's window and the clipboard under one lock,
 * plus a flag through which Wake ends WaitForEvents.
 */
#include "HeadlessBackend.h"

#include <chrono>

namespace platform::detail {

status_t HeadlessBackend::Open(std::string*)
{
	return B_OK;
}

void HeadlessBackend::DestroyWindow(int32 id)
{
	std::lock_guard<std::mutex> lock(fLock);
	if (fKeyboard == id)
		fKeyboard = -1;
}

void HeadlessBackend::ShowWindow(int32 id, bool show)
{
	std::lock_guard<std::mutex> lock(fLock);
	// Popups take the keyboard here too; the stack follows with a kFocus for the active window, if
	// there is one.
	if (show)
		fKeyboard = id;
	else if (fKeyboard == id)
		fKeyboard = -1;
}

void HeadlessBackend::Focus(int32 id)
{
	std::lock_guard<std::mutex> lock(fLock);
	fKeyboard = id;
}

int32 HeadlessBackend::KeyboardWindow() const
{
	std::lock_guard<std::mutex> lock(fLock);
	return fKeyboard;
}

void HeadlessBackend::WaitForEvents(DisplayServer&, bigtime_t timeout)
{
	std::unique_lock<std::mutex> lock(fLock);
	// The flag keeps a wake-up that comes before the wait, and several of them end one wait.
	fCond.wait_for(lock, std::chrono::microseconds(timeout), [this] { return fWoken; });
	fWoken = false;
}

void HeadlessBackend::Wake()
{
	std::lock_guard<std::mutex> lock(fLock);
	fWoken = true;
	fCond.notify_one();
}

void HeadlessBackend::SetClipboardText(const std::string& text)
{
	std::lock_guard<std::mutex> lock(fLock);
	fClipboard = text;
}

std::string HeadlessBackend::ClipboardText()
{
	std::lock_guard<std::mutex> lock(fLock);
	return fClipboard;
}

}  // namespace platform::detail
