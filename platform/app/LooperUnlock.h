// Lets go of the calling thread's own looper, fully, for the life of the
// object, and takes it back afterwards: a looper that waits for another one
// (to quit it, to ask its windows) must not hold its own lock meanwhile, or
// the other looper's thread could be waiting for that very lock.
#pragma once

#include <memory>

#include "../support/SupportDefs.h"

namespace platform::detail {

class LooperLock;

class LooperUnlock {
public:
	LooperUnlock();
	~LooperUnlock();
	LooperUnlock(const LooperUnlock&) = delete;
	LooperUnlock& operator=(const LooperUnlock&) = delete;

private:
	std::shared_ptr<LooperLock> fLock;
	int32 fLevels = 0;
};

}  // namespace platform::detail
