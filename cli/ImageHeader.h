// What decoding an image will cost in memory, told from its first bytes
// before anything is decoded: the width and height its header states, and
// how much its decoder holds beside the bitmap.
#pragma once

#include <support/SupportDefs.h>

#include <cstddef>

class BPositionIO;

// The bytes a decode of source takes at its height: the bitmap (4 bytes a
// pixel) and what that format's decoder keeps beside it. 0 when the header
// is of no format read here or states no size: then nothing is known.
size_t DecodeCost(BPositionIO* source);
