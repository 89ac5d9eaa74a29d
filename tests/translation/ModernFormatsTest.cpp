// AVIF, HEIF and JPEG XL files made by the libraries' own encoders decode to
// the pixels of their reference decoders: lossy and lossless, alpha, deep
// samples, grey, odd sizes, turned, mirrored and cut images, a grid and the
// first frame of an animation.
#include "EncodedImages.h"

#include <translation/TranslatorFormats.h>
#include <translation/translators/HEIFTranslator.h>

using namespace imagetest;
using encoded::Case;
using encoded::Workshop;

namespace {

// The table both suites draw on. A row holds the test's name, the file, the command that makes it,
// the command that leaves the reference in ref.png, the largest difference allowed in a channel,
// whether alpha is expected, and the width and height as shown.
const std::vector<Case>& Cases()
{
	// Sizes are those after any cut and turn: the 37 x 23 source turned a quarter is 23 x 37, and
	// its 20 x 12 cut turned is 12 x 20. The two animation rows expect alpha, though still images
	// made from the same rgb.png do not. Tests hold indexes into this vector, so it is built once
	// and not changed afterwards.
	static const std::vector<Case> cases = {
		// AVIF: avifdec writes what it decodes; the turns, mirrors and cuts
		// it leaves to the viewer are made by ImageMagick from its output.
		{"AVIFLossy", "lossy.avif", "avifenc -s 10 -y 420 rgb.png lossy.avif",
			"avifdec -d 8 lossy.avif ref.png", 1, false, 37, 23},
		{"AVIFLossless", "lossless.avif", "avifenc -s 10 -l rgb.png lossless.avif",
			"avifdec -d 8 lossless.avif ref.png", 0, false, 37, 23},
		{"AVIFAlpha", "alpha.avif", "avifenc -s 10 alpha.png alpha.avif",
			"avifdec -d 8 alpha.avif ref.png", 1, true, 37, 23},
		{"AVIF10Bit", "deep10.avif", "avifenc -s 10 -d 10 deep.png deep10.avif",
			"avifdec -d 8 deep10.avif ref.png", 1, false, 37, 23},
		{"AVIF12BitAlpha", "deep12.avif", "avifenc -s 10 -d 12 deepalpha.png deep12.avif",
			"avifdec -d 8 deep12.avif ref.png", 1, true, 37, 23},
		{"AVIFGrey", "grey.avif", "avifenc -s 10 -y 400 gray.png grey.avif",
			"avifdec -d 8 grey.avif ref.png", 1, false, 37, 23},
		{"AVIFTurnedAQuarter", "turned.avif", "avifenc -s 10 -l --irot 1 rgb.png turned.avif",
			"avifdec -d 8 turned.avif raw.png && convert raw.png -rotate -90 ref.png", 0, false,
			23, 37},
		{"AVIFTurnedThreeQuartersAndFlipped", "turned3.avif",
			"avifenc -s 10 -l --irot 3 --imir 0 rgb.png turned3.avif",
			"avifdec -d 8 turned3.avif raw.png && convert raw.png -rotate 90 -flip ref.png", 0,
			false, 23, 37},
		{"AVIFMirrored", "mirrored.avif", "avifenc -s 10 -l --imir 1 alpha.png mirrored.avif",
			"avifdec -d 8 mirrored.avif raw.png && convert raw.png -flop ref.png", 0, true, 37,
			23},
		{"AVIFHalfTurn", "half.avif", "avifenc -s 10 -l --irot 2 rgb.png half.avif",
			"avifdec -d 8 half.avif raw.png && convert raw.png -rotate 180 ref.png", 0, false, 37,
			23},
		{"AVIFCut", "cut.avif", "avifenc -s 10 -l --crop 4,6,20,12 rgb.png cut.avif",
			"avifdec -d 8 cut.avif raw.png && convert raw.png -crop 20x12+4+6 +repage ref.png", 0,
			false, 20, 12},
		{"AVIFCut420", "cut420.avif", "avifenc -s 10 -y 420 --crop 4,6,20,12 rgb.png cut420.avif",
			"avifdec -d 8 cut420.avif raw.png && convert raw.png -crop 20x12+4+6 +repage ref.png", 1,
			false, 20, 12},
		{"AVIFCutAndTurned", "cutturned.avif",
			"avifenc -s 10 -l --crop 4,6,20,12 --irot 1 rgb.png cutturned.avif",
			"avifdec -d 8 cutturned.avif raw.png"
			" && convert raw.png -crop 20x12+4+6 +repage -rotate -90 ref.png", 0, false, 12, 20},
		{"AVIFGrid", "grid.avif", "avifenc -s 10 -l --grid 2x2 big.png grid.avif",
			"avifdec -d 8 grid.avif ref.png", 0, false, 128, 128},
		{"AVIFSequenceFirstFrame", "anim.avif",
			"avifenc -s 10 -l rgb.png frame2.png anim.avif", "convert rgb.png ref.png", 0, true,
			37, 23},
		// HEIC: heif-convert applies what the file asks for, as libheif does.
		{"HEICLossy", "lossy.heic", "heif-enc -q 80 rgb.png -o lossy.heic",
			"heif-convert lossy.heic ref.png", 1, false, 37, 23},
		{"HEICLossless", "lossless.heic", "heif-enc -L -p chroma=444 rgb.png -o lossless.heic",
			"heif-convert lossless.heic ref.png", 0, false, 37, 23},
		{"HEICAlpha", "alpha.heic", "heif-enc -q 80 alpha.png -o alpha.heic",
			"heif-convert alpha.heic ref.png", 1, true, 37, 23},
		{"HEIC10Bit", "deep10.heic", "heif-enc -b 10 deep.png -o deep10.heic",
			"heif-convert deep10.heic ref.png", 1, false, 37, 23},
		{"HEIC12BitAlpha", "deep12.heic", "heif-enc -b 12 deepalpha.png -o deep12.heic",
			"heif-convert deep12.heic ref.png", 1, true, 37, 23},
		{"HEICGrey", "grey.heic", "heif-enc gray.png -o grey.heic",
			"heif-convert grey.heic ref.png", 1, false, 37, 23},
		{"HEICPrimaryOfTwo", "two.heic", "heif-enc -q 90 rgb.png frame2.png -o two.heic",
			"heif-convert two.heic ref.png && mv ref-1.png ref.png", 1, false, 37, 23},
		// JPEG XL.
		{"JXLLossy", "lossy.jxl", "cjxl rgb.png lossy.jxl -d 1", "djxl lossy.jxl ref.png", 1,
			false, 37, 23},
		{"JXLLossless", "lossless.jxl", "cjxl rgb.png lossless.jxl -d 0",
			"djxl lossless.jxl ref.png", 0, false, 37, 23},
		{"JXLAlpha", "alpha.jxl", "cjxl alpha.png alpha.jxl -d 0", "djxl alpha.jxl ref.png", 0,
			true, 37, 23},
		{"JXLLossyAlpha", "lossyalpha.jxl", "cjxl alpha.png lossyalpha.jxl -d 1.5",
			"djxl lossyalpha.jxl ref.png", 1, true, 37, 23},
		{"JXL16Bit", "deep.jxl", "cjxl deep.png deep.jxl -d 0", "djxl deep.jxl ref.png", 1, false,
			37, 23},
		// djxl 0.7 writes no PNG of it (it keeps the alpha at fewer bits than
		// the colour); the file is lossless: the picture it was made from.
		{"JXL16BitAlpha", "deepalpha.jxl", "cjxl deepalpha.png deepalpha.jxl -d 0",
			"cp deepalpha.png ref.png", 1, true, 37, 23},
		{"JXLGrey", "grey.jxl", "cjxl gray.png grey.jxl -d 0", "djxl grey.jxl ref.png", 0, false,
			37, 23},
		{"JXLAnimationFirstFrame", "anim.jxl",
			"convert -delay 10 rgb.png frame2.png anim.gif && cjxl anim.gif anim.jxl -d 0",
			"convert 'anim.gif[0]' ref.png", 0, true, 37, 23},
	};
	return cases;
}

// The parameter is an index into Cases(). One workshop serves all tests of a suite, so the source
// pictures are drawn once and files made by one test stay there for the next; rows therefore need
// file names that do not clash.
class EncodedImage : public testing::TestWithParam<size_t> {
protected:
	static void SetUpTestSuite()
	{
		sWorkshop = new Workshop;
		// The outcome is only stored here; each test asserts it, so a failed drawing is reported
		// by every test that depends on it.
		sDrawn = sWorkshop->DrawSources();
	}
	static void TearDownTestSuite()
	{
		delete sWorkshop;
		// A suite derived from this class shares the same static pointer. It is cleared here and
		// set again when that suite starts.
		sWorkshop = nullptr;
	}

	static Workshop* sWorkshop;
	static bool sDrawn;
};

Workshop* EncodedImage::sWorkshop = nullptr;
bool EncodedImage::sDrawn = false;

TEST_P(EncodedImage, DecodesToTheReferencePixels)
{
	const Case& c = Cases()[GetParam()];
	ASSERT_TRUE(sDrawn);
	// The order matters: a reference command may read what the make command left, either the
	// encoded file or a by-product such as anim.gif. Each reference command also replaces the
	// ref.png of the case before.
	ASSERT_TRUE(sWorkshop->Shell(c.make)) << c.make;
	ASSERT_TRUE(sWorkshop->Shell(c.reference)) << c.reference;
	std::vector<int> expected = encoded::ReferencePixels(*sWorkshop, c);
	ASSERT_FALSE(expected.empty()) << "the reference is not " << c.width << " x " << c.height;

	Decoded decoded = TranslateFile(*sWorkshop / c.file);
	ASSERT_EQ(decoded.status, B_OK);
	// The status and the bitmap are set separately in TranslateBytes, so the bitmap is checked by
	// itself before it is dereferenced.
	ASSERT_NE(decoded.bitmap, nullptr);
	EXPECT_EQ(WidthOf(*decoded.bitmap), c.width);
	EXPECT_EQ(HeightOf(*decoded.bitmap), c.height);
	// The alpha flag decides the colour space too: an opaque image has to come out as B_RGB32, not
	// as B_RGBA32 with full alpha.
	EXPECT_EQ(decoded.bitmap->ColorSpace(), c.alpha ? B_RGBA32 : B_RGB32);
	std::vector<int> pixels = RGBA(*decoded.bitmap);
	// MaxDifference stops at the end of the shorter array and would give 0 for an empty one, so
	// the lengths have to agree first. A 37 x 23 image has 3404 values.
	ASSERT_EQ(pixels.size(), expected.size());
	// The limit applies to the worst single channel, not to an average: with a tolerance of 1, 101
	// passes for 100 and 102 does not.
	EXPECT_LE(MaxDifference(pixels, expected), c.tolerance);
}

// The row's name becomes part of the test's name, so it must be unique and hold only letters,
// digits and underscores, as googletest demands.
INSTANTIATE_TEST_SUITE_P(ModernFormats, EncodedImage, testing::Range(size_t(0), Cases().size()),
	[](const testing::TestParamInfo<size_t>& info) { return Cases()[info.param].name; });

// libheif reads AV1 images too, and applies their turns, mirrors, cuts and
// grids itself: the HEIF translator, given the AVIF files, shows them as
// the AVIF translator does, but for the rounding of libheif's own
// conversion from YUV.
class HEIFTranslatorOnAV1 : public EncodedImage {};

TEST_P(HEIFTranslatorOnAV1, ShowsWhatTheAVIFTranslatorShows)
{
	const Case& c = Cases()[GetParam()];
	ASSERT_TRUE(sDrawn);
	// The row's reference command is not run: what the default roster makes of the same bytes is
	// the standard here.
	ASSERT_TRUE(sWorkshop->Shell(c.make)) << c.make;
	std::vector<uint8> bytes = ReadFile(*sWorkshop / c.file);
	Decoded viaAVIF = TranslateBytes(bytes.data(), bytes.size());
	ASSERT_EQ(viaAVIF.status, B_OK);

	BMemoryIO source(bytes.data(), bytes.size());
	BBitmapStream stream;
	// Called directly, because the roster chooses a translator by content and would not give an
	// AVIF file to this one.
	platform::detail::HEIFTranslator heif;
	ASSERT_EQ(heif.Translate(&source, &stream), B_OK);
	BBitmap* raw = nullptr;
	ASSERT_EQ(stream.DetachBitmap(&raw), B_OK);
	// Detaching hands the bitmap over to the caller, so it is owned from here on, even if a later
	// check fails.
	std::unique_ptr<BBitmap> viaHEIF(raw);
	// Equal bounds also make the two pixel arrays equally long, which the comparison below relies
	// on.
	EXPECT_EQ(viaHEIF->Bounds(), viaAVIF.bitmap->Bounds());
	EXPECT_EQ(viaHEIF->ColorSpace(), viaAVIF.bitmap->ColorSpace());
	// A fixed 1 replaces the row's own tolerance, which is 0 for every row picked below.
	EXPECT_LE(MaxDifference(RGBA(*viaHEIF), RGBA(*viaAVIF.bitmap)), 1);
}

// Picks rows by name and returns their indexes in the full table, at present 6, 7, 8, 10, 12 and
// 13. Rows can thus be moved or inserted freely, but a renamed row drops out without an error, and
// a new transform is covered only once its name is added here.
std::vector<size_t> AV1Transforms()
{
	std::vector<size_t> picked;
	for (size_t i = 0; i < Cases().size(); i++) {
		std::string name = Cases()[i].name;
		if (name == "AVIFTurnedAQuarter" || name == "AVIFTurnedThreeQuartersAndFlipped"
			|| name == "AVIFMirrored" || name == "AVIFCut" || name == "AVIFCutAndTurned"
			|| name == "AVIFGrid")
			picked.push_back(i);
	}
	return picked;
}

// The values are indexes into Cases(), not positions in the picked list, so the test and the
// naming function look rows up just as the first suite does.
INSTANTIATE_TEST_SUITE_P(ModernFormats, HEIFTranslatorOnAV1, testing::ValuesIn(AV1Transforms()),
	[](const testing::TestParamInfo<size_t>& info) { return Cases()[info.param].name; });

}  // namespace
