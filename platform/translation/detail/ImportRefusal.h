// How a translator refuses an image beyond the import limit.
#pragma once

#include "../../support/SupportDefs.h"

namespace platform::detail {

// Notes the claimed size for get_refused_import_size, returns B_IMAGE_TOO_LARGE.
status_t RefuseTooLarge(uint64 width, uint64 height);

// RefuseTooLarge unless width x height pixels of four bytes are within the limit.
status_t CheckImportSize(uint64 width, uint64 height);

// B_OK when a decoder of a width x height image may hold `held` bytes beside
// the bitmap; B_IMAGE_TOO_LARGE_TO_DECODE, the size noted, when not.
status_t CheckDecoderHolds(uint64 width, uint64 height, uint64 held);

}  // namespace platform::detail
