#include "PagePopulator.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>

#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23
#endif

namespace platform::detail {

namespace {

// One huge page: a step faults in at most one, and the stop flag is seen
// between steps.
constexpr size_t kStep = size_t(2) << 20;

}  // namespace

PagePopulator::~PagePopulator()
{
	Finish();
}

void PagePopulator::Start(void* bits, size_t length)
{
	Finish();
	size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
	if (bits == nullptr || length < kWorthFrom
		|| reinterpret_cast<uintptr_t>(bits) % page != 0) {
		return;
	}
	fStop = false;
	try {
		fThread = std::thread(&PagePopulator::Run, this, static_cast<char*>(bits), length);
	} catch (...) {
		// Without a thread the decoder faults the pages in itself, as before.
	}
}

void PagePopulator::Finish()
{
	if (!fThread.joinable())
		return;
	fStop = true;
	fThread.join();
}

void PagePopulator::Run(char* bits, size_t length)
{
	size_t end = length;
	while (end > 0 && !fStop.load(std::memory_order_relaxed)) {
		// Steps end on huge-page boundaries of the address, so that each
		// step's range is whole huge pages but for the buffer's own ends.
		uintptr_t address = reinterpret_cast<uintptr_t>(bits) + end;
		size_t into = static_cast<size_t>(address % kStep);
		size_t step = std::min(end, into == 0 ? kStep : into);
		// A kernel without it says EINVAL: then the decoder does it all.
		if (madvise(bits + end - step, step, MADV_POPULATE_WRITE) != 0)
			return;
		end -= step;
	}
}

}  // namespace platform::detail
