// JPEG through the roster, behind its start-of-image marker.
#include "TranslatorFuzz.h"

namespace {

constexpr uint8_t kPrefix[] = {0xff, 0xd8, 0xff};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	return translator_fuzz::Translate(kPrefix, data, size);
}
