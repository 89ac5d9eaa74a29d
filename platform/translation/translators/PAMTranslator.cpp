/*
 * Recognises a PAM file by its first three bytes and turns it into a 32-bit bitmap. Translate
 * reads the text header first, which leaves the source at the first pixel byte, then checks the
 * size before the sink is begun or a row buffer allocated. From there it handles one row at a
 * time: read from the source, converted into the sink's row, committed. The header's depth and
 * maximum value decide how the bytes of a row are cut into samples.
 */
#include "PAMTranslator.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "../../support/PositionIO.h"
#include "../detail/BitmapSink.h"
#include "../detail/ImportRefusal.h"
#include "../../interface/BitmapLimits.h"

namespace platform::detail {

namespace {

// Header lines are short; a longer one means this is not a sane header.
constexpr size_t kMaxLine = 256;
constexpr int kMaxHeaderLines = 64;

// Zero means "not given yet": ParseNumber refuses a zero in the file, so ReadHeader can test for
// missing fields at ENDHDR.
struct PAMHeader {
	uint64 width = 0;
	uint64 height = 0;
	uint32 depth = 0;
	uint32 maxValue = 0;
};

// Reads single bytes so that nothing after the newline is consumed; the pixels follow ENDHDR
// directly. A line may hold at most 255 characters, since the loop stops at 256 without looking
// for the newline.
status_t ReadLine(BPositionIO* source, std::string* line)
{
	line->clear();
	for (char c; line->size() < kMaxLine;) {
		ssize_t count = source->Read(&c, 1);
		if (count != 1)
			return B_ILLEGAL_DATA;
		if (c == '\n')
			return B_OK;
		line->push_back(c);
	}
	return B_ILLEGAL_DATA;
}

bool ParseNumber(const char* text, uint64 limit, uint64* value)
{
	char* end = nullptr;
	unsigned long long parsed = std::strtoull(text, &end, 10);
	// A number too large for strtoull comes back as its maximum, which is above each limit passed
	// here.
	if (end == text || parsed == 0 || parsed > limit)
		return false;
	*value = parsed;
	return true;
}

status_t ReadHeader(BPositionIO* source, PAMHeader* header)
{
	std::string line;
	if (ReadLine(source, &line) != B_OK || line != "P7")
		return B_ILLEGAL_DATA;
	for (int i = 0; i < kMaxHeaderLines; i++) {
		if (ReadLine(source, &line) != B_OK)
			return B_ILLEGAL_DATA;
		// The tuple type is skipped because depth alone decides what the channels mean.
		if (line.empty() || line[0] == '#' || line.rfind("TUPLTYPE", 0) == 0)
			continue;
		if (line == "ENDHDR") {
			bool complete = header->width != 0 && header->height != 0 && header->depth != 0
				&& header->maxValue != 0;
			if (!complete)
				return B_ILLEGAL_DATA;
			return B_OK;
		}
		size_t space = line.find(' ');
		if (space == std::string::npos)
			return B_ILLEGAL_DATA;
		std::string key = line.substr(0, space);
		const char* value = line.c_str() + space + 1;
		uint64 number = 0;
		bool ok = false;
		if (key == "WIDTH") {
			ok = ParseNumber(value, UINT32_MAX, &number);
			header->width = number;
		} else if (key == "HEIGHT") {
			ok = ParseNumber(value, UINT32_MAX, &number);
			header->height = number;
		} else if (key == "DEPTH") {
			ok = ParseNumber(value, 4, &number);
			header->depth = static_cast<uint32>(number);
		} else if (key == "MAXVAL") {
			ok = ParseNumber(value, 65535, &number);
			header->maxValue = static_cast<uint32>(number);
		}
		// An unknown key leaves ok false, so it is refused just like a bad number.
		if (!ok)
			return B_ILLEGAL_DATA;
	}
	return B_ILLEGAL_DATA;
}

// Rounds to nearest: with a maximum of 15, a sample of 7 gives (1785 + 7) / 15 = 119. Samples
// above the maximum become 255.
uint8 Scale(uint32 sample, uint32 maxValue)
{
	if (sample >= maxValue)
		return 255;
	return static_cast<uint8>((sample * 255 + maxValue / 2) / maxValue);
}

void ConvertRow(const uint8* in, uint8* out, const PAMHeader& header, size_t sampleBytes)
{
	uint32 samples[4] = {0, 0, 0, 255};
	for (uint64 x = 0; x < header.width; x++, out += 4) {
		for (uint32 s = 0; s < header.depth; s++, in += sampleBytes) {
			// Two-byte samples are stored high byte first.
			uint32 raw = sampleBytes == 2 ? (uint32(in[0]) << 8) | in[1] : in[0];
			samples[s] = Scale(raw, header.maxValue);
		}
		bool grey = header.depth <= 2;
		uint8 red = static_cast<uint8>(samples[0]);
		uint8 green = static_cast<uint8>(grey ? samples[0] : samples[1]);
		uint8 blue = static_cast<uint8>(grey ? samples[0] : samples[2]);
		uint8 alpha = 255;
		if (header.depth == 2)
			alpha = static_cast<uint8>(samples[1]);
		else if (header.depth == 4)
			alpha = static_cast<uint8>(samples[3]);
		out[0] = blue;
		out[1] = green;
		out[2] = red;
		out[3] = alpha;
	}
}

}  // namespace

bool PAMTranslator::Identify(const uint8* header, size_t length, translator_info* info) const
{
	if (length < 3 || std::memcmp(header, "P7\n", 3) != 0)
		return false;
	Describe(info, 'PAM ', 0.6f, 0.6f, "PAM image", "image/x-portable-arbitrarymap");
	return true;
}

status_t PAMTranslator::Translate(BPositionIO* source, BPositionIO* destination) const
{
	PAMHeader header;
	if (ReadHeader(source, &header) != B_OK)
		return B_ILLEGAL_DATA;
	if (status_t refused = CheckImportSize(header.width, header.height); refused != B_OK)
		return refused;

	bool alpha = header.depth == 2 || header.depth == 4;
	BitmapSink sink(destination);
	status_t status = sink.Begin(static_cast<uint32>(header.width),
		static_cast<uint32>(header.height), alpha ? B_RGBA32 : B_RGB32);
	if (status != B_OK)
		return status;

	// A maximum of 255 still fits one byte; from 256 on, each sample takes two.
	size_t sampleBytes = header.maxValue > 255 ? 2 : 1;
	size_t inputRow = static_cast<size_t>(header.width) * header.depth * sampleBytes;
	std::unique_ptr<uint8[]> row(new (std::nothrow) uint8[inputRow]);
	if (row == nullptr)
		return B_NO_MEMORY;
	for (uint32 y = 0; y < sink.Height(); y++) {
		uint8* out = sink.Row(y);
		if (out == nullptr)
			return B_NO_MEMORY;
		if (source->ReadExactly(row.get(), inputRow) != B_OK)
			return B_ILLEGAL_DATA;
		ConvertRow(row.get(), out, header, sampleBytes);
		status = sink.CommitRow(y);
		if (status != B_OK)
			return status;
	}
	return B_OK;
}

}  // namespace platform::detail
