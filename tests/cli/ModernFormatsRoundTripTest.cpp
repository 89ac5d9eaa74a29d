// AVIF, HEIC and JPEG XL files go in with add, as bitmaps and as pictures,
// and come back out with extract as the pixels their translators make; an
// AVIF named .png is taken for what it holds.
#include "CliSupport.h"

#include "translation/EncodedImages.h"

using namespace cli;

namespace {

class ModernRoundTrip : public testing::TestWithParam<bool> {};

TEST_P(ModernRoundTrip, ExtractGivesTheTranslatorsOwnPixels)
{
	encoded::Workshop work;
	ASSERT_TRUE(work.DrawSources());
	ASSERT_TRUE(work.Shell("avifenc -s 10 alpha.png alpha.avif"
		" && avifenc -s 10 -d 10 deep.png named.png"
		" && heif-enc -q 80 rgb.png -o photo.heic"
		" && heif-enc -b 10 deepalpha.png -o deep.heic"
		" && cjxl alpha.png alpha.jxl -d 0 && cjxl rgb.png lossy.jxl -d 1"));
	const std::vector<std::string> names = {"alpha.avif", "named.png", "photo.heic", "deep.heic",
		"alpha.jxl", "lossy.jxl"};
	std::vector<Rgba> expected;
	for (const std::string& name : names) {
		std::unique_ptr<BBitmap> bitmap = Translate(work / name);
		ASSERT_NE(bitmap, nullptr) << name;
		expected.push_back(FromBitmap(*bitmap));
	}
	AddAllThenExtractEach(work.Path(), names, expected, GetParam());
}

INSTANTIATE_TEST_SUITE_P(TamselRes, ModernRoundTrip, testing::Bool(),
	[](const testing::TestParamInfo<bool>& info) {
		return std::string(info.param ? "Pictures" : "Bitmaps");
	});

}  // namespace
