// Thread ids handed out by find_thread. A looper reserves the id of the
// thread it is about to start so that Run can return it and the looper knows
// its own thread before the first message arrives.
#pragma once

#include "../SupportDefs.h"

namespace platform::detail {

// A fresh id, never given to any other thread of the process.
thread_id ReserveThreadId();
// Makes id the calling thread's id; call first thing in the new thread,
// before anything asks find_thread.
void AdoptThreadId(thread_id id);

}  // namespace platform::detail
