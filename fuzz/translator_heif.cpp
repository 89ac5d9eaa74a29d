// HEIF (HEIC) through the roster. The file is taken as the fuzzer gives it: the
// container's first box names the brands, and its size varies from file to
// file, so no fixed prefix stands for it.
#include "AV1Leaks.h"
#include "TranslatorFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	return translator_fuzz::TranslateBytes(data, size);
}
