// tamsel-res add of many images at once: one change, byte for byte what
// adding them one at a time writes; a broken image or a full disk leaves
// the file exactly as it was; a count on a terminal and nowhere else.
#include "CliSupport.h"

#include <pty.h>

using namespace cli;

namespace {

const char* const kNoImage = "image truncated, corrupt or of no known format";

// A small RGBA icon, different for every seed, with some transparency.
void MakeIcon(const std::string& path, int seed)
{
	const int side = 8 + seed % 9;
	std::vector<uint8> pixels(size_t(side) * side * 4);
	for (int y = 0; y < side; y++) {
		for (int x = 0; x < side; x++) {
			uint8* p = pixels.data() + (size_t(y) * side + x) * 4;
			p[0] = uint8(x * 16 + seed);
			p[1] = uint8(y * 16 + seed * 3);
			p[2] = uint8((x ^ y) * 8 + seed * 7);
			p[3] = uint8((x + y + seed) % 5 == 0 ? 0 : 255);
		}
	}
	png_image png;
	memset(&png, 0, sizeof(png));
	png.version = PNG_IMAGE_VERSION;
	png.width = side;
	png.height = side;
	png.format = PNG_FORMAT_RGBA;
	ASSERT_TRUE(png_image_write_to_file(&png, path.c_str(), 0, pixels.data(), 0, nullptr)) << path;
}

// count icons in the folder, icon-0001.png and on; their leaf names.
std::vector<std::string> MakeIcons(const TempFolder& folder, int count)
{
	std::vector<std::string> icons;
	for (int i = 1; i <= count; i++) {
		char leaf[32];
		snprintf(leaf, sizeof(leaf), "icon-%04d.png", i);
		MakeIcon(folder / leaf, i);
		icons.push_back(leaf);
	}
	return icons;
}

std::vector<std::string> Concat(std::vector<std::string> a, const std::vector<std::string>& b)
{
	a.insert(a.end(), b.begin(), b.end());
	return a;
}

void ExpectRuns(const std::vector<std::string>& args, const TempFolder& folder)
{
	Result result = cli::Run(args, {folder.Path()});
	ASSERT_EQ(result.status, 0) << result.err;
}

struct SameAsOneByOne {
	const char* name;
	int icons;          // made icons, after four fixtures
	bool picture;
	int existing;       // resources the file holds first, at the batch's first IDs
};

class BatchIsOneByOne : public testing::TestWithParam<SameAsOneByOne> {};

// The batch, and the same images added by one command each with the same
// IDs and names, to two copies of one file: the files are the same bytes.
TEST_P(BatchIsOneByOne, WritesTheSameBytes)
{
	const SameAsOneByOne& c = GetParam();
	TempFolder folder;
	// A TIFF's header tells no size here: it is read with nothing beside it.
	std::vector<std::string> images = Concat({Fixture("images/png/basn6a08.png"),
		Fixture("images/jpeg/testorig.jpg"), Fixture("images/other/grid.tiff"),
		Fixture("images/other/grid.bmp")}, MakeIcons(folder, c.icons));
	const int32 firstId = 100;
	for (int i = 0; i < c.existing; i++) {
		ExpectRuns({"add", "batch.rsrc", images[size_t(i) % images.size()], "--id",
			std::to_string(firstId + i), "--name", "old"}, folder);
		ASSERT_FALSE(HasFatalFailure());
	}
	if (c.existing > 0)
		std::filesystem::copy_file(folder / "batch.rsrc", folder / "single.rsrc");

	std::vector<std::string> options;
	if (c.picture)
		options.push_back("--picture");
	if (c.existing > 0)
		options.push_back("--replace");
	ExpectRuns(Concat(Concat({"add", "batch.rsrc"}, images),
		Concat({"--id", std::to_string(firstId)}, options)), folder);
	ASSERT_FALSE(HasFatalFailure());
	for (size_t i = 0; i < images.size(); i++) {
		ExpectRuns(Concat({"add", "single.rsrc", images[i], "--id",
			std::to_string(firstId + int32(i))}, options), folder);
		ASSERT_FALSE(HasFatalFailure());
	}

	std::string batch = ReadWhole(folder / "batch.rsrc");
	EXPECT_EQ(batch.size(), ReadWhole(folder / "single.rsrc").size());
	EXPECT_TRUE(batch == ReadWhole(folder / "single.rsrc"));
	std::vector<Stored> stored = ReadResources(folder / "batch.rsrc");
	ASSERT_EQ(stored.size(), std::max(images.size(), size_t(c.existing)));
	EXPECT_EQ(stored[0].name, "basn6a08.png");
	EXPECT_EQ(stored.back().id, firstId + int32(stored.size()) - 1);
	EXPECT_EQ(cli::Run({"check", "batch.rsrc"}, {folder.Path()}).status, 0);
}

INSTANTIATE_TEST_SUITE_P(TamselRes, BatchIsOneByOne,
	testing::Values(SameAsOneByOne{"Bitmaps", 18, false, 0},
		SameAsOneByOne{"Pictures", 18, true, 0},
		// Past the 117 resources that one index section holds.
		SameAsOneByOne{"PastOneIndexSection", 128, false, 0},
		SameAsOneByOne{"ReplacingSomeAndAddingTheRest", 10, false, 5},
		SameAsOneByOne{"ReplacingPictures", 4, true, 6}),
	[](const testing::TestParamInfo<SameAsOneByOne>& info) { return info.param.name; });

struct LeftAsItWas {
	const char* name;
	bool fileThere;              // false: the add creates it
	// What goes wrong: the 500th image is cut short or missing, or the disk
	// fills (a file size limit) part way.
	enum { kCut, kMissing, kDiskFull } fault;
	bool replace;
};

class FailedBatch : public testing::TestWithParam<LeftAsItWas> {};

TEST_P(FailedBatch, LeavesTheFileAsItWas)
{
	const LeftAsItWas& c = GetParam();
	TempFolder folder;
	std::vector<std::string> icons = MakeIcons(folder, c.fault == LeftAsItWas::kDiskFull ? 200 : 600);
	ASSERT_FALSE(HasFatalFailure());
	if (c.fileThere) {
		ExpectRuns({"add", "f.rsrc", icons[0], icons[1], "--id", "1"}, folder);
		ASSERT_FALSE(HasFatalFailure());
	}
	std::string before = c.fileThere ? ReadWhole(folder / "f.rsrc") : "";

	std::string expected;
	RunOptions options{folder.Path()};
	switch (c.fault) {
		case LeftAsItWas::kCut:
			ASSERT_TRUE(WriteWhole(folder / icons[499], ReadWhole(folder / icons[499]).substr(0, 60)));
			expected = "tamsel-res: " + icons[499] + ": " + kNoImage + "\n";
			break;
		case LeftAsItWas::kMissing:
			std::filesystem::remove(folder / icons[499]);
			expected = "tamsel-res: " + icons[499] + ": no such file\n";
			break;
		case LeftAsItWas::kDiskFull:
			options.fileSizeLimit = 64 * 1024;
			expected = "tamsel-res: f.rsrc: disk full\n";
			break;
	}
	std::vector<std::string> args = Concat({"add", "f.rsrc"}, icons);
	args.insert(args.end(), {"--id", "1"});
	if (c.replace)
		args.push_back("--replace");
	Result result = cli::Run(args, options);
	EXPECT_EQ(result.status, 1);
	EXPECT_EQ(result.err, expected);
	if (c.fileThere) {
		EXPECT_TRUE(ReadWhole(folder / "f.rsrc") == before);
	} else {
		EXPECT_FALSE(std::filesystem::exists(folder / "f.rsrc"));
	}
	for (const auto& entry : std::filesystem::directory_iterator(folder.Path()))
		EXPECT_NE(entry.path().filename().string().rfind(".", 0), 0u) << entry.path();
}

INSTANTIATE_TEST_SUITE_P(TamselRes, FailedBatch,
	testing::Values(LeftAsItWas{"CutImageInAFileThere", true, LeftAsItWas::kCut, true},
		LeftAsItWas{"MissingImageInANewFile", false, LeftAsItWas::kMissing, false},
		LeftAsItWas{"DiskFullInAFileThere", true, LeftAsItWas::kDiskFull, true},
		LeftAsItWas{"DiskFullInANewFile", false, LeftAsItWas::kDiskFull, false}),
	[](const testing::TestParamInfo<LeftAsItWas>& info) { return info.param.name; });

// tamsel-res with stderr on a terminal (the slave side of a pty); what it
// wrote there.
Result RunOnTerminal(const std::vector<std::string>& args, const std::string& folder)
{
	Result result;
	int master = -1;
	pid_t child = forkpty(&master, nullptr, nullptr, nullptr);
	if (child < 0)
		return result;
	if (child == 0) {
		int devNull = open("/dev/null", O_RDWR);
		dup2(devNull, 0);
		dup2(devNull, 1);
		if (chdir(folder.c_str()) != 0)
			_exit(126);
		ExecBinary(args);
	}
	// Read until the child's side closes (EIO), which is after it exits.
	result.err = Slurp(master);
	int status = 0;
	waitpid(child, &status, 0);
	close(master);
	result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
	return result;
}

struct Shown {
	const char* name;
	int images;
	bool terminal;
	const char* first;   // the first count shown, or null for nothing shown
	const char* last;
};

class BatchCount : public testing::TestWithParam<Shown> {};

TEST_P(BatchCount, IsShownOnlyOnATerminal)
{
	const Shown& c = GetParam();
	TempFolder folder;
	std::vector<std::string> args = Concat({"add", "f.rsrc"}, MakeIcons(folder, c.images));
	ASSERT_FALSE(HasFatalFailure());
	Result result = c.terminal ? RunOnTerminal(args, folder.Path()) : cli::Run(args, {folder.Path()});
	EXPECT_EQ(result.status, 0) << result.err;
	EXPECT_EQ(ReadResources(folder / "f.rsrc").size(), size_t(c.images));
	if (c.first == nullptr) {
		EXPECT_EQ(result.err, "");
		return;
	}
	const std::string clear = "\r\033[K";
	EXPECT_EQ(result.err.rfind(clear + c.first, 0), 0u) << result.err;
	std::string ending = clear + c.last + clear;
	ASSERT_GE(result.err.size(), ending.size()) << result.err;
	EXPECT_EQ(result.err.substr(result.err.size() - ending.size()), ending) << result.err;
}

INSTANTIATE_TEST_SUITE_P(TamselRes, BatchCount,
	testing::Values(Shown{"OnATerminal", 40, true, "0/40 images", "40/40 images"},
		Shown{"NotOnAFile", 40, false, nullptr, nullptr}),
	[](const testing::TestParamInfo<Shown>& info) { return info.param.name; });

}  // namespace
