#include "detail/PagePopulator.h"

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
constexpr size_t kStackSize = size_t(64) << 10;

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
	fBits = static_cast<char*>(bits);
	fLength = length;
	fStop = false;
	// A small stack, and nothing allocated on the thread (so no arena of its
	// own either): the helper costs next to no address space, which matters
	// to a process that has just enough for the image.
	pthread_attr_t attributes;
	if (pthread_attr_init(&attributes) != 0)
		return;
	pthread_attr_setstacksize(&attributes, kStackSize);
	// Without a thread the decoder faults the pages in itself, as before.
	fRunning = pthread_create(&fThread, &attributes, &PagePopulator::Run, this) == 0;
	pthread_attr_destroy(&attributes);
}

void PagePopulator::Finish()
{
	if (!fRunning)
		return;
	fStop = true;
	pthread_join(fThread, nullptr);
	fRunning = false;
}

void* PagePopulator::Run(void* self)
{
	auto* populator = static_cast<PagePopulator*>(self);
	char* bits = populator->fBits;
	size_t end = populator->fLength;
	while (end > 0 && !populator->fStop.load(std::memory_order_relaxed)) {
		// Steps end on huge-page boundaries of the address, so that each
		// step's range is whole huge pages but for the buffer's own ends.
		uintptr_t address = reinterpret_cast<uintptr_t>(bits) + end;
		size_t into = static_cast<size_t>(address % kStep);
		size_t step = std::min(end, into == 0 ? kStep : into);
		// A kernel without it says EINVAL, short memory ENOMEM: then the
		// decoder faults in the rest itself.
		if (madvise(bits + end - step, step, MADV_POPULATE_WRITE) != 0)
			break;
		end -= step;
	}
	return nullptr;
}

}  // namespace platform::detail
