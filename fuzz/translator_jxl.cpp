// JPEG XL through the roster, behind the signature of a bare codestream.
#include "TranslatorFuzz.h"

namespace {

constexpr uint8_t kPrefix[] = {0xff, 0x0a};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	return translator_fuzz::Translate(kPrefix, data, size);
}
