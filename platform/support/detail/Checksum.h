// The word checksum used by resource file info tables and flattened message
// headers: the sum, modulo 2^32, of the big-endian 32-bit words formed from
// consecutive groups of four bytes; a short last group forms its word from
// the bytes it has.
#pragma once

#include "../SupportDefs.h"

namespace platform::detail {

uint32 WordChecksum(const void* data, size_t length);

}  // namespace platform::detail
