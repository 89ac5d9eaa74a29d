// What the interface kit reads of a bitmap's pixels without the copy that
// Bits() makes of shared ones: drawing a bitmap, and recording it into a
// picture by reference.
#pragma once

#include "../support/detail/SharedPiece.h"
#include "../support/SupportDefs.h"

class BBitmap;

namespace platform::detail {

class BitmapPixels {
public:
	static const uint8* Read(const BBitmap* bitmap);
	// The bitmap's pixels, shared: false when they may still change behind
	// the bitmap's back (a writable pointer went out, or views draw into it).
	static bool Share(const BBitmap* bitmap, shared_piece* piece);
};

}  // namespace platform::detail
