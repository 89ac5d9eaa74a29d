// tamsel-res and the files it cannot trust: a damaged file is refused for
// writing rather than losing what it holds, a new file appears whole even
// when two adds make it at once, a link to nothing says so.
#include "CliSupport.h"

#include <grp.h>

using namespace cli;

namespace {

const std::string kImage = "images/png/basn6a08.png";
constexpr size_t kTablePointerAt = 4 + 0x44 + 30 * 4;

void PutWord(std::string& bytes, size_t at, uint32 value)
{
	for (int i = 0; i < 4; i++)
		bytes[at + size_t(i)] = char(uint8(value >> (8 * i)));
}

// A file of four resources whose info table is said to be empty: a reader
// lists none of them, its index still holds all four.
std::string MakeDamaged(const TempFolder& folder)
{
	std::string path = folder / "damaged.rsrc";
	MakeResourceFile(path, {{'CSTR', 1, "one", "first"}, {'CSTR', 2, "two", "second"},
		{'RAWT', 3, "three", "third"}, {'RAWT', 4, "four", "fourth"}});
	std::string bytes = ReadWhole(path);
	PutWord(bytes, kTablePointerAt + 4, 0);
	EXPECT_TRUE(WriteWhole(path, bytes));
	return bytes;
}

struct Refusal {
	const char* name;
	std::vector<std::string> args;
};

void PrintTo(const Refusal& c, std::ostream* out)
{
	*out << c.name;
}

class DamagedFile : public testing::TestWithParam<Refusal> {};

}  // namespace

TEST_P(DamagedFile, IsRefusedForWritingWithWhatWouldBeLost)
{
	TempFolder folder;
	const std::string bytes = MakeDamaged(folder);
	std::vector<std::string> args = GetParam().args;
	for (std::string& arg : args) {
		if (arg == "IMAGE")
			arg = Fixture(kImage);
	}
	Result result = cli::Run(args, {folder.Path()});
	EXPECT_EQ(result.status, 1);
	EXPECT_EQ(result.err,
		"tamsel-res: damaged.rsrc: damaged: 4 resources would be lost; `tamsel-res check` says "
		"where\n");
	EXPECT_TRUE(ReadWhole(folder / "damaged.rsrc") == bytes) << "the file was changed";
}

INSTANTIATE_TEST_SUITE_P(TamselRes, DamagedFile,
	testing::Values(Refusal{"Add", {"add", "damaged.rsrc", "IMAGE"}},
		Refusal{"AddMany", {"add", "damaged.rsrc", "IMAGE", "IMAGE", "--id", "10"}},
		Refusal{"Remove", {"remove", "damaged.rsrc", "--index", "1"}},
		Refusal{"Rename", {"rename", "damaged.rsrc", "--index", "1", "--new-name", "x"}}),
	[](const testing::TestParamInfo<Refusal>& info) { return info.param.name; });

// check names the first index entry that no info names; list reads what
// the reader reads.
TEST(DamagedFileRead, CheckNamesTheUnnamedEntryAndListReadsOn)
{
	TempFolder folder;
	MakeDamaged(folder);
	Result check = cli::Run({"check", "damaged.rsrc"}, {folder.Path()});
	EXPECT_EQ(check.status, 1);
	// Each of the four entries, the first at its place in the index.
	std::string first = "fault at offset " + std::to_string(4 + 0x44 + 132) + ": index entry 1: ";
	EXPECT_EQ(check.out.substr(0, first.size()), first) << check.out;
	std::string verdict = "tamsel-res: damaged.rsrc: damaged: 4 faults\n";
	ASSERT_GE(check.err.size(), verdict.size());
	EXPECT_EQ(check.err.substr(check.err.size() - verdict.size()), verdict) << check.err;
	Result list = cli::Run({"list", "damaged.rsrc"}, {folder.Path()});
	EXPECT_EQ(list.status, 0) << list.err;
}

TEST(NewFile, ADanglingLinkHasItsOwnReason)
{
	TempFolder folder;
	ASSERT_EQ(symlink((folder / "nowhere.rsrc").c_str(), (folder / "link.rsrc").c_str()), 0);
	Result result = cli::Run({"add", "link.rsrc", Fixture(kImage)}, {folder.Path()});
	EXPECT_EQ(result.status, 1);
	EXPECT_EQ(result.err,
		"tamsel-res: link.rsrc: a symbolic link to a file that does not exist\n");
	EXPECT_FALSE(std::filesystem::exists(folder / "nowhere.rsrc"));
	struct stat st;
	EXPECT_EQ(lstat((folder / "link.rsrc").c_str(), &st), 0);
	EXPECT_TRUE(S_ISLNK(st.st_mode));
}

namespace {

pid_t Start(const std::vector<std::string>& args, const std::string& folder, int err)
{
	pid_t child = fork();
	if (child != 0)
		return child;
	dup2(err, 2);
	int devNull = open("/dev/null", O_RDWR);
	dup2(devNull, 0);
	dup2(devNull, 1);
	if (chdir(folder.c_str()) != 0)
		_exit(126);
	ExecBinary(args);
}

}  // namespace

// Two adds that both find no file and make it at once: each one's file
// appears whole, the loser opens the winner's; both images are in it, or
// the loser found it locked and says so.
TEST(NewFile, TwoAddsMakingItAtOnceBothLandOrOneIsToldItIsLocked)
{
	const std::string image = Fixture(kImage);
	for (int round = 0; round < 30; round++) {
		SCOPED_TRACE("round " + std::to_string(round));
		TempFolder folder;
		char errName[2][64];
		int errFd[2];
		pid_t child[2];
		for (int i = 0; i < 2; i++) {
			snprintf(errName[i], sizeof(errName[i]), "/tmp/tamsel-race-err-XXXXXX");
			errFd[i] = mkstemp(errName[i]);
			ASSERT_GE(errFd[i], 0);
		}
		for (int i = 0; i < 2; i++)
			child[i] = Start({"add", "race.rsrc", image, "--id", std::to_string(i + 1)},
				folder.Path(), errFd[i]);
		int landed = 0;
		for (int i = 0; i < 2; i++) {
			int status = 0;
			ASSERT_EQ(waitpid(child[i], &status, 0), child[i]);
			lseek(errFd[i], 0, SEEK_SET);
			std::string err = Slurp(errFd[i]);
			close(errFd[i]);
			unlink(errName[i]);
			ASSERT_TRUE(WIFEXITED(status));
			if (WEXITSTATUS(status) == 0) {
				landed++;
				EXPECT_EQ(err, "");
			} else {
				EXPECT_EQ(err, "tamsel-res: race.rsrc: locked by another program\n");
			}
		}
		EXPECT_GE(landed, 1);
		std::vector<Stored> stored = ReadResources(folder / "race.rsrc");
		EXPECT_EQ(int(stored.size()), landed);
		EXPECT_EQ(cli::Run({"check", "race.rsrc"}, {folder.Path()}).status, 0);
		if (HasFailure())
			return;
	}
}

namespace {

// A small RGBA icon, different for every seed.
void MakeIcon(const std::string& path, int seed)
{
	const int side = 24 + seed % 9;
	std::vector<uint8> pixels(size_t(side) * side * 4);
	for (size_t i = 0; i < pixels.size(); i++)
		pixels[i] = uint8(i * 7 + size_t(seed) * 13);
	png_image png;
	memset(&png, 0, sizeof(png));
	png.version = PNG_IMAGE_VERSION;
	png.width = side;
	png.height = side;
	png.format = PNG_FORMAT_RGBA;
	ASSERT_TRUE(png_image_write_to_file(&png, path.c_str(), 0, pixels.data(), 0, nullptr)) << path;
}

struct Interruption {
	const char* name;
	int signal;
	bool fileThere;
};

void PrintTo(const Interruption& c, std::ostream* out)
{
	*out << c.name;
}

class InterruptedAdd : public testing::TestWithParam<Interruption> {};

off_t SizeOf(const std::string& path)
{
	struct stat st;
	return stat(path.c_str(), &st) == 0 ? st.st_size : -1;
}

}  // namespace

// The signal comes while the batch is being written, at several depths into
// it: the add gives the batch up (or finishes the commit under way) and ends
// by the signal, leaving the file it found or the whole new one, nothing
// beside it.
TEST_P(InterruptedAdd, LeavesTheOldFileOrTheNewOneAndEndsByTheSignal)
{
	const Interruption& c = GetParam();
	TempFolder folder;
	std::vector<std::string> args = {"add", "f.rsrc"};
	for (int i = 0; i < 400; i++) {
		std::string leaf = "icon-" + std::to_string(i) + ".png";
		MakeIcon(folder / leaf, i);
		args.push_back(leaf);
	}
	ASSERT_FALSE(HasFatalFailure());
	args.insert(args.end(), {"--id", "100"});
	if (c.fileThere) {
		ASSERT_EQ(cli::Run({"add", "f.rsrc", args[2], args[3], "--id", "1"}, {folder.Path()}).status, 0);
	}
	const std::string old = c.fileThere ? ReadWhole(folder / "f.rsrc") : "";
	ASSERT_EQ(cli::Run(args, {folder.Path()}).status, 0);
	const std::string full = ReadWhole(folder / "f.rsrc");
	ASSERT_GT(full.size(), old.size() + 200000);

	for (off_t depth : {off_t(2000), off_t(60000), off_t(180000)}) {
		SCOPED_TRACE("signal once the file grew by " + std::to_string(depth));
		std::filesystem::remove(folder / "f.rsrc");
		if (c.fileThere) {
			ASSERT_TRUE(WriteWhole(folder / "f.rsrc", old));
		}
		int err = open("/dev/null", O_WRONLY);
		pid_t child = Start(args, folder.Path(), err);
		close(err);
		int status = 0;
		bool ended = false;
		while (!ended && SizeOf(folder / "f.rsrc") < off_t(old.size()) + depth) {
			ended = waitpid(child, &status, WNOHANG) == child;
			usleep(200);
		}
		if (!ended) {
			kill(child, c.signal);
			ASSERT_EQ(waitpid(child, &status, 0), child);
		}
		if (!(WIFEXITED(status) && WEXITSTATUS(status) == 0)) {
			ASSERT_TRUE(WIFSIGNALED(status)) << "status " << status;
			EXPECT_EQ(WTERMSIG(status), c.signal);
		}
		std::string now = std::filesystem::exists(folder / "f.rsrc") ? ReadWhole(folder / "f.rsrc")
			: "";
		bool isOld = c.fileThere ? now == old : !std::filesystem::exists(folder / "f.rsrc");
		EXPECT_TRUE(isOld || now == full) << "the file is neither the old one nor the new one ("
			<< now.size() << " bytes)";
		if (!now.empty()) {
			EXPECT_EQ(cli::Run({"check", "f.rsrc"}, {folder.Path()}).status, 0);
		}
		for (const auto& entry : std::filesystem::directory_iterator(folder.Path()))
			EXPECT_NE(entry.path().filename().string().rfind(".", 0), 0u) << entry.path();
		if (HasFailure())
			return;
	}
}

INSTANTIATE_TEST_SUITE_P(TamselRes, InterruptedAdd,
	testing::Values(Interruption{"SigintInAFileThere", SIGINT, true},
		Interruption{"SigtermInAFileThere", SIGTERM, true},
		Interruption{"SigintInANewFile", SIGINT, false},
		Interruption{"SigtermInANewFile", SIGTERM, false}),
	[](const testing::TestParamInfo<Interruption>& info) { return info.param.name; });

namespace {

// tamsel-res run as nobody in folder; its status and what it wrote on stderr.
Result RunAsNobody(const std::vector<std::string>& args, const std::string& folder)
{
	RunOptions options;
	options.folder = folder;
	options.asNobody = true;
	return Run(args, options);
}

}  // namespace

// A user who may write root's file but not its folder: changes go into the
// file itself, which stays root's; a new file there is refused, naming the
// folder as the reason.
TEST(LockedFolder, ChangesGoIntoTheFileAndANewOneNamesTheFolder)
{
	ASSERT_EQ(geteuid(), 0u) << "the folder is root's and the writer another user";
	TempFolder folder;
	ASSERT_EQ(chmod(folder.Path().c_str(), 0755), 0);
	std::string locked = folder / "locked";
	ASSERT_EQ(mkdir(locked.c_str(), 0755), 0);
	MakeIcon(folder / "icon.png", 3);
	ASSERT_FALSE(HasFatalFailure());
	MakeResourceFile(locked + "/root.rsrc", {{'CSTR', 1, "one", "first"}, {'CSTR', 2, "two", "x"}});
	ASSERT_FALSE(HasFatalFailure());
	ASSERT_EQ(chmod((locked + "/root.rsrc").c_str(), 0666), 0);

	Result added = RunAsNobody({"add", "locked/root.rsrc", "icon.png", "--id", "5"}, folder.Path());
	EXPECT_EQ(added.status, 0) << added.err;
	Result removed = RunAsNobody({"remove", "locked/root.rsrc", "--id", "1"}, folder.Path());
	EXPECT_EQ(removed.status, 0) << removed.err;
	std::vector<Stored> stored = ReadResources(locked + "/root.rsrc");
	ASSERT_EQ(stored.size(), 2u);
	EXPECT_EQ(stored[0].id, 2);
	EXPECT_EQ(stored[1].id, 5);
	struct stat st;
	ASSERT_EQ(stat((locked + "/root.rsrc").c_str(), &st), 0);
	EXPECT_EQ(st.st_uid, 0u);
	EXPECT_EQ(st.st_mode & 07777, 0666u);

	Result created = RunAsNobody({"add", "locked/new.rsrc", "icon.png"}, folder.Path());
	EXPECT_EQ(created.status, 1);
	EXPECT_EQ(created.err, "tamsel-res: locked/new.rsrc: permission denied: the folder " + locked
		+ " may not be written\n");
	EXPECT_FALSE(std::filesystem::exists(locked + "/new.rsrc"));
}
