// The storage kit's reading of errno values as status codes.
#pragma once

#include "../../support/SupportDefs.h"

namespace platform::detail {

// The status that best names what the failed system call reported.
status_t StatusFromErrno(int error);

}  // namespace platform::detail
