// The bits translator's own format, behind its signature.
#include "TranslatorFuzz.h"

namespace {

constexpr uint8_t kPrefix[] = {'b', 'i', 't', 's'};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	return translator_fuzz::Translate(kPrefix, data, size);
}
