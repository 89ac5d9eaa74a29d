// A 380-byte animated WebP whose canvas claims 3,080,196 x 68 pixels: the
// animation decoder would take two canvases of 838 MB each before the
// bitmap's own. The fuzzer found it; it is refused from its header.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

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

TEST(HostileInput, AnimatedWebPWithAHugeCanvasIsRefusedFromItsHeader)
{
	std::vector<uint8> body = FromBase64(kBody);
	ASSERT_EQ(std::string(body.begin(), body.begin() + 4), "VP8X");
	std::vector<uint8> file = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'E', 'B', 'P'};
	file.insert(file.end(), body.begin(), body.end());
	const uint32 riffSize = static_cast<uint32>(file.size() - 8);
	for (int i = 0; i < 4; i++)
		file[4 + i] = static_cast<uint8>(riffSize >> (8 * i));

	imagetest::Decoded decoded = imagetest::TranslateBytes(file.data(), file.size());
	EXPECT_NE(decoded.status, B_OK);
	EXPECT_EQ(decoded.bitmap, nullptr);
}
