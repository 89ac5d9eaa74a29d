// WebP through the roster, behind a RIFF header.
#include "TranslatorFuzz.h"

namespace {

constexpr uint8_t kPrefix[] = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'E', 'B', 'P'};

// The container's size field, which libwebp checks, covers the rest.
void SetRiffSize(std::vector<uint8_t>& input)
{
	uint32_t riffSize = static_cast<uint32_t>(input.size() - 8);
	for (int i = 0; i < 4; i++)
		input[4 + i] = static_cast<uint8_t>(riffSize >> (8 * i));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	return translator_fuzz::Translate(kPrefix, data, size, SetRiffSize);
}
