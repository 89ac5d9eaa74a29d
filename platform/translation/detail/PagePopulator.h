// Faults in the pages of a large, freshly mapped pixel buffer on a thread of
// its own while a decoder fills the buffer from the top: the kernel's
// zeroing of the pages (and any compaction for huge pages) then runs beside
// the decode instead of in it. It goes from the last page backwards, so the
// two meet once, and it never writes a byte: pages already written keep
// what they hold.
#pragma once

#include <pthread.h>

#include <atomic>
#include <cstddef>

namespace platform::detail {

class PagePopulator {
public:
	// Buffers below this size are not worth a thread.
	static constexpr size_t kWorthFrom = size_t(8) << 20;

	PagePopulator() = default;
	// Waits for the thread, if one runs.
	~PagePopulator();

	// Starts faulting in [bits, bits + length), whose start is page aligned.
	// Does nothing for a small buffer or where the system cannot.
	void Start(void* bits, size_t length);
	// Stops at the next step and waits for the thread: call before the
	// buffer is freed or handed on.
	void Finish();

	PagePopulator(const PagePopulator&) = delete;
	PagePopulator& operator=(const PagePopulator&) = delete;

private:
	static void* Run(void* self);

	pthread_t fThread{};
	bool fRunning = false;
	char* fBits = nullptr;
	size_t fLength = 0;
	std::atomic<bool> fStop{false};
};

}  // namespace platform::detail
