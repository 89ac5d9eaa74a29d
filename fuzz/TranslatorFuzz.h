// The driver the translator fuzz targets share: arbitrary bytes through the
// roster into a bitmap stream. Any outcome but a crash, a hang or a read
// outside the input is fine.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include <interface/Bitmap.h>
#include <support/MemoryIO.h>
#include <translation/BitmapStream.h>
#include <translation/TranslatorRoster.h>

namespace translator_fuzz {

constexpr size_t kMaxInput = 1 << 20;

// Translates the bytes as they are.
inline int TranslateBytes(const uint8_t* data, size_t size)
{
	if (size > kMaxInput)
		return 0;
	// A copy of its own, so that a read past the input is one past a heap
	// block the sanitizer watches.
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

// Translates the signature followed by the fuzzer's bytes, so that mutations
// explore the format rather than the sniffing. finish, when given, fixes up
// the joined input (a container's size field, say) before it is translated.
template <size_t N>
int Translate(const uint8_t (&signature)[N], const uint8_t* data, size_t size,
	void (*finish)(std::vector<uint8_t>& input) = nullptr)
{
	if (size > kMaxInput)
		return 0;
	std::vector<uint8_t> input(signature, signature + N);
	input.insert(input.end(), data, data + size);
	if (finish != nullptr)
		finish(input);
	return TranslateBytes(input.data(), input.size());
}

}  // namespace translator_fuzz
