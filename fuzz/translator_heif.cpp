// HEIF (HEIC) through the roster. The file is taken as the fuzzer gives it: the
// container's first box names the brands, and its size varies from file to
// file, so no fixed prefix stands for it.
#include <vector>

#include "TranslatorFuzz.h"

// Debian 12's dav1d 1.0, which decodes the AV1 images, leaves a 40-byte
// block unfreed on some damaged inputs, and libheif 1.15's AV1 decoder
// plugin the image it made (heif_image_create, which the kit never calls)
// when the decode then fails: their leaks, not the kit's.
extern "C" const char* __lsan_default_suppressions()
{
	return "leak:libdav1d.so\nleak:heif_image_create\n";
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
