// The installed thumbnailer entry, run the way a file manager runs it: its
// Exec line split into words, %i the file, %o the PNG to write, %s the size.
#include "CliSupport.h"

using namespace cli;

namespace {

// Maps each key to the text after its first equals sign. Lines without one are skipped, and a
// repeated key keeps its last value. Callers look keys up with [], so a missing one reads as an
// empty string and fails their comparison.
std::map<std::string, std::string> ReadEntry(const std::string& path)
{
	std::map<std::string, std::string> keys;
	std::istringstream in(ReadWhole(path));
	std::string line;
	std::getline(in, line);
	EXPECT_EQ(line, "[Thumbnailer Entry]");
	while (std::getline(in, line)) {
		size_t equals = line.find('=');
		if (equals != std::string::npos)
			keys[line.substr(0, equals)] = line.substr(equals + 1);
	}
	return keys;
}

// Runs the entry's Exec line with tamsel-res found on PATH, as installed.
int RunEntry(const std::string& exec, const std::string& input, const std::string& output,
	int size)
{
	// The line is split before the placeholders are filled in, so a path with spaces stays one
	// argument. Only a word that is exactly a placeholder is replaced, and quotes in the line have
	// no special meaning.
	std::vector<std::string> words;
	std::istringstream split(exec);
	for (std::string word; split >> word;) {
		if (word == "%i")
			word = input;
		else if (word == "%o")
			word = output;
		else if (word == "%s")
			word = std::to_string(size);
		words.push_back(word);
	}
	pid_t child = fork();
	if (child == 0) {
		// The build's folder goes first, so its tamsel-res is found before one installed elsewhere
		// on PATH.
		std::string path = std::string(TAMSEL_BINARY_DIR) + ":" + getenv("PATH");
		setenv("PATH", path.c_str(), 1);
		std::vector<char*> argv;
		for (std::string& word : words)
			argv.push_back(word.data());
		// execvp needs the closing null. The pointers lead into words, which must stay unchanged
		// until the call.
		argv.push_back(nullptr);
		execvp(argv[0], argv.data());
		// Reached only when execvp fails. _exit ends the child without running the test program's
		// exit handlers.
		_exit(127);
	}
	int status = 0;
	waitpid(child, &status, 0);
	// A command ended by a signal gives -1, which no exit status can equal.
	return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Mean difference per channel between two images of one size.
double MeanDifference(const Rgba& a, const Rgba& b)
{
	// Both images must have the same, nonzero number of pixel bytes: the loop runs over a's and
	// reads b at the same index. Differences of 2, 0, 4 and 2 give 2.0.
	double sum = 0;
	for (size_t i = 0; i < a.pixels.size(); i++)
		sum += std::abs(int(a.pixels[i]) - int(b.pixels[i]));
	return sum / double(a.pixels.size());
}

const std::string kEntry = TAMSEL_SOURCE_DIR "/data/tamsel-res.thumbnailer";

TEST(Thumbnailer, TheEntryNamesResourceFilesAndTheCommand)
{
	std::map<std::string, std::string> keys = ReadEntry(kEntry);
	EXPECT_EQ(keys["TryExec"], "tamsel-res");
	EXPECT_EQ(keys["Exec"], "tamsel-res thumbnail %i %o %s");
	EXPECT_EQ(keys["MimeType"], "application/x-be-resource;");
}

TEST(Thumbnailer, ASmallFirstBitmapComesOutWhole)
{
	TempFolder work;
	std::string input = Fixture("rsrc/begadu.rsrc");
	ASSERT_EQ(RunEntry(ReadEntry(kEntry)["Exec"], input, work / "thumb.png", 128), 0);
	Rgba thumb;
	ASSERT_TRUE(DecodePng(ReadWhole(work / "thumb.png"), &thumb));
	// Without -o the PNG arrives on stdout, here as the reference for the thumbnail's pixels.
	Result first = cli::Run({"extract", input, "--index", "3"});
	ASSERT_EQ(first.status, 0) << first.err;
	Rgba bitmap;
	ASSERT_TRUE(DecodePng(first.out, &bitmap));
	EXPECT_EQ(thumb.width, 18);
	EXPECT_EQ(thumb.height, 16);
	EXPECT_TRUE(thumb.pixels == bitmap.pixels);
}

// A large picture is made small with its shape kept, and looks as an
// independent scaler (ImageMagick) makes it look.
class ThumbnailOfLargeImage : public testing::TestWithParam<const char*> {};

TEST_P(ThumbnailOfLargeImage, ShowsTheImage)
{
	TempFolder work;
	std::string image = Fixture(GetParam());
	Result added = cli::Run({"add", "big.rsrc", image, "--picture"}, {work.Path()});
	ASSERT_EQ(added.status, 0) << added.err;
	ASSERT_EQ(RunEntry(ReadEntry(kEntry)["Exec"], work / "big.rsrc", work / "thumb.png", 128), 0);
	Rgba thumb;
	ASSERT_TRUE(DecodePng(ReadWhole(work / "thumb.png"), &thumb));

	Result full = cli::Run({"extract", "big.rsrc", "--index", "1", "-o", "full.png"}, {work.Path()});
	ASSERT_EQ(full.status, 0) << full.err;
	// The exclamation mark makes convert use exactly this size, whatever the shape, so both images
	// can be compared byte by byte.
	std::string command = "convert '" + (work / "full.png") + "' -resize " + std::to_string(thumb.width)
		+ "x" + std::to_string(thumb.height) + "! '" + (work / "ref.png") + "'";
	ASSERT_EQ(system(command.c_str()), 0) << command;
	Rgba reference;
	ASSERT_TRUE(DecodePng(ReadWhole(work / "ref.png"), &reference));

	std::unique_ptr<BBitmap> bitmap = Translate(image);
	ASSERT_NE(bitmap, nullptr);
	// Bounds are inclusive: a right edge of 399 means 400 pixels.
	int32 width = bitmap->Bounds().IntegerWidth() + 1;
	int32 height = bitmap->Bounds().IntegerHeight() + 1;
	EXPECT_EQ(std::max(thumb.width, thumb.height), 128);
	double longest = std::max(width, height);
	// An image of 400 by 200 should give 128 by 64; one pixel of leeway covers rounding.
	EXPECT_NEAR(thumb.width, 128.0 * width / longest, 1.0);
	EXPECT_NEAR(thumb.height, 128.0 * height / longest, 1.0);
	ASSERT_EQ(reference.pixels.size(), thumb.pixels.size());
	EXPECT_LT(MeanDifference(thumb, reference), 4.0);
}

INSTANTIATE_TEST_SUITE_P(Thumbnailer, ThumbnailOfLargeImage,
	testing::Values("images/jpeg/testorig.jpg", "images/webp/lossy_alpha1.webp"),
	[](const testing::TestParamInfo<const char*>& info) {
		// Test names may not hold the slashes and dots of a path.
		return std::string(info.param).find("jpeg") != std::string::npos ? "Jpeg" : "WebpWithAlpha";
	});

}  // namespace
