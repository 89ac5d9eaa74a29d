// Byte-order conversions. The platform's files are little-endian; the bitmap
// stream header is big-endian.
#pragma once

#include <cstring>

#include "SupportDefs.h"

namespace platform {

// Reversing the bytes twice gives the value back, so one swap serves both directions: 0x11223344
// becomes 0x44332211, and swapping that restores it.
inline uint16 SwapInt16(uint16 v) { return __builtin_bswap16(v); }
inline uint32 SwapInt32(uint32 v) { return __builtin_bswap32(v); }
inline uint64 SwapInt64(uint64 v) { return __builtin_bswap64(v); }

#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
// On a little-endian host the little-endian conversions return their argument and the big-endian
// ones swap. The other branch mirrors this and must define the same six names, since everything
// below is built on them.
inline uint16 HostToLittle16(uint16 v) { return v; }
inline uint32 HostToLittle32(uint32 v) { return v; }
inline uint64 HostToLittle64(uint64 v) { return v; }
inline uint16 HostToBig16(uint16 v) { return SwapInt16(v); }
inline uint32 HostToBig32(uint32 v) { return SwapInt32(v); }
inline uint64 HostToBig64(uint64 v) { return SwapInt64(v); }
#else
inline uint16 HostToLittle16(uint16 v) { return SwapInt16(v); }
inline uint32 HostToLittle32(uint32 v) { return SwapInt32(v); }
inline uint64 HostToLittle64(uint64 v) { return SwapInt64(v); }
inline uint16 HostToBig16(uint16 v) { return v; }
inline uint32 HostToBig32(uint32 v) { return v; }
inline uint64 HostToBig64(uint64 v) { return v; }
#endif
// Converting back is the same operation as converting out, a swap or nothing, so these need no
// host test of their own.
inline uint16 LittleToHost16(uint16 v) { return HostToLittle16(v); }
inline uint32 LittleToHost32(uint32 v) { return HostToLittle32(v); }
inline uint64 LittleToHost64(uint64 v) { return HostToLittle64(v); }
inline uint16 BigToHost16(uint16 v) { return HostToBig16(v); }
inline uint32 BigToHost32(uint32 v) { return HostToBig32(v); }
inline uint64 BigToHost64(uint64 v) { return HostToBig64(v); }

// Unaligned little-endian loads and stores on raw bytes.
inline uint16 ReadLE16(const void* p) { uint16 v; memcpy(&v, p, 2); return LittleToHost16(v); }
// memcpy lets p have any alignment, where a cast to uint32* would not. The caller must have 4
// readable bytes there; 44 33 22 11 gives 0x11223344 on either host.
inline uint32 ReadLE32(const void* p) { uint32 v; memcpy(&v, p, 4); return LittleToHost32(v); }
inline uint64 ReadLE64(const void* p) { uint64 v; memcpy(&v, p, 8); return LittleToHost64(v); }
inline void WriteLE16(void* p, uint16 v) { v = HostToLittle16(v); memcpy(p, &v, 2); }
// v is a copy, so converting it in place leaves the caller's value alone.
inline void WriteLE32(void* p, uint32 v) { v = HostToLittle32(v); memcpy(p, &v, 4); }
inline void WriteLE64(void* p, uint64 v) { v = HostToLittle64(v); memcpy(p, &v, 8); }
inline uint16 ReadBE16(const void* p) { uint16 v; memcpy(&v, p, 2); return BigToHost16(v); }
// Bytes 00 00 01 02 read as 258 on either host, which keeps WordChecksum's sums independent of the
// machine.
inline uint32 ReadBE32(const void* p) { uint32 v; memcpy(&v, p, 4); return BigToHost32(v); }
inline void WriteBE32(void* p, uint32 v) { v = HostToBig32(v); memcpy(p, &v, 4); }

}  // namespace platform

// The argument is converted to the function's unsigned type first: 0x12345 passed to a 16-bit
// macro is cut to 0x2345, and a negative value comes back unsigned.
#define B_HOST_TO_LENDIAN_INT16(v) platform::HostToLittle16(v)
#define B_HOST_TO_LENDIAN_INT32(v) platform::HostToLittle32(v)
#define B_HOST_TO_LENDIAN_INT64(v) platform::HostToLittle64(v)
#define B_LENDIAN_TO_HOST_INT16(v) platform::LittleToHost16(v)
#define B_LENDIAN_TO_HOST_INT32(v) platform::LittleToHost32(v)
#define B_LENDIAN_TO_HOST_INT64(v) platform::LittleToHost64(v)
#define B_HOST_TO_BENDIAN_INT32(v) platform::HostToBig32(v)
#define B_BENDIAN_TO_HOST_INT32(v) platform::BigToHost32(v)
