// A 380-byte animated WebP whose canvas claims 3,080,196 x 68 pixels, within
// the import limit, with a first frame of 4 x 4: the animation decoder would
// take two canvases of 838 MB each beside the bitmap's own. The fuzzer found
// it. The first frame is decoded straight into the bitmap, and the whole
// translation stays within the bitmap's memory and a quarter more (and the
// decoders' fixed allowance), measured in a child process.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include <translation/ImportLimit.h>

#include "ImageTestSupport.h"

namespace {

// The file after its RIFF header, as the fuzzer left it (base64).
const char* const kBody =
	"VlA4WAoAAAACAAAAAwAvQwAAQU5JTQYAAAD/////AABBTk1GSAAAAAAAAAAAAAMAAAMAAGQAAAJWUDggMAAAANABAJ0B"
	"KgQABAACADQloAJ0ugH4AAOwAP7wxAv/IPlhdcjX/yA/5Af8gP/48gAAAEFOTUZEAAAAAAAAAAAAAwAAAwAAZAAAAFZQ"
	"OCAsAAAAlAEAnQEqBAAEAAAANCWgAnS6AAOYAP75k2//kB//kB//kB//ID/iF3sgMABSSUZGPAAAAFdFQlBWUDggMAAA"
	"ANABAJ0BKgQABAACADQloAJ0ugH4AAOwAP7wxAv/ILlhdcjX/yA/5Af8gP/48gAAAA==";

std::vector<uint8> FromBase64(const char* text)
{
	std::vector<uint8> out;
	uint32 bits = 0;
	int count = 0;
	for (const char* c = text; *c != '\0' && *c != '='; c++) {
		const char* digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
		const char* at = strchr(digits, *c);
		if (at == nullptr)
			continue;
		bits = (bits << 6) | static_cast<uint32>(at - digits);
		count += 6;
		if (count >= 8) {
			count -= 8;
			out.push_back(static_cast<uint8>(bits >> count));
		}
	}
	return out;
}

}  // namespace

TEST(HostileInput, AnimatedWebPWithAHugeCanvasTakesOnlyItsBitmap)
{
	std::vector<uint8> body = FromBase64(kBody);
	ASSERT_EQ(std::string(body.begin(), body.begin() + 4), "VP8X");
	std::vector<uint8> file(12 + body.size());
	std::memcpy(file.data(), "RIFF\0\0\0\0WEBP", 12);
	std::memcpy(file.data() + 12, body.data(), body.size());
	const uint32 riffSize = static_cast<uint32>(file.size() - 8);
	for (int i = 0; i < 4; i++)
		file[4 + i] = static_cast<uint8>(riffSize >> (8 * i));

	const double bitmapKiB = 3080196.0 * 68 * 4 / 1024;
	long growth = imagetest::ChildGrowthKiB("VmHWM:", [] {}, [&] {
		imagetest::Decoded decoded = imagetest::TranslateBytes(file.data(), file.size());
		if (decoded.status != B_OK || decoded.bitmap == nullptr
			|| decoded.bitmap->Bounds() != BRect(0, 0, 3080195, 67)) {
			_exit(1);
		}
	});
	ASSERT_GE(growth, 0) << "the animation was not taken whole";
	EXPECT_LE(growth, bitmapKiB * 1.25 + double(B_IMPORT_DECODER_ALLOWANCE >> 10));
}
