#include "HeadlessBackend.h"

#include <chrono>

namespace platform::detail {

status_t HeadlessBackend::Open(std::string*)
{
	return B_OK;
}

void HeadlessBackend::WaitForEvents(DisplayServer&, bigtime_t timeout)
{
	std::unique_lock<std::mutex> lock(fLock);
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
