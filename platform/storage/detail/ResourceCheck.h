// The two checks of a resource file behind BResources::CheckFile. The
// readable one asks what the reader sees: a fault is whatever loses or
// misplaces data, and what the reader passes over unharmed is a warning. The
// strict one also asks for the exact layout a writer makes (formats.md
// section 2), every departure a fault. Each finding names what is wrong and
// which resource, with the file offset where it lies; all of them are
// listed, in file order.
#pragma once

#include <string>
#include <vector>

#include "../../support/SupportDefs.h"

namespace platform::detail {

struct CheckFinding {
	std::string reason;
	uint64 offset = 0;
};

class ResourceCheck {
public:
	// Checks the file image of fileSize bytes at imageAt of fd, which is only
	// read. B_OK with no fault, B_BAD_DATA with one, another status when
	// the bytes cannot be read. *count: the resources the reader lists (0
	// when it refuses the file). The findings are added to faults and
	// warnings, which must be given.
	static status_t Run(int fd, uint64 imageAt, uint64 fileSize, bool strict, int32* count,
		std::vector<CheckFinding>* faults, std::vector<CheckFinding>* warnings);
};

}  // namespace platform::detail
