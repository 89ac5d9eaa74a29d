#include "ImportLimit.h"

#include "../interface/BitmapLimits.h"
#include "../support/Errors.h"
#include "detail/ImportRefusal.h"

static_assert(B_IMPORT_MAX_PIXELS == platform::detail::kMaxImportPixels);
static_assert(B_IMPORT_MAX_BYTES == platform::detail::kMaxImportBytes);

namespace {

// Each thread translates on its own; what one refused says nothing of another.
struct Refusal {
	bool refused = false;
	uint64 width = 0;
	uint64 height = 0;
};

thread_local Refusal sLastRefusal;

}  // namespace

bool get_refused_import_size(uint64* width, uint64* height)
{
	if (!sLastRefusal.refused)
		return false;
	if (width != nullptr)
		*width = sLastRefusal.width;
	if (height != nullptr)
		*height = sLastRefusal.height;
	return true;
}

namespace platform::detail {

status_t RefuseTooLarge(uint64 width, uint64 height)
{
	sLastRefusal = Refusal{true, width, height};
	return B_IMAGE_TOO_LARGE;
}

status_t CheckImportSize(uint64 width, uint64 height)
{
	if (WithinImportLimit(width, height, width * height * 4))
		return B_OK;
	return RefuseTooLarge(width, height);
}

status_t CheckDecoderHolds(uint64 width, uint64 height, uint64 held)
{
	// A quarter of the bitmap, whose pixels are four bytes each.
	if (held <= width * height + B_IMPORT_DECODER_ALLOWANCE)
		return B_OK;
	RefuseTooLarge(width, height);
	return B_IMAGE_TOO_LARGE_TO_DECODE;
}

}  // namespace platform::detail
