// Every image fixture that the translators read goes in with add, as a
// bitmap and as a picture, and comes back out with extract as exactly the
// pixels the translator made of it.
#include "CliSupport.h"

#include <algorithm>

using namespace cli;

namespace {

// One test run: a subfolder of the image fixtures, and whether its images are stored as pictures
// or as bitmaps.
struct Folder {
	const char* folder;
	bool picture;
};

// Leaves out the notes and the licence that lie beside the images. Directory order isn't
// specified, so the paths are sorted to give the same order on each run.
std::vector<std::string> ImagesIn(const std::string& folder)
{
	std::vector<std::string> paths;
	for (const auto& entry : std::filesystem::directory_iterator(folder)) {
		std::string ext = entry.path().extension().string();
		if (entry.is_regular_file() && ext != ".txt" && ext != ".md" && ext != ".json"
			&& entry.path().filename() != "LICENSE")
			paths.push_back(entry.path().string());
	}
	std::sort(paths.begin(), paths.end());
	return paths;
}

class RoundTrip : public testing::TestWithParam<Folder> {};

TEST_P(RoundTrip, ExtractGivesTheTranslatorsOwnPixels)
{
	std::string folder = Fixture(std::string("images/") + GetParam().folder);
	ASSERT_TRUE(std::filesystem::is_directory(folder)) << folder;
	std::vector<std::string> images;
	std::vector<Rgba> expected;
	for (const std::string& path : ImagesIn(folder)) {
		std::unique_ptr<BBitmap> bitmap = Translate(path);
		if (bitmap == nullptr)
			continue;
		images.push_back(path);
		expected.push_back(FromBitmap(*bitmap));
	}
	ASSERT_FALSE(images.empty()) << "no image in " << folder << " translates";

	TempFolder work;
	AddAllThenExtractEach(work.Path(), images, expected, GetParam().picture);
}

INSTANTIATE_TEST_SUITE_P(TamselRes, RoundTrip,
	testing::Values(Folder{"png", false}, Folder{"png", true}, Folder{"bmp", false},
		Folder{"bmp", true}, Folder{"jpeg", false}, Folder{"jpeg", true}, Folder{"webp", false},
		Folder{"webp", true}, Folder{"other", false}, Folder{"other", true}),
	[](const testing::TestParamInfo<Folder>& info) {
		// Each folder appears twice, so the suffix keeps the names apart: pngBitmaps and
		// pngPictures.
		return std::string(info.param.folder) + (info.param.picture ? "Pictures" : "Bitmaps");
	});

}  // namespace
