// HEIF (HEIC) through the roster. The file is taken as the fuzzer gives it: the
// container's first box names the brands, and its size varies from file to
// file, so no fixed prefix stands for it.
#include <vector>

#include "TranslatorFuzz.h"

// dav1d 1.0 (Debian 12), which decodes the AV1 images, leaves a 40-byte
// block unfreed on some damaged inputs: its leak, not one of the kit's.
extern "C" const char* __lsan_default_suppressions()
{
	return "leak:libdav1d.so\n";
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	if (size > translator_fuzz::kMaxInput)
		return 0;
	std::vector<uint8_t> input(data, data + size);
	BMemoryIO source(input.data(), input.size());
	BBitmapStream stream;
	BTranslatorRoster::Default()->Translate(&source, nullptr, nullptr, &stream,
		B_TRANSLATOR_BITMAP);
	BBitmap* bitmap = nullptr;
	if (stream.DetachBitmap(&bitmap) == B_OK)
		delete bitmap;
	return 0;
}
