// PNG through the roster, behind its signature.
#include "TranslatorFuzz.h"

namespace {

// Only inputs this translator claims get far: give them its signature.
constexpr uint8_t kPrefix[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	return translator_fuzz::Translate(kPrefix, data, size);
}
