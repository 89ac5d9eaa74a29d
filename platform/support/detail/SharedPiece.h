// Bytes held by several owners at once that none of them changes: a
// bitmap's pixels handed to its archive, or drawn into a picture, are held
// this way instead of being copied. The last owner to let go frees them.
#pragma once

#include <cstddef>
#include <memory>

struct shared_piece {
	std::shared_ptr<const char> bytes;
	size_t size = 0;
};
