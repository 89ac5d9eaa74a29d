// Basic integer types and status codes shared by every kit.
#pragma once

#include <cstddef>
#include <cstdint>

typedef int8_t int8;
typedef uint8_t uint8;
typedef int16_t int16;
typedef uint16_t uint16;
typedef int32_t int32;
typedef uint32_t uint32;
typedef int64_t int64;
typedef uint64_t uint64;

typedef int32 status_t;
typedef int64 bigtime_t;   // microseconds
typedef int64 off_t_be;
typedef int32 thread_id;
typedef uint32 type_code;

#include "Errors.h"

// Microseconds since an arbitrary fixed point (monotonic).
bigtime_t system_time();
// Sleeps the calling thread for the given number of microseconds.
void snooze(bigtime_t microseconds);
// Identifier of the calling thread, unique in the process.
thread_id find_thread(const char* name = nullptr);
