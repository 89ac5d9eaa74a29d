// Arbitrary bytes through the roster into a bitmap stream: any outcome but a
// crash, a hang or a read outside the input is fine.
#include <cstddef>
#include <cstdint>
#include <vector>

#include <interface/Bitmap.h>
#include <support/MemoryIO.h>
#include <translation/BitmapStream.h>
#include <translation/TranslatorRoster.h>

namespace {

constexpr size_t kMaxInput = 1 << 20;
constexpr uint8_t kPrefix[] = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'E', 'B', 'P'};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	if (size > kMaxInput)
		return 0;
	// The fuzzer's own bytes follow the signature, so that mutations explore
	// the format rather than the sniffing.
	std::vector<uint8_t> input(kPrefix, kPrefix + sizeof(kPrefix));
	input.insert(input.end(), data, data + size);
	// The container's size field, which libwebp checks, covers the rest.
	uint32_t riffSize = static_cast<uint32_t>(input.size() - 8);
	for (int i = 0; i < 4; i++)
		input[4 + i] = static_cast<uint8_t>(riffSize >> (8 * i));

	BMemoryIO source(input.data(), input.size());
	BBitmapStream stream;
	BTranslatorRoster::Default()->Translate(&source, nullptr, nullptr, &stream,
		B_TRANSLATOR_BITMAP);
	BBitmap* bitmap = nullptr;
	if (stream.DetachBitmap(&bitmap) == B_OK)
		delete bitmap;
	return 0;
}
