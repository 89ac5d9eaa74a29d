// A JPEG XL image in each of the eight orientations its header can give is
// shown turned and mirrored as djxl shows it.
#include "EncodedImages.h"

#include <jxl/encode.h>

using namespace imagetest;
using encoded::Workshop;

namespace {

constexpr uint32 kWidth = 5;
constexpr uint32 kHeight = 3;

// A lossless 5 x 3 picture, every pixel its own colour, with this orientation.
std::vector<uint8> Encode(int orientation)
{
	std::vector<uint8> rgb;
	for (uint32 y = 0; y < kHeight; y++) {
		for (uint32 x = 0; x < kWidth; x++) {
			// Red rises with x from 10 to 170, green with y from 20 to 180, and blue falls with x
			// + y from 200 to 128. All stay within a byte, and a mirror along either axis changes
			// red or green by at least 40.
			rgb.push_back(static_cast<uint8>(40 * x + 10));
			rgb.push_back(static_cast<uint8>(80 * y + 20));
			rgb.push_back(static_cast<uint8>(200 - 12 * (x + y)));
		}
	}
	std::vector<uint8> out;
	JxlEncoder* encoder = JxlEncoderCreate(nullptr);
	JxlBasicInfo info;
	JxlEncoderInitBasicInfo(&info);
	info.xsize = kWidth;
	info.ysize = kHeight;
	info.bits_per_sample = 8;
	info.num_color_channels = 3;
	// Lossless coding needs the original profile kept; otherwise libjxl may convert the samples to
	// its own colour space.
	info.uses_original_profile = JXL_TRUE;
	info.orientation = static_cast<JxlOrientation>(orientation);
	JxlColorEncoding colour;
	JxlColorEncodingSetToSRGB(&colour, JXL_FALSE);
	JxlEncoderFrameSettings* settings = nullptr;
	const JxlPixelFormat format = {3, JXL_TYPE_UINT8, JXL_NATIVE_ENDIAN, 0};
	// The chain stops at the first call that fails. The settings must exist before the two calls
	// that use them, and a failure leaves the result empty, which the test checks for.
	bool ok = JxlEncoderSetBasicInfo(encoder, &info) == JXL_ENC_SUCCESS
		&& JxlEncoderSetColorEncoding(encoder, &colour) == JXL_ENC_SUCCESS
		&& (settings = JxlEncoderFrameSettingsCreate(encoder, nullptr)) != nullptr
		&& JxlEncoderSetFrameLossless(settings, JXL_TRUE) == JXL_ENC_SUCCESS
		&& JxlEncoderAddImageFrame(settings, &format, rgb.data(), rgb.size()) == JXL_ENC_SUCCESS;
	if (ok) {
		// Tells the encoder that no frame follows, so that it can finish the file.
		JxlEncoderCloseInput(encoder);
		out.resize(4096);
		uint8_t* next = out.data();
		size_t available = out.size();
		JxlEncoderStatus status;
		while ((status = JxlEncoderProcessOutput(encoder, &next, &available))
			== JXL_ENC_NEED_MORE_OUTPUT) {
			// Growing the vector may move its storage, so the write position is kept as an offset
			// and the pointer made anew. With all 4096 bytes used, the buffer becomes 8192 and
			// 4096 are available.
			size_t used = static_cast<size_t>(next - out.data());
			out.resize(out.size() * 2);
			next = out.data() + used;
			available = out.size() - used;
		}
		out.resize(status == JXL_ENC_SUCCESS ? static_cast<size_t>(next - out.data()) : 0);
	}
	JxlEncoderDestroy(encoder);
	return out;
}

class JXLOrientation : public testing::TestWithParam<int> {};

TEST_P(JXLOrientation, IsShownAsDjxlShowsIt)
{
	int orientation = GetParam();
	Workshop workshop;
	std::vector<uint8> bytes = Encode(orientation);
	ASSERT_FALSE(bytes.empty());
	{
		// The inner block closes the stream, so the whole file is on disk before djxl opens it.
		std::ofstream out(workshop / "o.jxl", std::ios::binary);
		out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
	}
	ASSERT_TRUE(workshop.Shell("djxl o.jxl ref.png"));
	// Orientations 5 to 8 swap the axes, so 5 x 3 is shown as 3 x 5.
	bool turned = orientation >= 5;
	int width = turned ? kHeight : kWidth;
	int height = turned ? kWidth : kHeight;
	std::vector<int> expected = MagickRGBA(workshop / "ref.png", size_t(width) * height * 4);
	ASSERT_FALSE(expected.empty());

	Decoded decoded = TranslateBytes(bytes.data(), bytes.size());
	ASSERT_EQ(decoded.status, B_OK);
	EXPECT_EQ(WidthOf(*decoded.bitmap), width);
	EXPECT_EQ(HeightOf(*decoded.bitmap), height);
	EXPECT_EQ(RGBA(*decoded.bitmap), expected);
}

// The end of the range is left out: this gives 1 to 8.
INSTANTIATE_TEST_SUITE_P(ModernFormats, JXLOrientation, testing::Range(1, 9));

}  // namespace
