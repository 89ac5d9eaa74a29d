// Every command of tamsel-res and every error it reports, run as the real
// binary: what it prints on stdout and stderr, its exit status, and the
// file it leaves.
#include "CliSupport.h"

#include <sys/sysmacros.h>
#include <sys/xattr.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <regex>

using namespace cli;

namespace {

// The usage texts are compared byte for byte. A usage error is expected to print its reason on one
// line and then the command's usage, and help must begin with the same text, so a reworded usage
// in the program has to be changed here too.
const char* const kListUsage = "usage: tamsel-res list FILE... [--json]\n";
const char* const kAddUsage =
	"usage: tamsel-res add FILE IMAGE... [--id ID] [--name NAME] [--picture] [--replace]\n";
const char* const kExtractUsage = "usage: tamsel-res extract FILE (--id ID | --name NAME | "
	"--index N) [--type TYPE] [--raw] [-o OUT]\n";
const char* const kRenameUsage = "usage: tamsel-res rename FILE (--id ID | --name NAME | "
	"--index N) [--type TYPE] [--new-id ID] [--new-name NAME]\n";
const char* const kThumbnailUsage = "usage: tamsel-res thumbnail FILE OUT.png SIZE\n";

// The listings expected below depend on this picture: its leaf is the resource's default name, and
// 32 x 32 pixels of 4 bytes make 4096 of the 4243 bytes listed, the rest being the archive's other
// fields. Another picture here would change those lines.
const char* const kImage = "images/png/basn6a08.png";   // 32 x 32, with alpha
const char* const kOther = "images/png/basn2c08.png";   // 32 x 32, opaque
// The reason alone: the cases put the program's name and the file in front of it and the newline
// behind.
const char* const kNoImage = "image truncated, corrupt or of no known format";

// One row of the table in Cases(). Many rows fill the members by position, as far as lockedFile,
// so a new member belongs at the end; one put in between would shift their values. The rows that
// name their members must still name them in the order declared here.
struct Case {
	const char* name;
	// Prepares the folder the command runs in.
	std::function<void(const TempFolder&)> setup;
	// Only the test body replaces the "@". A command that a setup or an after function runs by
	// itself gets its arguments as they are, which is why those call Fixture() themselves.
	std::vector<std::string> args;   // "@" + a fixture path is that fixture
	// In the table 0 is success, 1 a command that could not do its work on a file, an input or an
	// output, and 2 a command line that was not understood, which also prints a usage.
	int status;
	// An empty string is not the same as no value: "" demands that nothing was printed, while
	// std::nullopt leaves the output to the after function or to nobody.
	std::optional<std::string> out;   // exact; unchecked when absent
	// Checked in every case, those that succeed included, so "" there means that the command must
	// stay silent on standard error.
	std::string err;                  // exact, or a pattern when errIsPattern
	// Checks the folder afterwards.
	std::function<void(const TempFolder&, const Result&)> after = nullptr;
	// The largest file the command may write, which is how a full disk is brought about. The data
	// of one image is 4243 bytes, so a limit of 2048 stops even the first add. It holds for the
	// command under test, not for the commands a setup runs.
	rlim_t fileSizeLimit = RLIM_INFINITY;
	// The pattern must match the whole of standard error, its final newline included, not just a
	// part of it.
	bool errIsPattern = false;
	// A file that another process holds open for writing while the command runs.
	const char* lockedFile = nullptr;
	// Standard input: the bytes of this file of the folder ("@" + a fixture
	// path: of that fixture) through a pipe; /dev/null when absent.
	const char* input = nullptr;
	// With Stdout::kFull the writes to standard output fail, so those rows expect an empty out and
	// the reason in err. With Stdout::kTerminal the command finds a terminal there.
	Stdout output = Stdout::kFile;
};

// Another process with a file open for writing, until the object goes.
class Writer {
public:
	// The child opens the file and reports one byte through the first pipe; the parent waits for
	// that byte, so the file is already held when the constructor returns. The child then sleeps
	// in a read on the second pipe until the destructor closes it.
	explicit Writer(const std::string& path)
	{
		// This pipe is needed only for the report and stays local; fRelease is a member because
		// its write end must stay open as long as the file is to be held.
		int ready[2];
		// Without the pipes no child is started: fHolding stays false, and the test stops when it
		// asks Holding().
		if (pipe(ready) != 0 || pipe(fRelease) != 0)
			return;
		fChild = fork();
		if (fChild == 0) {
			close(ready[0]);
			// The child must give up its own copy of the write end. A pipe reports its end only
			// when every write end is closed, so with this one open the read below would never
			// return and the destructor would wait for ever.
			close(fRelease[1]);
			// Both objects live in the child until it exits, and the file stays open for writing
			// just as long.
			BFile file(path.c_str(), B_READ_WRITE);
			BResources resources;
			// The false keeps what the file holds, so the parent's later comparison with the file
			// as it was is not upset by this process. 'n' tells the parent that the file could not
			// be opened as resources.
			char byte = resources.SetTo(&file, false) == B_OK ? 'y' : 'n';
			(void)!write(ready[1], &byte, 1);
			(void)!read(fRelease[0], &byte, 1);
			// Leaves without running destructors, exit handlers or the flush of stdio buffers, all
			// of which the child inherited from the test program and which would otherwise run
			// twice. The kernel closes the file.
			_exit(0);
		}
		// With its own write end closed, the parent's read returns 0 if the child dies before it
		// reports, where it would otherwise block.
		close(ready[1]);
		close(fRelease[0]);
		char byte = 'n';
		// True only when a byte came and it was 'y'; an early end of the pipe and a failed open
		// both leave it false.
		fHolding = read(ready[0], &byte, 1) == 1 && byte == 'y';
		close(ready[0]);
	}
	~Writer()
	{
		// Closing comes before waiting: it ends the child's read, upon which the child exits and
		// can be reaped. In the other order both processes would wait for each other.
		close(fRelease[1]);
		// A failed fork, or none, leaves fChild at -1, and waitpid(-1) would wait for whatever
		// child the test program has, so the call is made for a real process only.
		if (fChild > 0)
			waitpid(fChild, nullptr, 0);
	}
	// To be asked before the command runs; if it is false, a case about a locked file would be
	// testing an unlocked one.
	bool Holding() const { return fHolding; }

private:
	int fRelease[2] = {-1, -1};
	pid_t fChild = -1;
	bool fHolding = false;
};

// The setup of cases that start in an empty folder. The test body calls setup without checking it,
// so every row needs one.
void Nothing(const TempFolder&) {}

// Makes one.rsrc with the program itself: a single bitmap with ID 128, named after the picture.
// The ASSERT leaves only this function, so callers go on after a failure until the test body looks
// at HasFatalFailure().
void AddOne(const TempFolder& folder)
{
	Result made = Run({"add", "one.rsrc", Fixture(kImage), "--id", "128"}, {folder.Path()});
	ASSERT_EQ(made.status, 0) << made.err;
}

// Several cases count on what this file holds: 16 resources, more than one with ID 1, and the
// 'MIMS' one at index 15, which is stored[14] in the vectors here.
void CopyBegadu(const TempFolder& folder)
{
	std::filesystem::copy_file(Fixture("rsrc/begadu.rsrc"), folder / "b.rsrc");
	// The copy may take over the fixture's permissions; a read-only one could not be changed by
	// the commands that remove resources from it.
	chmod((folder / "b.rsrc").c_str(), 0644);
}

// Returns the four characters of the message's code and hands out its class through className.
// Data that does not unflatten gives "no message" and leaves className as it was, so a comparison
// with a real code fails readably.
std::string Archived(const std::string& data, std::string* className)
{
	BMessage message;
	if (message.Unflatten(data.data(), data.size()) != B_OK)
		return "no message";
	const char* found = message.FindString("class");
	*className = found != nullptr ? found : "<none>";
	// The code is taken from its highest byte down, so the result does not depend on the machine's
	// byte order: 'ARCV' is 0x41524356 and gives 41 52 43 56, "ARCV". The closing 0 ends the
	// string.
	char what[5] = {char(message.what >> 24), char(message.what >> 16), char(message.what >> 8),
		char(message.what), 0};
	return what;
}

// The class is what tells the two ways of storing an image apart: BBitmap for a plain add,
// BPicture with --picture.
void ExpectArchive(const Stored& stored, const char* wantedClass)
{
	std::string className;
	EXPECT_EQ(Archived(stored.data, &className), "ARCV");
	EXPECT_EQ(className, wantedClass);
}

// The data tamsel-res stores for an image, added to a file of its own.
std::string DataFor(const TempFolder& folder, const char* fixture, bool picture)
{
	// The reference comes from the same program, so a comparison with it shows that the data is
	// what a plain add into a new file stores, not that the format itself is right. No --id is
	// given, as the ID is not part of the data.
	std::vector<std::string> args = {"add", "ref.rsrc", Fixture(fixture)};
	if (picture)
		args.push_back("--picture");
	// A ref.rsrc left in the folder would already hold a resource with the default ID 0, and the
	// add would be refused.
	std::filesystem::remove(folder / "ref.rsrc");
	Result made = Run(args, {folder.Path()});
	EXPECT_EQ(made.status, 0) << made.err;
	std::vector<Stored> stored = ReadResources(folder / "ref.rsrc");
	// Taken away again so that a check of the folder made after this finds only what the case
	// itself left.
	std::filesystem::remove(folder / "ref.rsrc");
	// If nothing was stored, an empty string makes the caller's comparison fail, where stored[0]
	// of an empty vector would be undefined behaviour.
	return stored.empty() ? "" : stored[0].data;
}

// Besides the named file it looks at the whole folder for names that begin with a dot, which is
// how a temporary file left behind would show. Callers that want only this second check pass
// "none", a name no case creates.
void ExpectNoFile(const TempFolder& folder, const char* leaf)
{
	EXPECT_FALSE(std::filesystem::exists(folder / leaf)) << leaf;
	// Nor anything left beside it.
	for (const auto& entry : std::filesystem::directory_iterator(folder.Path()))
		EXPECT_EQ(entry.path().filename().string().rfind(".", 0), std::string::npos)
			<< entry.path();
}

// Checks that the file holds this one resource and nothing else, so it suits only files with a
// single resource. The ASSERT on the size comes first because the lines after it read stored[0].
void ExpectOne(const TempFolder& folder, const char* leaf, int32 id, const char* name,
	const char* wantedClass)
{
	std::vector<Stored> stored = ReadResources(folder / leaf);
	ASSERT_EQ(stored.size(), 1u);
	EXPECT_EQ(stored[0].type, B_RAW_TYPE);
	EXPECT_EQ(stored[0].id, id);
	EXPECT_EQ(stored[0].name, name);
	ExpectArchive(stored[0], wantedClass);
}

// A bitmap whose rows run 16 bytes past their pixels, the padding of a value
// no pixel has: its red, green, blue and alpha, row by row.
constexpr int32 kPaddedWidth = 3;
constexpr int32 kPaddedHeight = 4;
// 3 pixels of 4 bytes are 12, and 16 more make 28 bytes from one row to the next; the four rows
// take 112 bytes, of which 48 are pixels.
constexpr int32 kPaddedRowBytes = kPaddedWidth * 4 + 16;

// Red follows the column and green the row, so a pixel that has moved is noticed. Nothing
// overflows a byte: the last pixel, x = 2 and y = 3, is 90, 170, 83, 239. Alpha runs from 250 down
// to 239, a different value for each of the 12 pixels.
std::vector<uint8> PaddedPixels()
{
	std::vector<uint8> rgba;
	for (int32 y = 0; y < kPaddedHeight; y++) {
		for (int32 x = 0; x < kPaddedWidth; x++) {
			rgba.push_back(uint8(10 + x * 40));
			rgba.push_back(uint8(20 + y * 50));
			rgba.push_back(uint8(5 + x * y * 13));
			rgba.push_back(uint8(250 - x - y * 3));
		}
	}
	return rgba;
}

void AddPaddedBitmap(const TempFolder& folder)
{
	BBitmap bitmap(BRect(0, 0, kPaddedWidth - 1, kPaddedHeight - 1), 0, B_RGBA32,
		kPaddedRowBytes);
	ASSERT_TRUE(bitmap.IsValid());
	uint8* bits = static_cast<uint8*>(bitmap.Bits());
	// Fills pixels and padding alike; the loop then overwrites the pixels only. 0xee is 238, one
	// below the smallest alpha and equal to no other channel, so padding taken for a pixel cannot
	// look right.
	memset(bits, 0xee, bitmap.BitsSize());
	std::vector<uint8> rgba = PaddedPixels();
	for (int32 y = 0; y < kPaddedHeight; y++) {
		for (int32 x = 0; x < kPaddedWidth; x++) {
			// The bitmap advances by its full row length, the expected pixels by three pixels a
			// row. For x = 1 and y = 2 the target is byte 2 * 28 + 4 = 60, the source byte (2 * 3
			// + 1) * 4 = 28.
			uint8* p = bits + y * kPaddedRowBytes + x * 4;
			const uint8* c = rgba.data() + (y * kPaddedWidth + x) * 4;
			// B_RGBA32 lies in memory as blue, green, red, alpha, while PaddedPixels() gives red
			// first, so bytes 0 and 2 change places.
			p[0] = c[2];
			p[1] = c[1];
			p[2] = c[0];
			p[3] = c[3];
		}
	}
	BMessage archive('ARCV');
	ASSERT_EQ(bitmap.Archive(&archive), B_OK);
	// Makes sure that the archive really carries the long rows. Were they packed on the way, the
	// case would pass without ever reading a padded row.
	ASSERT_EQ(archive.FindInt32("_rowbytes"), kPaddedRowBytes);
	MakeResourceFile(folder / "padded.rsrc", {{B_RAW_TYPE, 1, "padded", Flattened(archive)}});
}

// A name JSON must escape: a backslash, double quotes and control bytes.
const std::string kAwkwardName = std::string("back\\slash \"quoted\" \x01") + "bell\x1f";

// Writes two lowercase digits per byte, the form in which Python's hex() gives them, so that the
// two strings can be compared directly: the byte 0x1f becomes "1f".
std::string Hex(const std::string& bytes)
{
	std::string hex;
	char digits[3];
	// The loop variable must be unsigned: a byte from 0x80 up held in a signed char would be
	// extended to a negative int and print as ffffff.., cut to "ff".
	for (unsigned char c : bytes) {
		snprintf(digits, sizeof(digits), "%02x", c);
		hex += digits;
	}
	return hex;
}

// The name of the first entry of a JSON listing, in hex, as Python's parser
// reads it back (it refuses a raw control byte in a string, as JSON does);
// on failure, what the parser said.
bool ParsedName(const std::string& jsonPath, std::string* hexOrProblem)
{
	// The script stands in single quotes for the shell and so uses only double quotes itself. The
	// path is added without quotes, so it must hold no blank or other character the shell treats
	// specially. The closing 2>&1 brings the parser's complaint into the same pipe.
	std::string command = "python3 -c 'import json, sys; sys.stdout.write(json.load(open("
		"sys.argv[1], encoding=\"utf-8\"))[0][\"name\"].encode(\"utf-8\").hex())' "
		+ jsonPath + " 2>&1";
	FILE* pipe = popen(command.c_str(), "r");
	if (pipe == nullptr) {
		*hexOrProblem = "python3 could not be started";
		return false;
	}
	// The string is emptied first because the loop appends to it, and what the caller had in it
	// would otherwise end up in the result.
	hexOrProblem->clear();
	char buffer[4096];
	size_t n;
	while ((n = fread(buffer, 1, sizeof(buffer), pipe)) > 0)
		hexOrProblem->append(buffer, n);
	// Python ends with a status other than 0 when the script raises, so true means that the text
	// was parsed and had a name. pclose() also waits for the process.
	return pclose(pipe) == 0;
}

// Output to what is no regular file: a device node made in the folder, a
// FIFO with a reader at its other end, links.

void MakeDevice(const TempFolder& f, const char* leaf, unsigned major, unsigned minor)
{
	// The node lies in the test's own folder, so a program that replaced its output by a new file
	// would destroy this node and not one in /dev. On Linux 1, 3 is the null device and 1, 7 the
	// one whose writes fail for lack of space.
	ASSERT_EQ(mknod((f / leaf).c_str(), S_IFCHR | 0644, makedev(major, minor)), 0)
		<< "mknod needs root: " << strerror(errno);
}

void ExpectDevice(const TempFolder& f, const char* leaf, unsigned major, unsigned minor)
{
	struct stat st;
	// lstat() looks at the name itself. If the program had put a regular file or a link in the
	// node's place, this is where it would show.
	ASSERT_EQ(lstat((f / leaf).c_str(), &st), 0) << leaf;
	EXPECT_TRUE(S_ISCHR(st.st_mode)) << leaf << " is no longer a character device";
	// The type alone would not be enough: st_rdev shows that it is still the same device and not
	// another one made under the name.
	EXPECT_EQ(st.st_rdev, makedev(major, minor));
	ExpectNoFile(f, "none");
}

void AddOneAndDevice(const TempFolder& f, const char* leaf, unsigned major, unsigned minor)
{
	AddOne(f);
	MakeDevice(f, leaf, major, minor);
}

// The reader at the FIFO's other end, another program: what it reads
// lands in fifo-got beside it.
pid_t sFifoReader = -1;

// Opening a FIFO for writing waits until somebody reads it, so the reader has to be there before
// the command runs. Its process ID goes into sFifoReader, which holds one reader at a time;
// FifoGot() must be called to collect it.
void MakeFifoWithReader(const TempFolder& f, const char* leaf)
{
	std::string fifo = f / leaf;
	ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
	std::string got = f / "fifo-got";
	sFifoReader = fork();
	if (sFifoReader == 0) {
		// Waits here until the command opens the other end, then reads until the last writer has
		// closed it. The file fifo-got is therefore made only once everything has arrived.
		int in = open(fifo.c_str(), O_RDONLY);
		std::string bytes = Slurp(in);
		int out = open(got.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
		(void)!write(out, bytes.data(), bytes.size());
		close(out);
		_exit(0);
	}
}

// What the reader got; the FIFO must still be one.
std::string FifoGot(const TempFolder& f, const char* leaf)
{
	struct stat st;
	bool still = lstat((f / leaf).c_str(), &st) == 0 && S_ISFIFO(st.st_mode);
	EXPECT_TRUE(still) << leaf << " is no longer a FIFO";
	// A reader still waiting for a writer is let go.
	int release = open((f / leaf).c_str(), O_WRONLY | O_NONBLOCK);
	// Opened with O_NONBLOCK, a FIFO without a reader gives an error instead of waiting, so a
	// negative value is the usual case: the reader has finished. If a reader was still there,
	// opening and closing the write end gives it the end of its input.
	if (release >= 0)
		close(release);
	// If the name no longer leads to the FIFO, the reader may be waiting on one that nobody can
	// open any more. Only a signal ends it then, and without that the waitpid() below would hang.
	if (!still)
		kill(sFifoReader, SIGKILL);
	// Waiting comes before reading fifo-got, because the file is complete only when the reader has
	// exited.
	waitpid(sFifoReader, nullptr, 0);
	sFifoReader = -1;
	return ReadWhole(f / "fifo-got");
}

// Checks that the bytes decode and have the right size; the colours are compared in cases of their
// own.
void ExpectPng(const std::string& bytes, int32 width, int32 height)
{
	Rgba png;
	ASSERT_TRUE(DecodePng(bytes, &png)) << bytes.size() << " bytes that are no PNG";
	EXPECT_EQ(png.width, width);
	EXPECT_EQ(png.height, height);
}

// A link to a file of another mode: the link stays, the file is replaced.
void AddOneAndLink(const TempFolder& f)
{
	AddOne(f);
	ASSERT_TRUE(WriteWhole(f / "real.png", "old"));
	// 0640 is not what a new file gets under the usual umask of 022, which would be 0644, so a
	// mode that was lost on the way can be seen.
	ASSERT_EQ(chmod((f / "real.png").c_str(), 0640), 0);
	ASSERT_EQ(symlink("real.png", (f / "link.png").c_str()), 0);
}

// Three things must hold together: the link is still a link, the file it leads to has kept its
// mode, and its old content has given way to the picture. lstat() is used for the first and stat()
// on the target for the second.
void ExpectLinkedPng(const TempFolder& f)
{
	struct stat st;
	ASSERT_EQ(lstat((f / "link.png").c_str(), &st), 0);
	EXPECT_TRUE(S_ISLNK(st.st_mode)) << "link.png is no longer a link";
	ASSERT_EQ(stat((f / "real.png").c_str(), &st), 0);
	EXPECT_EQ(st.st_mode & 07777, 0640u);
	ExpectPng(ReadWhole(f / "real.png"), 32, 32);
	ExpectNoFile(f, "none");
}

// A bitmap of noise, whose PNG is larger than a stdio buffer.
void AddNoise(const TempFolder& f)
{
	// The corners of a BRect belong to it, so this is 128 x 128 pixels and 65536 bytes. Noise
	// hardly compresses, and the PNG stays far above the limit of 8192 bytes that its case sets,
	// so the failure comes in the middle of writing the picture.
	BBitmap bitmap(BRect(0, 0, 127, 127), B_RGBA32);
	ASSERT_TRUE(bitmap.IsValid());
	// A fixed start gives the same picture in every run. The products below wrap around in 32
	// bits, which unsigned arithmetic defines, and the top byte is used because the low bits of
	// such a generator repeat after short periods.
	uint32 state = 12345;
	uint8* bits = static_cast<uint8*>(bitmap.Bits());
	for (int32 i = 0; i < bitmap.BitsLength(); i++) {
		state = state * 1103515245u + 12345u;
		bits[i] = uint8(state >> 24);
	}
	BMessage archive('ARCV');
	ASSERT_EQ(bitmap.Archive(&archive), B_OK);
	MakeResourceFile(f / "noise.rsrc", {{B_RAW_TYPE, 1, "noise", Flattened(archive)}});
}

// The smallest definition the build cases need. Its ID 2 is looked for again in the case that
// builds through a link.
void WriteDefinition(const TempFolder& f)
{
	ASSERT_TRUE(WriteWhole(f / "d.toml", "[[resource]]\nid = 2\nstring = \"hi\"\n"));
}

// The listing of the text of several files holds each one's heading and line.
void ExpectListed(const Result& result, const std::vector<std::string>& files)
{
	// Suits files that each hold one resource with this name, as copies of one.rsrc do: every file
	// must have its heading, and the name must occur as often as there are files.
	for (const std::string& file : files) {
		EXPECT_NE(result.out.find(file + ":\n"), std::string::npos) << file << "\n" << result.out;
	}
	size_t lines = 0;
	// The search goes on one character after the last match, so the loop ends when find() gives
	// npos; without the at++ it would find the same place for ever.
	for (size_t at = 0; (at = result.out.find("\"basn6a08.png\"", at)) != std::string::npos; at++)
		lines++;
	EXPECT_EQ(lines, files.size()) << result.out;
}

const char* const kFullOutput = "tamsel-res: standard output: disk full\n";

// The table is built anew at every call: for the number of tests, for each name and once in each
// test. A test knows only its position, so every call must give the same rows in the same order.
std::vector<Case> Cases()
{
	// The functions that need this path copy it in their capture, since they run after Cases() has
	// returned and its locals are gone.
	std::string image = Fixture(kImage);
	std::string other = Fixture(kOther);
	return {
		{"AddCreatesTheFileAsNewResourceDoes", Nothing,
			{"add", "new.rsrc", "@" + std::string(kImage), "--id", "128"}, 0, "", "",
			[](const TempFolder& f, const Result&) {
				ExpectOne(f, "new.rsrc", 128, "basn6a08.png", "BBitmap");
				char type[64] = {};
				// getxattr() gives -1 when the attribute is missing. The test for n > 0 turns that
				// into an empty string, since -1 as a size_t would be an enormous length.
				ssize_t n = getxattr((f / "new.rsrc").c_str(), "user.mime_type", type, sizeof(type));
				EXPECT_EQ(std::string(type, n > 0 ? size_t(n) : 0), "application/x-be-resource");
			}},
		{"AddWithPictureStoresAPicture", Nothing,
			{"add", "new.rsrc", "@" + std::string(kImage), "--picture", "--id", "'ICON'"}, 0, "",
			"",
			[](const TempFolder& f, const Result&) {
				// The ID was given with its quotes, which are not part of it: 'ICON' here is the
				// number 0x49434F4E, 1229147982 in the listing of another case.
				ExpectOne(f, "new.rsrc", 'ICON', "basn6a08.png", "BPicture");
			}},
		{"AddTakesTheNameGiven", Nothing,
			{"add", "new.rsrc", "@" + std::string(kImage), "--name", "icon large"}, 0, "", "",
			[](const TempFolder& f, const Result&) {
				// No --id was given, so this also fixes 0 as the ID a plain add uses.
				ExpectOne(f, "new.rsrc", 0, "icon large", "BBitmap");
			}},
		{"SeveralImagesCountTheIdUp", Nothing,
			{"add", "new.rsrc", "@" + std::string(kImage), "@" + std::string(kOther), "--id", "7"},
			0, "", "",
			[](const TempFolder& f, const Result&) {
				std::vector<Stored> stored = ReadResources(f / "new.rsrc");
				ASSERT_EQ(stored.size(), 2u);
				EXPECT_EQ(stored[0].id, 7);
				EXPECT_EQ(stored[0].name, "basn6a08.png");
				EXPECT_EQ(stored[1].id, 8);
				EXPECT_EQ(stored[1].name, "basn2c08.png");
				// The first image takes the ID given, 7, and the second 7 + 1. The data is
				// compared with that of an add of its own, so an image must not be stored
				// differently for coming second.
				EXPECT_EQ(stored[1].data, DataFor(f, kOther, false));
			}},
		{"AFourCharacterIdForSeveralImagesIsAUsageError", Nothing,
			{"add", "new.rsrc", "@" + std::string(kImage), "@" + std::string(kOther), "--id",
				"ICON"},
			2, "", std::string("tamsel-res: a four-character ID names one image only\n") + kAddUsage,
			[](const TempFolder& f, const Result&) { ExpectNoFile(f, "new.rsrc"); }},
		{"AnIdAlreadyThereIsRefused", AddOne,
			{"add", "one.rsrc", "@" + std::string(kOther), "--id", "128"}, 1, "",
			"tamsel-res: one.rsrc: resource 'RAWT' 128 is there already (--replace replaces it)\n",
			[](const TempFolder& f, const Result&) {
				ExpectOne(f, "one.rsrc", 128, "basn6a08.png", "BBitmap");
				// A refused add must leave the data as well as the ID and the name, which
				// ExpectOne() alone would not show.
				EXPECT_EQ(ReadResources(f / "one.rsrc")[0].data, DataFor(f, kImage, false));
			}},
		{"ReplaceTakesThePlaceOfTheOldResource", AddOne,
			{"add", "one.rsrc", "@" + std::string(kOther), "--id", "128", "--replace", "--name",
				"swapped"},
			0, "", "",
			[](const TempFolder& f, const Result&) {
				ExpectOne(f, "one.rsrc", 128, "swapped", "BBitmap");
				EXPECT_EQ(ReadResources(f / "one.rsrc")[0].data, DataFor(f, kOther, false));
			}},
		{"AFileThatIsNoImageIsRefused", Nothing,
			{"add", "new.rsrc", "@README.md"}, 1, "",
			"tamsel-res: " + fixtures::Path("README.md") + ": " + kNoImage + "\n",
			[](const TempFolder& f, const Result&) { ExpectNoFile(f, "new.rsrc"); }},
		{"ATruncatedImageIsRefused",
			[image](const TempFolder& f) {
				// 120 bytes hold the PNG signature and its header chunk, 8 + 25 bytes, so the file
				// begins as a proper picture and breaks off later.
				ASSERT_TRUE(WriteWhole(f / "cut.png", ReadWhole(image).substr(0, 120)));
			},
			{"add", "new.rsrc", "cut.png"}, 1, "", "tamsel-res: cut.png: " + std::string(kNoImage) + "\n",
			[](const TempFolder& f, const Result&) { ExpectNoFile(f, "new.rsrc"); }},
		// Headers claiming more than the import limit, one row more than
		// 16384 x 16384: refused for their size, which the reason gives.
		{"AnImageBeyondTheImportLimitIsTooLarge",
			[](const TempFolder& f) {
				std::string bytes = ReadWhole(fixtures::Path("images/bmp/rgb24.bmp"));
				// A BMP keeps its width at byte 18 and its height at byte 22, each in four bytes
				// with the lowest first. 16385 is 0x4001, so bytes 22 to 25 become 01 40 00 00.
				// The product is 268451840 pixels, 16384 more than allowed.
				const uint32 size[2] = {16384, 16385};
				for (int i = 0; i < 8; i++)
					bytes[18 + i] = static_cast<char>(size[i / 4] >> (8 * (i % 4)));
				ASSERT_TRUE(WriteWhole(f / "huge.bmp", bytes));
			},
			{"add", "new.rsrc", "huge.bmp"}, 1, "",
			"tamsel-res: huge.bmp: image too large (16384 x 16385 pixels; at most 268435456 "
			"pixels and 1024 MiB)\n",
			[](const TempFolder& f, const Result&) { ExpectNoFile(f, "new.rsrc"); }},
		{"AnImageReadThroughGdkPixbufBeyondTheImportLimitIsTooLarge",
			[](const TempFolder& f) {
				// 100000 x 3000 is 300000000 pixels, more than the 268435456 allowed, while only
				// 64 bytes of pixels follow. The refusal for size must therefore come before
				// anyone notices that the data is short.
				ASSERT_TRUE(WriteWhole(f / "huge.ppm", "P6\n100000 3000\n255\n" + std::string(64, 'x')));
			},
			{"add", "new.rsrc", "huge.ppm"}, 1, "",
			"tamsel-res: huge.ppm: image too large (100000 x 3000 pixels; at most 268435456 "
			"pixels and 1024 MiB)\n",
			[](const TempFolder& f, const Result&) { ExpectNoFile(f, "new.rsrc"); }},
		// Within the limit, but its decoder would hold the whole image's
		// coefficients: 16000 x 16000 as a progressive JPEG.
		{"AnImageTooLargeForItsDecoderIsSaidSo",
			[](const TempFolder& f) {
				std::string bytes = ReadWhole(fixtures::Path("images/jpeg/testorig.jpg"));
				// FF C0 marks the frame header of a baseline JPEG, and changing its second byte to
				// C2 declares the picture progressive. The rest of the file stays as it was, since
				// the refusal is expected before the data is decoded.
				size_t at = bytes.find("\xff\xc0");
				ASSERT_NE(at, std::string::npos);
				bytes[at + 1] = '\xc2';
				// After the marker come two bytes of length and one of precision, so the height
				// starts at offset 5 and the width at 7, high byte first: 16000 is 0x3E80, written
				// 3E 80. The 256000000 pixels stay under the general limit, which leaves the
				// decoder's need for memory as the reason.
				for (size_t i : {5, 7}) {
					bytes[at + i] = static_cast<char>(16000 >> 8);
					bytes[at + i + 1] = static_cast<char>(16000 & 0xff);
				}
				ASSERT_TRUE(WriteWhole(f / "progressive.jpg", bytes));
			},
			{"add", "new.rsrc", "progressive.jpg"}, 1, "",
			"tamsel-res: progressive.jpg: image too large to decode in memory\n",
			[](const TempFolder& f, const Result&) { ExpectNoFile(f, "new.rsrc"); }},
		{"AMissingImageIsNamed", AddOne, {"add", "one.rsrc", "gone.png"}, 1, "",
			"tamsel-res: gone.png: no such file\n",
			[](const TempFolder& f, const Result&) { EXPECT_EQ(ReadResources(f / "one.rsrc").size(), 1u); }},
		{"AnIdTheDialogWouldReadInPartIsNotValid", Nothing,
			{"add", "new.rsrc", "@" + std::string(kImage), "--id", "ICONS"}, 2, "",
			std::string("tamsel-res: ID not valid: ICONS (a decimal number, or one to four characters)\n") + kAddUsage,
			[](const TempFolder& f, const Result&) { ExpectNoFile(f, "new.rsrc"); }},
		{"DigitsFollowedByLettersAreNotAValidId", Nothing,
			{"add", "new.rsrc", "@" + std::string(kImage), "--id", "12ab"}, 2, "",
			std::string("tamsel-res: ID not valid: 12ab (a decimal number, or one to four characters)\n") + kAddUsage,
			[](const TempFolder& f, const Result&) { ExpectNoFile(f, "new.rsrc"); }},
		{"ANonAsciiCharacterIsNotAValidId", Nothing,
			{"add", "new.rsrc", "@" + std::string(kImage), "--id", "a\xC3\xA9"}, 2, "",
			std::string("tamsel-res: ID not valid: a\xC3\xA9 (a decimal number, or one to four characters)\n") + kAddUsage,
			[](const TempFolder& f, const Result&) { ExpectNoFile(f, "new.rsrc"); }},
		{"ANegativeIdIsReadAsTheDialogReadsIt", Nothing,
			{"add", "new.rsrc", "@" + std::string(kImage), "--id", "-5"}, 0, "", "",
			[](const TempFolder& f, const Result&) {
				ExpectOne(f, "new.rsrc", -5, "basn6a08.png", "BBitmap");
			}},
		{"ATypeNarrowsARemove", CopyBegadu, {"remove", "b.rsrc", "--id", "101", "--type", "ICON"},
			0, "", "",
			[](const TempFolder& f, const Result&) {
				std::vector<Stored> stored = ReadResources(f / "b.rsrc");
				ASSERT_EQ(stored.size(), 15u);
				EXPECT_EQ(stored[12].type, uint32('MICN'));
			}},
		{"AnAddToAFileThatIsNoResourceFileIsRefused",
			[](const TempFolder& f) { ASSERT_TRUE(WriteWhole(f / "text.rsrc", "hello\n")); },
			{"add", "text.rsrc", "@" + std::string(kImage)}, 1, "",
			"tamsel-res: text.rsrc: not a resource file\n",
			[](const TempFolder& f, const Result&) { EXPECT_EQ(ReadWhole(f / "text.rsrc"), "hello\n"); }},
		{"ADiskFullWhileCreatingLeavesNoFile", Nothing,
			{"add", "new.rsrc", "@" + std::string(kImage)}, 1, "",
			"tamsel-res: new.rsrc: disk full\n",
			[](const TempFolder& f, const Result&) { ExpectNoFile(f, "new.rsrc"); }, 2048},
		{"ADiskFullWhileAddingLeavesTheFileAsItWas",
			[](const TempFolder& f) {
				AddOne(f);
				// The whole file is kept, not only the list of its resources, so that bytes
				// written past the old end or a changed header would be found too.
				std::filesystem::copy_file(f / "one.rsrc", f / "before");
			},
			{"add", "one.rsrc", "@" + std::string(kOther), "--id", "5"}, 1, "",
			"tamsel-res: one.rsrc: disk full\n",
			[](const TempFolder& f, const Result&) {
				EXPECT_EQ(ReadWhole(f / "one.rsrc"), ReadWhole(f / "before"));
			},
			8192},
		{"AFileLockedByAnotherWriterIsRefused",
			[](const TempFolder& f) {
				AddOne(f);
				std::filesystem::copy_file(f / "one.rsrc", f / "before");
			},
			{"add", "one.rsrc", "@" + std::string(kOther), "--id", "5"}, 1, "",
			"tamsel-res: one.rsrc: locked by another program\n",
			[](const TempFolder& f, const Result&) {
				EXPECT_EQ(ReadWhole(f / "one.rsrc"), ReadWhole(f / "before"));
			},
			RLIM_INFINITY, false, "one.rsrc"},
		{"RemoveFromALockedFileIsRefused", AddOne, {"remove", "one.rsrc", "--id", "128"}, 1, "",
			"tamsel-res: one.rsrc: locked by another program\n",
			[](const TempFolder& f, const Result&) { EXPECT_EQ(ReadResources(f / "one.rsrc").size(), 1u); },
			RLIM_INFINITY, false, "one.rsrc"},
		{"ALockedFileCanStillBeListed", AddOne, {"list", "one.rsrc"}, 0,
			"1  'RAWT' B_RAW_TYPE  128  4243  \"basn6a08.png\"  bitmap 32x32 B_RGBA32\n", "", nullptr,
			RLIM_INFINITY, false, "one.rsrc"},
		{"ListGivesOneLinePerResource", AddOne, {"list", "one.rsrc"}, 0,
			"1  'RAWT' B_RAW_TYPE  128  4243  \"basn6a08.png\"  bitmap 32x32 B_RGBA32\n", "", nullptr},
		{"ListShowsTheCharactersOfAnId",
			[](const TempFolder& f) {
				Result made = Run({"add", "c.rsrc", Fixture(kImage), "--id", "ICON", "--picture"},
					{f.Path()});
				ASSERT_EQ(made.status, 0) << made.err;
			},
			{"list", "c.rsrc"}, 0,
			"1  'RAWT' B_RAW_TYPE  1229147982 'ICON'  4245  \"basn6a08.png\"  picture 32x32\n", "",
			nullptr},
		{"ListJsonGivesAnArrayOfObjects", AddOne, {"list", "--json", "one.rsrc"}, 0,
			"[{\"file\":\"one.rsrc\",\"index\":1,\"type\":\"RAWT\",\"type_code\":1380013908,"
			"\"type_name\":\"B_RAW_TYPE\",\"id\":128,\"id_chars\":null,\"size\":4243,"
			"\"name\":\"basn6a08.png\",\"holds\":\"bitmap\",\"width\":32,\"height\":32,"
			"\"color_space\":\"B_RGBA32\",\"what\":null,\"format\":null}]\n",
			"", nullptr},
		{"ListJsonOfAnAwkwardNameParsesBackToIt",
			[](const TempFolder& f) {
				// Written directly and not with the add command, so that the case depends on the
				// listing alone.
				MakeResourceFile(f / "awkward.rsrc", {{B_RAW_TYPE, 5, kAwkwardName, "data"}});
			},
			{"list", "--json", "awkward.rsrc"}, 0, std::nullopt, "",
			[](const TempFolder& f, const Result& result) {
				ASSERT_TRUE(WriteWhole(f / "list.json", result.out));
				std::string parsed;
				// An ASSERT, since after a failure parsed holds the parser's message and not a
				// name; it is printed along with the listing.
				ASSERT_TRUE(ParsedName(f / "list.json", &parsed)) << parsed << "\n" << result.out;
				EXPECT_EQ(parsed, Hex(kAwkwardName)) << result.out;
			}},
		{"ListOfSeveralFilesNamesEach",
			[](const TempFolder& f) {
				AddOne(f);
				std::filesystem::copy_file(f / "one.rsrc", f / "two.rsrc");
			},
			{"list", "one.rsrc", "two.rsrc"}, 0,
			"one.rsrc:\n1  'RAWT' B_RAW_TYPE  128  4243  \"basn6a08.png\"  bitmap 32x32 B_RGBA32\n"
			"\ntwo.rsrc:\n1  'RAWT' B_RAW_TYPE  128  4243  \"basn6a08.png\"  bitmap 32x32 B_RGBA32\n",
			"", nullptr},
		{"ListOfAFileThatIsNoResourceFileFails",
			[](const TempFolder& f) { ASSERT_TRUE(WriteWhole(f / "text.rsrc", "hello\n")); },
			{"list", "text.rsrc"}, 1, "", "tamsel-res: text.rsrc: not a resource file\n", nullptr},
		{"ListOfAMissingFileFails", Nothing, {"list", "gone.rsrc"}, 1, "",
			"tamsel-res: gone.rsrc: no such file\n", nullptr},
		{"ExtractWritesABitmapAsAPng", AddOne, {"extract", "one.rsrc", "--id", "128", "-o", "out.png"},
			0, "", "",
			[image](const TempFolder& f, const Result&) {
				Rgba png;
				ASSERT_TRUE(DecodePng(ReadWhole(f / "out.png"), &png));
				// The expected pixels come from decoding the source picture here, so the way
				// through the resource file and back out to a PNG must not change a single value.
				std::unique_ptr<BBitmap> bitmap = Translate(image);
				ASSERT_NE(bitmap, nullptr);
				Rgba expected = FromBitmap(*bitmap);
				EXPECT_EQ(png.width, 32);
				EXPECT_EQ(png.height, 32);
				EXPECT_EQ(png.pixels, expected.pixels);
			}},
		{"ExtractOfPaddedRowsIsNotSheared", AddPaddedBitmap,
			{"extract", "padded.rsrc", "--id", "1", "-o", "out.png"}, 0, "", "",
			[](const TempFolder& f, const Result&) {
				Rgba png;
				ASSERT_TRUE(DecodePng(ReadWhole(f / "out.png"), &png));
				EXPECT_EQ(png.width, kPaddedWidth);
				EXPECT_EQ(png.height, kPaddedHeight);
				std::vector<uint8> expected = PaddedPixels();
				ASSERT_EQ(png.pixels.size(), expected.size());
				// Four bytes for each of three pixels, 12 in all, without padding. Rows are
				// compared one by one so that a failure names its row: a reader that took rows as
				// packed would still get row 0 right and start row 1 inside the padding.
				const size_t row = size_t(kPaddedWidth) * 4;
				for (int32 y = 0; y < kPaddedHeight; y++) {
					EXPECT_TRUE(std::equal(expected.begin() + y * row, expected.begin() + (y + 1) * row,
						png.pixels.begin() + y * row))
						<< "row " << y << " is not the bitmap's row " << y;
				}
			}},
		{"ExtractRawGivesTheBytes", AddOne,
			{"extract", "one.rsrc", "--name", "basn6a08.png", "--raw", "-o", "raw.bin"}, 0, "", "",
			[](const TempFolder& f, const Result&) {
				EXPECT_EQ(ReadWhole(f / "raw.bin"), ReadResources(f / "one.rsrc")[0].data);
			}},
		{"ExtractOfDataWritesItsBytesToStandardOutput", CopyBegadu,
			{"extract", "b.rsrc", "--index", "15"}, 0, std::nullopt, "",
			[](const TempFolder& f, const Result& result) {
				// --index counts from 1 and the vector from 0, so 15 is element 14.
				EXPECT_EQ(result.out, ReadResources(f / "b.rsrc")[14].data);
			}},
		{"ExtractOfNoSuchResourceFails", AddOne, {"extract", "one.rsrc", "--id", "999"}, 1, "",
			"tamsel-res: one.rsrc: no such resource\n", nullptr},
		{"ExtractOfAnAmbiguousIdFails", CopyBegadu, {"extract", "b.rsrc", "--id", "1"}, 1, "",
			"tamsel-res: b.rsrc: several resources match (give --type, or --index)\n", nullptr},
		{"ExtractWithATypeFindsTheOne", CopyBegadu,
			{"extract", "b.rsrc", "--id", "1", "--type", "MIMS", "-o", "sig"}, 0, "", "",
			[](const TempFolder& f, const Result&) {
				EXPECT_EQ(ReadWhole(f / "sig"), ReadResources(f / "b.rsrc")[14].data);
			}},
		{"ExtractByIndexReachesALaterResourceWithTheSameId",
			[](const TempFolder& f) {
				MakeResourceFile(f / "twice.rsrc", {{B_RAW_TYPE, 128, "first", "one"},
					{B_RAW_TYPE, 128, "second", "two"}});
			},
			{"extract", "twice.rsrc", "--index", "2"}, 0, "two", "", nullptr},
		// As the window makes them when one image is added twice with ID 0.
		{"AResourceThatRepeatsAnEarlierOneIsExtractedByIndex",
			[](const TempFolder& f) {
				// Type, ID and name are all the same here, which leaves the position as the only
				// way to tell the two apart; the data "two" shows that the second one was reached.
				MakeResourceFile(f / "twice.rsrc", {{B_RAW_TYPE, 128, "same", "one"},
					{B_RAW_TYPE, 128, "same", "two"}});
			},
			{"extract", "twice.rsrc", "--index", "2"}, 0, "two", "", nullptr},
		{"ListDescribesEachOfTwoResourcesWithOneId",
			[](const TempFolder& f) {
				BBitmap bitmap(BRect(0, 0, 1, 0), B_RGBA32);
				BMessage archive('ARCV');
				ASSERT_EQ(bitmap.Archive(&archive), B_OK);
				// All three share type and ID, and the last two the name as well, yet one is a
				// bitmap and the other plain data. A listing that looked up its entries by ID or
				// name would describe at least one of them wrongly.
				MakeResourceFile(f / "twice.rsrc", {{B_RAW_TYPE, 128, "a", "one"},
					{B_RAW_TYPE, 128, "b", Flattened(archive)}, {B_RAW_TYPE, 128, "b", "two"}});
			},
			{"list", "twice.rsrc"}, 0,
			"1  'RAWT' B_RAW_TYPE  128    3  \"a\"  data\n"
			"2  'RAWT' B_RAW_TYPE  128  152  \"b\"  bitmap 2x1 B_RGBA32\n"
			"3  'RAWT' B_RAW_TYPE  128    3  \"b\"  data\n",
			"", nullptr},
		{"AColourMappedBitmapIsRefused",
			[](const TempFolder& f) {
				BBitmap bitmap(BRect(0, 0, 3, 3), B_CMAP8);
				BMessage archive('ARCV');
				ASSERT_EQ(bitmap.Archive(&archive), B_OK);
				MakeResourceFile(f / "cmap.rsrc", {{B_RAW_TYPE, 1, "mapped", Flattened(archive)}});
			},
			{"extract", "cmap.rsrc", "--id", "1", "-o", "out.png"}, 1, "",
			"tamsel-res: cmap.rsrc: a colour-mapped bitmap needs the platform's system palette, "
			"which Tamsel does not carry\n",
			[](const TempFolder& f, const Result&) { ExpectNoFile(f, "out.png"); }},
		{"ExtractWithoutASelectionIsAUsageError", AddOne, {"extract", "one.rsrc"}, 2, "",
			std::string("tamsel-res: give one of --id, --name and --index\n") + kExtractUsage, nullptr},
		{"RemoveTakesTheResourceOut", AddOne, {"remove", "one.rsrc", "--id", "128"}, 0, "", "",
			[](const TempFolder& f, const Result&) {
				EXPECT_TRUE(ReadResources(f / "one.rsrc").empty());
				// Taking out the last resource must leave a valid resource file with nothing in
				// it, not an empty or damaged file.
				EXPECT_EQ(Run({"check", "one.rsrc"}, {f.Path()}).out, "ok: 0 resources\n");
			}},
		{"RemoveByNameKeepsTheOthersInOrder", CopyBegadu, {"remove", "b.rsrc", "--name", "logo"}, 0,
			"", "",
			[](const TempFolder& f, const Result&) {
				std::vector<Stored> stored = ReadResources(f / "b.rsrc");
				ASSERT_EQ(stored.size(), 15u);
				EXPECT_EQ(stored[9].name, "offline_d");
				EXPECT_EQ(stored[10].name, "profil");
			}},
		{"RemoveOfNoSuchResourceFails", AddOne, {"remove", "one.rsrc", "--index", "2"}, 1, "",
			"tamsel-res: one.rsrc: no such resource\n",
			[](const TempFolder& f, const Result&) { EXPECT_EQ(ReadResources(f / "one.rsrc").size(), 1u); }},
		{"RenameGivesANewIdAndName", AddOne,
			{"rename", "one.rsrc", "--id", "128", "--new-id", "ABCD", "--new-name", "renamed"}, 0, "",
			"",
			[](const TempFolder& f, const Result&) {
				ExpectOne(f, "one.rsrc", 'ABCD', "renamed", "BBitmap");
				EXPECT_EQ(ReadResources(f / "one.rsrc")[0].data, DataFor(f, kImage, false));
			}},
		{"RenameOntoAnIdInUseIsRefused",
			[](const TempFolder& f) {
				Result made = Run({"add", "two.rsrc", Fixture(kImage), Fixture(kOther), "--id", "1"},
					{f.Path()});
				ASSERT_EQ(made.status, 0) << made.err;
			},
			{"rename", "two.rsrc", "--id", "1", "--new-id", "2"}, 1, "",
			"tamsel-res: two.rsrc: resource 'RAWT' 2 is there already\n",
			[](const TempFolder& f, const Result&) {
				std::vector<Stored> stored = ReadResources(f / "two.rsrc");
				ASSERT_EQ(stored.size(), 2u);
				EXPECT_EQ(stored[0].id, 1);
			}},
		{"RenameWithNothingNewIsAUsageError", AddOne, {"rename", "one.rsrc", "--id", "128"}, 2, "",
			std::string("tamsel-res: give --new-id, --new-name or both\n") + kRenameUsage, nullptr},
		{"CheckOfASoundFileCountsItsResources", CopyBegadu, {"check", "b.rsrc"}, 0,
			"ok: 16 resources\n", "", nullptr},
		{"CheckNamesTheFirstFaultAndItsOffset",
			[](const TempFolder& f) {
				// Only the first 30000 bytes are kept, so the file's structure points beyond its
				// end. How many faults that makes is left open by the patterns, both here and for
				// standard error.
				ASSERT_TRUE(WriteWhole(f / "cut.rsrc",
					ReadWhole(Fixture("rsrc/begadu.rsrc")).substr(0, 30000)));
			},
			{"check", "cut.rsrc"}, 1, std::nullopt, "tamsel-res: cut\\.rsrc: damaged: [0-9]+ faults?\n",
			[](const TempFolder&, const Result& result) {
				// Demands one complete line or more, each with an offset and a description, and
				// nothing else between or after them.
				EXPECT_TRUE(std::regex_match(result.out, std::regex("(fault at offset [0-9]+: .+\n)+")))
					<< result.out;
			},
			RLIM_INFINITY, true},
		{"ThumbnailWritesTheFirstImage", CopyBegadu, {"thumbnail", "b.rsrc", "t.png", "128"}, 0, "",
			"",
			[](const TempFolder& f, const Result&) {
				Rgba png;
				ASSERT_TRUE(DecodePng(ReadWhole(f / "t.png"), &png));
				// The size asked for was 128, so this also shows that a small image is not
				// enlarged to fill it.
				EXPECT_EQ(png.width, 18);
				EXPECT_EQ(png.height, 16);
			}},
		{"ThumbnailOfAFileWithoutImagesFails",
			[](const TempFolder& f) {
				std::filesystem::copy_file(Fixture("rsrc/stopwatch.rsrc"), f / "s.rsrc");
			},
			{"thumbnail", "s.rsrc", "t.png", "128"}, 1, "",
			"tamsel-res: s.rsrc: no bitmap or picture resource\n",
			[](const TempFolder& f, const Result&) { ExpectNoFile(f, "t.png"); }},
		{"ThumbnailOfAnUnreadableSizeIsAUsageError", CopyBegadu,
			{"thumbnail", "b.rsrc", "t.png", "big"}, 2, "",
			std::string("tamsel-res: SIZE is a number of pixels from 1 to 4096\n") + kThumbnailUsage,
			nullptr},
		{"NoCommandIsAUsageError", Nothing, {}, 2, "",
			"tamsel-res: no command given\nusage: tamsel-res COMMAND ...\n", nullptr},
		{"AnUnknownCommandIsAUsageError", Nothing, {"lsit", "x"}, 2, "",
			"tamsel-res: no command named lsit\nusage: tamsel-res COMMAND ...\n", nullptr},
		{"AnUnknownOptionIsAUsageError", Nothing, {"list", "--bogus", "x.rsrc"}, 2, "",
			std::string("tamsel-res: unknown option --bogus\n") + kListUsage, nullptr},
		{"AnOptionWithoutItsValueIsAUsageError", Nothing,
			{"add", "new.rsrc", "@" + std::string(kImage), "--id"}, 2, "",
			std::string("tamsel-res: option --id needs a value\n") + kAddUsage,
			[](const TempFolder& f, const Result&) { ExpectNoFile(f, "new.rsrc"); }},
		{"HelpDescribesTheCommand", Nothing, {"add", "--help"}, 0, std::nullopt, "",
			[](const TempFolder&, const Result& result) {
				// rfind() with position 0 can only match at the start, so this asks whether the
				// help begins with the usage; what follows may change freely.
				EXPECT_EQ(result.out.rfind(kAddUsage, 0), 0u) << result.out;
			}},
		{"VersionIsOneLine", Nothing, {"--version"}, 0, "tamsel-res 1.0.0\n", "", nullptr},
		// Outputs that are no regular file are written to, never replaced.
		{.name = "ExtractToACharacterDeviceWritesThroughIt",
			.setup = [](const TempFolder& f) { AddOneAndDevice(f, "null", 1, 3); },
			.args = {"extract", "one.rsrc", "--id", "128", "-o", "null"}, .status = 0, .out = "",
			.err = "",
			.after = [](const TempFolder& f, const Result&) { ExpectDevice(f, "null", 1, 3); }},
		{.name = "ExtractToAFullDeviceSaysDiskFull",
			.setup = [](const TempFolder& f) { AddOneAndDevice(f, "full", 1, 7); },
			.args = {"extract", "one.rsrc", "--id", "128", "-o", "full"}, .status = 1, .out = "",
			.err = "tamsel-res: full: disk full\n",
			.after = [](const TempFolder& f, const Result&) { ExpectDevice(f, "full", 1, 7); }},
		{.name = "ExtractToAFifoWritesIntoIt",
			.setup = [](const TempFolder& f) {
				AddOne(f);
				MakeFifoWithReader(f, "pipe");
			},
			.args = {"extract", "one.rsrc", "--id", "128", "-o", "pipe"}, .status = 0, .out = "",
			.err = "",
			.after = [](const TempFolder& f, const Result&) { ExpectPng(FifoGot(f, "pipe"), 32, 32); }},
		{.name = "ExtractThroughALinkReplacesWhatItLeadsTo", .setup = AddOneAndLink,
			.args = {"extract", "one.rsrc", "--id", "128", "-o", "link.png"}, .status = 0,
			.out = "", .err = "",
			.after = [](const TempFolder& f, const Result&) { ExpectLinkedPng(f); }},
		{.name = "ExtractThroughALinkToNothingMakesWhatItLeadsTo",
			.setup = [](const TempFolder& f) {
				AddOne(f);
				// The target does not exist yet. The command has to follow the link and create
				// made.png, not put the picture where the link is.
				ASSERT_EQ(symlink("made.png", (f / "link.png").c_str()), 0);
			},
			.args = {"extract", "one.rsrc", "--id", "128", "-o", "link.png"}, .status = 0,
			.out = "", .err = "",
			.after = [](const TempFolder& f, const Result&) {
				struct stat st;
				ASSERT_EQ(lstat((f / "link.png").c_str(), &st), 0);
				EXPECT_TRUE(S_ISLNK(st.st_mode)) << "link.png is no longer a link";
				ExpectPng(ReadWhole(f / "made.png"), 32, 32);
			}},
		// A link to standard output, as /dev/stdout is one.
		{.name = "ExtractToALinkToStandardOutputWritesThere",
			.setup = [](const TempFolder& f) {
				AddOne(f);
				// /proc/self is resolved by the process that opens the path, so the link leads to
				// the command's own standard output and not to that of the test.
				ASSERT_EQ(symlink("/proc/self/fd/1", (f / "stdout").c_str()), 0);
			},
			.args = {"extract", "one.rsrc", "--id", "128", "-o", "stdout"}, .status = 0,
			.out = std::nullopt, .err = "",
			.after = [](const TempFolder& f, const Result& result) {
				ExpectPng(result.out, 32, 32);
				struct stat st;
				ASSERT_EQ(lstat((f / "stdout").c_str(), &st), 0);
				EXPECT_TRUE(S_ISLNK(st.st_mode)) << "the link is no longer a link";
			}},
		{.name = "ThumbnailToACharacterDeviceWritesThroughIt",
			.setup = [](const TempFolder& f) {
				CopyBegadu(f);
				MakeDevice(f, "null", 1, 3);
			},
			.args = {"thumbnail", "b.rsrc", "null", "64"}, .status = 0, .out = "", .err = "",
			.after = [](const TempFolder& f, const Result&) { ExpectDevice(f, "null", 1, 3); }},
		{.name = "BuildToACharacterDeviceWritesThroughIt",
			.setup = [](const TempFolder& f) {
				WriteDefinition(f);
				MakeDevice(f, "null", 1, 3);
			},
			.args = {"build", "d.toml", "-o", "null"}, .status = 0, .out = "", .err = "",
			.after = [](const TempFolder& f, const Result&) { ExpectDevice(f, "null", 1, 3); }},
		{.name = "BuildThroughALinkKeepsTheLink",
			.setup = [](const TempFolder& f) {
				WriteDefinition(f);
				ASSERT_TRUE(WriteWhole(f / "real.rsrc", ""));
				// 0600 differs from the mode a new file usually gets, so a build that replaced the
				// target without carrying its mode over would be caught below.
				ASSERT_EQ(chmod((f / "real.rsrc").c_str(), 0600), 0);
				ASSERT_EQ(symlink("real.rsrc", (f / "link.rsrc").c_str()), 0);
			},
			.args = {"build", "d.toml", "-o", "link.rsrc"}, .status = 0, .out = "", .err = "",
			.after = [](const TempFolder& f, const Result&) {
				struct stat st;
				ASSERT_EQ(lstat((f / "link.rsrc").c_str(), &st), 0);
				EXPECT_TRUE(S_ISLNK(st.st_mode)) << "link.rsrc is no longer a link";
				ASSERT_EQ(stat((f / "real.rsrc").c_str(), &st), 0);
				EXPECT_EQ(st.st_mode & 07777, 0600u);
				std::vector<Stored> stored = ReadResources(f / "real.rsrc");
				ASSERT_EQ(stored.size(), 1u);
				EXPECT_EQ(stored[0].id, 2);
			}},
		{.name = "BuildDependenciesToACharacterDeviceWriteThroughIt",
			.setup = [](const TempFolder& f) {
				WriteDefinition(f);
				MakeDevice(f, "null", 1, 3);
			},
			.args = {"build", "d.toml", "-o", "d.rsrc", "--deps", "null"}, .status = 0, .out = "",
			.err = "",
			.after = [](const TempFolder& f, const Result&) {
				ExpectDevice(f, "null", 1, 3);
				// Sending the dependencies to a device must not affect the other output, which is
				// still an ordinary resource file.
				EXPECT_EQ(ReadResources(f / "d.rsrc").size(), 1u);
			}},
		// libpng's own "libpng error: Write Error" is not printed beside the
		// reason.
		{.name = "AWriteThatFailsInsideThePngSaysSoInOneLine", .setup = AddNoise,
			.args = {"extract", "noise.rsrc", "--id", "1", "-o", "noise.png"}, .status = 1,
			.out = "", .err = "tamsel-res: noise.png: disk full\n",
			.after = [](const TempFolder& f, const Result&) { ExpectNoFile(f, "noise.png"); },
			.fileSizeLimit = 8192},
		// Standard output that cannot be written fails every command.
		{.name = "ListToAFullStandardOutputFails", .setup = AddOne, .args = {"list", "one.rsrc"},
			.status = 1, .out = "", .err = kFullOutput, .output = Stdout::kFull},
		{.name = "ExtractToAFullStandardOutputFails", .setup = AddOne,
			.args = {"extract", "one.rsrc", "--id", "128"}, .status = 1, .out = "",
			.err = kFullOutput, .output = Stdout::kFull},
		{.name = "CheckToAFullStandardOutputFails", .setup = CopyBegadu, .args = {"check", "b.rsrc"},
			.status = 1, .out = "", .err = kFullOutput, .output = Stdout::kFull},
		{.name = "HelpToAFullStandardOutputFails", .setup = Nothing, .args = {"add", "--help"},
			.status = 1, .out = "", .err = kFullOutput, .output = Stdout::kFull},
		{.name = "TheOverviewToAFullStandardOutputFails", .setup = Nothing, .args = {"--help"},
			.status = 1, .out = "", .err = kFullOutput, .output = Stdout::kFull},
		{.name = "VersionToAFullStandardOutputFails", .setup = Nothing, .args = {"--version"},
			.status = 1, .out = "", .err = kFullOutput, .output = Stdout::kFull},
		// Binary data goes to a terminal only when -o - asks for it.
		{.name = "ExtractToATerminalIsRefused", .setup = AddOne,
			.args = {"extract", "one.rsrc", "--id", "128"}, .status = 1, .out = "",
			.err = "tamsel-res: standard output: is a terminal: binary data is written to one "
				"only with -o -\n",
			.after = [](const TempFolder& f, const Result&) {
				// The case itself has shown the refusal; this second run in the same folder adds
				// -o - and must write the picture to the terminal. It needs its own options
				// because the rows describe only one run.
				RunOptions options;
				options.folder = f.Path();
				options.output = Stdout::kTerminal;
				Result forced = Run({"extract", "one.rsrc", "--id", "128", "-o", "-"}, options);
				EXPECT_EQ(forced.status, 0) << forced.err;
				ExpectPng(forced.out, 32, 32);
			},
			.output = Stdout::kTerminal},
		// "-" is standard input, and a pipe is read as a file is.
		{.name = "ListReadsStandardInput", .setup = AddOne, .args = {"list", "-"}, .status = 0,
			.out = std::nullopt, .err = "",
			.after = [](const TempFolder&, const Result& result) {
				EXPECT_NE(result.out.find("\"basn6a08.png\""), std::string::npos) << result.out;
			},
			.input = "one.rsrc"},
		{.name = "ListReadsAPipeThroughDevStdin", .setup = AddOne, .args = {"list", "/dev/stdin"},
			.status = 0, .out = std::nullopt, .err = "",
			.after = [](const TempFolder&, const Result& result) {
				EXPECT_NE(result.out.find("\"basn6a08.png\""), std::string::npos) << result.out;
			},
			.input = "one.rsrc"},
		{.name = "ABadStandardInputIsNamedSo", .setup = Nothing, .args = {"list", "-"},
			.status = 1, .out = "", .err = "tamsel-res: standard input: not a resource file\n",
			.input = "@README.md"},
		{.name = "ExtractReadsStandardInput", .setup = AddOne,
			.args = {"extract", "-", "--id", "128", "-o", "out.png"}, .status = 0, .out = "",
			.err = "",
			.after = [](const TempFolder& f, const Result&) {
				ExpectPng(ReadWhole(f / "out.png"), 32, 32);
			},
			.input = "one.rsrc"},
		{.name = "CheckReadsStandardInput", .setup = CopyBegadu, .args = {"check", "-"},
			.status = 0, .out = std::nullopt, .err = "",
			.after = [](const TempFolder&, const Result& result) {
				EXPECT_NE(result.out.find("16 resources"), std::string::npos) << result.out;
			},
			.input = "b.rsrc"},
		{.name = "ThumbnailReadsStandardInput", .setup = CopyBegadu,
			.args = {"thumbnail", "-", "t.png", "128"}, .status = 0, .out = "", .err = "",
			.after = [](const TempFolder& f, const Result&) {
				ExpectPng(ReadWhole(f / "t.png"), 18, 16);
			},
			.input = "b.rsrc"},
		{.name = "AddReadsAnImageFromStandardInputNamedStdin", .setup = Nothing,
			.args = {"add", "new.rsrc", "-", "--id", "3"}, .status = 0, .out = "", .err = "",
			.after = [](const TempFolder& f, const Result&) {
				// There is no path to take a name from, so the resource is called stdin. Its data
				// must still equal that of the same picture added from a file.
				ExpectOne(f, "new.rsrc", 3, "stdin", "BBitmap");
				std::vector<Stored> stored = ReadResources(f / "new.rsrc");
				ASSERT_FALSE(stored.empty());
				EXPECT_EQ(stored[0].data, DataFor(f, kImage, false));
			},
			.input = "@images/png/basn6a08.png"},
		{.name = "AnImageFromStandardInputTakesTheNameGiven", .setup = Nothing,
			.args = {"add", "new.rsrc", "-", "--name", "icon"}, .status = 0, .out = "", .err = "",
			.after = [](const TempFolder& f, const Result&) {
				ExpectOne(f, "new.rsrc", 0, "icon", "BBitmap");
			},
			.input = "@images/png/basn6a08.png"},
		{.name = "DumpReadsStandardInputAsStdin", .setup = CopyBegadu,
			.args = {"dump", "-", "-o", "out"}, .status = 0, .out = "", .err = "",
			.after = [](const TempFolder& f, const Result&) {
				// The definition takes its name from the input, which is stdin here as well.
				// Building it again must give the original file byte for byte, so the dump may
				// lose neither the order nor any detail of the file.
				Result built = Run({"build", "out/stdin.toml", "-o", "back.rsrc"}, {f.Path()});
				ASSERT_EQ(built.status, 0) << built.err;
				EXPECT_EQ(ReadWhole(f / "back.rsrc"), ReadWhole(f / "b.rsrc"));
			},
			.input = "b.rsrc"},
		{.name = "AChangeToStandardInputIsRefused", .setup = Nothing,
			.args = {"add", "-", "@" + std::string(kImage)}, .status = 1, .out = "",
			.err = "tamsel-res: standard input: not open for writing\n",
			.after = [](const TempFolder& f, const Result&) { ExpectNoFile(f, "-"); }},
		// Each file that cannot be listed is said so; the others are listed.
		{.name = "ListOfSeveralFilesListsEveryReadableOne",
			.setup = [](const TempFolder& f) {
				AddOne(f);
				std::filesystem::copy_file(f / "one.rsrc", f / "two.rsrc");
				// This gives two files that fail for different reasons, with a good one between
				// them. The messages are expected in the order of the arguments, and the status is
				// 1 although two files were listed.
				ASSERT_TRUE(WriteWhole(f / "text.rsrc", "hello\n"));
			},
			.args = {"list", "one.rsrc", "gone.rsrc", "two.rsrc", "text.rsrc"}, .status = 1,
			.out = std::nullopt,
			.err = "tamsel-res: gone.rsrc: no such file\n"
				"tamsel-res: text.rsrc: not a resource file\n",
			.after = [](const TempFolder&, const Result& result) {
				ExpectListed(result, {"one.rsrc", "two.rsrc"});
				// A file that could not be read must not get a heading in the output; its name
				// belongs on standard error only.
				EXPECT_EQ(result.out.find("gone.rsrc"), std::string::npos) << result.out;
			}},
		{.name = "ListJsonOfSeveralFilesHoldsEveryReadableOne",
			.setup = [](const TempFolder& f) {
				AddOne(f);
				std::filesystem::copy_file(f / "one.rsrc", f / "two.rsrc");
			},
			.args = {"list", "--json", "gone.rsrc", "one.rsrc", "two.rsrc"}, .status = 1,
			.out = std::nullopt, .err = "tamsel-res: gone.rsrc: no such file\n",
			.after = [](const TempFolder&, const Result& result) {
				for (const char* file : {"one", "two"}) {
					// The pattern allows a blank after the colon, so it does not depend on how the
					// JSON is spaced when there are several files.
					EXPECT_TRUE(std::regex_search(result.out,
						std::regex(std::string("\"file\": ?\"") + file + "\\.rsrc\"")))
						<< result.out;
				}
			}},
		// An empty file holds nothing add could lose.
		{.name = "AddToAnEmptyFileMakesItAResourceFile",
			.setup = [](const TempFolder& f) { ASSERT_TRUE(WriteWhole(f / "x.rsrc", "")); },
			.args = {"add", "x.rsrc", "@" + std::string(kImage), "--id", "128"}, .status = 0,
			.out = "", .err = "",
			.after = [](const TempFolder& f, const Result&) {
				ExpectOne(f, "x.rsrc", 128, "basn6a08.png", "BBitmap");
			}},
		{.name = "AFailedAddToAnEmptyFileLeavesItEmpty",
			.setup = [](const TempFolder& f) { ASSERT_TRUE(WriteWhole(f / "x.rsrc", "")); },
			.args = {"add", "x.rsrc", "@README.md"}, .status = 1, .out = "",
			.err = "tamsel-res: " + fixtures::Path("README.md") + ": " + kNoImage + "\n",
			.after = [](const TempFolder& f, const Result&) {
				// The image is refused, and the file must still have no bytes at all, not the
				// beginnings of a resource file.
				EXPECT_EQ(ReadWhole(f / "x.rsrc"), "");
			}},
		{"AShortVersionOptionIsTheVersion", Nothing, {"-V"}, 0, "tamsel-res 1.0.0\n", "", nullptr},
		{"HelpOfACommandIsItsHelp", Nothing, {"help", "add"}, 0, std::nullopt, "",
			[](const TempFolder&, const Result& result) {
				EXPECT_EQ(result.out, Run({"add", "--help"}).out);
				EXPECT_EQ(result.out.rfind(kAddUsage, 0), 0u) << result.out;
			}},
		{"HelpOfNoSuchCommandIsAUsageError", Nothing, {"help", "lsit"}, 2, "",
			"tamsel-res: no command named lsit\nusage: tamsel-res COMMAND ...\n", nullptr},
		{"AShortHelpOptionIsHelp", Nothing, {"extract", "-h"}, 0, std::nullopt, "",
			[](const TempFolder&, const Result& result) {
				EXPECT_EQ(result.out.rfind(kExtractUsage, 0), 0u) << result.out;
			}},
		{"AShortOptionTakesAValueJoinedToIt", AddOne,
			{"extract", "one.rsrc", "--id", "128", "-oout.png"}, 0, "", "",
			[](const TempFolder& f, const Result&) {
				Rgba png;
				ASSERT_TRUE(DecodePng(ReadWhole(f / "out.png"), &png));
				EXPECT_EQ(png.width, 32);
			}},
		{"ALongOptionTakesAValueAfterEquals", AddOne,
			{"extract", "one.rsrc", "--index=1", "--raw", "--type='RAWT'", "-o", "raw.bin"}, 0, "",
			"",
			[](const TempFolder& f, const Result&) {
				EXPECT_EQ(ReadWhole(f / "raw.bin"), ReadResources(f / "one.rsrc")[0].data);
			}},
		{"AnAbbreviatedLongOptionIsTaken", AddOne, {"list", "--js", "one.rsrc"}, 0, std::nullopt,
			"",
			[](const TempFolder& f, const Result& result) {
				EXPECT_EQ(result.out, Run({"list", "--json", "one.rsrc"}, {f.Path()}).out);
			}},
		{"AnAmbiguousAbbreviationIsAUsageError", AddOne,
			{"rename", "one.rsrc", "--id", "128", "--new", "x"}, 2, "",
			std::string("tamsel-res: option --new is ambiguous\n") + kRenameUsage, nullptr},
		{"AnOptionGivenTwiceIsAUsageError", AddOne,
			{"extract", "one.rsrc", "--id", "128", "-o", "a", "-ob"}, 2, "",
			std::string("tamsel-res: option -o given twice\n") + kExtractUsage,
			[](const TempFolder& f, const Result&) { ExpectNoFile(f, "a"); }},
		{"DoubleDashEndsTheOptionsBeforeAFileNamedLikeOne",
			[](const TempFolder& f) {
				AddOne(f);
				// The file now has the name of an option. The expected output is the plain
				// listing, so the --json after the double dash must have been taken as a file.
				std::filesystem::rename(f / "one.rsrc", f / "--json");
			},
			{"list", "--", "--json"}, 0,
			"1  'RAWT' B_RAW_TYPE  128  4243  \"basn6a08.png\"  bitmap 32x32 B_RGBA32\n", "", nullptr},
		{"ANegativeIndexIsAUsageError", AddOne, {"extract", "one.rsrc", "--index", "-1"}, 2, "",
			std::string("tamsel-res: index not valid: -1 (a position in the file, counting from 1)\n")
				+ kExtractUsage,
			nullptr},
		{"IndexZeroIsAUsageError", AddOne, {"extract", "one.rsrc", "--index", "0"}, 2, "",
			std::string("tamsel-res: index not valid: 0 (a position in the file, counting from 1)\n")
				+ kExtractUsage,
			nullptr},
		{"ATypeOfThreeCharactersIsAUsageError", AddOne,
			{"extract", "one.rsrc", "--id", "128", "--type", "RAW"}, 2, "",
			std::string("tamsel-res: type not valid: RAW (four characters, or 0x and eight hex "
				"digits)\n") + kExtractUsage,
			nullptr},
		{"AnIdNotValidForExtractIsAUsageError", AddOne, {"extract", "one.rsrc", "--id", "ICONS"},
			2, "",
			std::string("tamsel-res: ID not valid: ICONS (a decimal number, or one to four "
				"characters)\n") + kExtractUsage,
			nullptr},
		{"ANewIdNotValidIsAUsageError", AddOne,
			{"rename", "one.rsrc", "--id", "128", "--new-id", "12ab"}, 2, "",
			std::string("tamsel-res: ID not valid: 12ab (a decimal number, or one to four "
				"characters)\n") + kRenameUsage,
			[](const TempFolder& f, const Result&) {
				ExpectOne(f, "one.rsrc", 128, "basn6a08.png", "BBitmap");
			}},
		{"IdsThatWouldPassTheLargestAreAUsageError", Nothing,
			{"add", "new.rsrc", "@" + std::string(kImage), "@" + std::string(kOther), "--id",
				"2147483647"},
			2, "",
			std::string("tamsel-res: ID not valid: the IDs would pass 2147483647\n") + kAddUsage,
			[](const TempFolder& f, const Result&) { ExpectNoFile(f, "new.rsrc"); }},
		{"ATypeGivenInHexReachesAResourceWhoseTypeDoesNotPrint",
			[](const TempFolder& f) {
				// Both resources have ID 5, so the type decides. These four bytes are control
				// characters that cannot be typed as text, which is what the hex form is for.
				MakeResourceFile(f / "hex.rsrc", {{0x01020304, 5, "odd", "bytes"},
					{B_RAW_TYPE, 5, "raw", "other"}});
			},
			{"extract", "hex.rsrc", "--id", "5", "--type", "0x01020304"}, 0, "bytes", "", nullptr},
		{"RemoveByIndexReachesARepeatedResource",
			[](const TempFolder& f) {
				MakeResourceFile(f / "twice.rsrc", {{B_RAW_TYPE, 0, "same", "one"},
					{B_RAW_TYPE, 0, "same", "two"}});
			},
			{"remove", "twice.rsrc", "--index", "2"}, 0, "", "",
			[](const TempFolder& f, const Result&) {
				std::vector<Stored> stored = ReadResources(f / "twice.rsrc");
				ASSERT_EQ(stored.size(), 1u);
				// One resource left over would also be the result of removing the wrong one; its
				// data "one" shows that the first was kept.
				EXPECT_EQ(Run({"extract", "twice.rsrc", "--index", "1"}, {f.Path()}).out, "one");
			}},
		{"RenameByIndexReachesARepeatedResource",
			[](const TempFolder& f) {
				MakeResourceFile(f / "twice.rsrc", {{B_RAW_TYPE, 0, "same", "one"},
					{B_RAW_TYPE, 0, "same", "two"}});
			},
			{"rename", "twice.rsrc", "--index", "2", "--new-name", "second"}, 0, "", "",
			[](const TempFolder& f, const Result&) {
				std::vector<Stored> stored = ReadResources(f / "twice.rsrc");
				ASSERT_EQ(stored.size(), 2u);
				EXPECT_EQ(stored[0].name, "same");
				EXPECT_EQ(stored[1].name, "second");
				// The new name must go to the second resource and its data must stay with it; the
				// unchanged name of the first is checked above.
				EXPECT_EQ(Run({"extract", "twice.rsrc", "--index", "2"}, {f.Path()}).out, "two");
			}},
		// The window makes these when one image is added twice with ID 0.
		{"ListDescribesAnImageAddedTwiceWithOneId",
			[](const TempFolder& f) {
				BBitmap bitmap(BRect(0, 0, 1, 0), B_RGBA32);
				BMessage archive('ARCV');
				ASSERT_EQ(bitmap.Archive(&archive), B_OK);
				MakeResourceFile(f / "twice.rsrc", {{B_RAW_TYPE, 0, "b", Flattened(archive)},
					{B_RAW_TYPE, 0, "b", Flattened(archive)}});
			},
			{"list", "twice.rsrc"}, 0,
			"1  'RAWT' B_RAW_TYPE  0  152  \"b\"  bitmap 2x1 B_RGBA32\n"
			"2  'RAWT' B_RAW_TYPE  0  152  \"b\"  bitmap 2x1 B_RGBA32\n",
			"", nullptr},
		{"AnIdInUseIsShownAsItWasTyped",
			[](const TempFolder& f) {
				// The ID is given without quotes here and with them in the command, and both must
				// mean the same number for the second add to collide with the first.
				Result made = Run({"add", "c.rsrc", Fixture(kImage), "--id", "ICON"}, {f.Path()});
				ASSERT_EQ(made.status, 0) << made.err;
			},
			{"add", "c.rsrc", "@" + std::string(kOther), "--id", "'ICON'"}, 1, "",
			"tamsel-res: c.rsrc: resource 'RAWT' 'ICON' is there already (--replace replaces it)\n",
			nullptr},
		{"AnIdOfTwoCharactersInUseIsShownAsItWasTyped",
			[](const TempFolder& f) {
				Result made = Run({"add", "c.rsrc", Fixture(kImage), "--id", "AB"}, {f.Path()});
				ASSERT_EQ(made.status, 0) << made.err;
			},
			{"add", "c.rsrc", "@" + std::string(kOther), "--id", "AB"}, 1, "",
			"tamsel-res: c.rsrc: resource 'RAWT' 'AB' is there already (--replace replaces it)\n",
			nullptr},
		{"RenameOntoACharacterIdInUseShowsItAsTyped",
			[](const TempFolder& f) {
				Result made = Run({"add", "c.rsrc", Fixture(kImage), "--id", "ICON"}, {f.Path()});
				ASSERT_EQ(made.status, 0) << made.err;
				// The second image gets ID 1, so the rename has a source of its own and a target
				// that is taken.
				made = Run({"add", "c.rsrc", Fixture(kOther), "--id", "1"}, {f.Path()});
				ASSERT_EQ(made.status, 0) << made.err;
			},
			{"rename", "c.rsrc", "--id", "1", "--new-id", "ICON"}, 1, "",
			"tamsel-res: c.rsrc: resource 'RAWT' 'ICON' is there already\n", nullptr},
		// A name that is not UTF-8 is still a JSON string: each broken
		// sequence becomes one U+FFFD, as the Unicode standard counts them.
		{.name = "ListJsonGivesOneReplacementForEachBrokenSequence",
			.setup = [](const TempFolder& f) {
				// E2 82 begins a sequence of three bytes whose last is missing; the two together
				// must become one replacement character, EF BF BD, not two. The literal is split
				// because b is a hex digit and would otherwise be read as part of the escape.
				MakeResourceFile(f / "n.rsrc", {{B_RAW_TYPE, 5, "a\xe2\x82" "b", "data"}});
			},
			.args = {"list", "--json", "n.rsrc"}, .status = 0,
			.out = "[{\"file\":\"n.rsrc\",\"index\":1,\"type\":\"RAWT\",\"type_code\":1380013908,"
				"\"type_name\":\"B_RAW_TYPE\",\"id\":5,\"id_chars\":null,\"size\":4,"
				"\"name\":\"a\xef\xbf\xbd" "b\",\"holds\":\"data\",\"width\":null,\"height\":null,"
				"\"color_space\":null,\"what\":null,\"format\":null}]\n",
			.err = ""},
		// The shell's completion asks the file for the values it holds.
		{.name = "CompletionValuesComeFromTheFile", .setup = AddOne,
			.args = {"list", "--complete", "id", "one.rsrc"}, .status = 0, .out = "128\n",
			.err = ""},
		{.name = "ConvertToAFullStandardOutputSaysSoOnce", .setup = CopyBegadu,
			.args = {"convert", "b.rsrc", "-o", "-"}, .status = 1, .out = "", .err = kFullOutput,
			.output = Stdout::kFull},
		// A type whose characters do not print is offered as --type takes it.
		{.name = "CompletionOffersATypeThatDoesNotPrintInHex",
			.setup = [](const TempFolder& f) {
				MakeResourceFile(f / "t.rsrc", {{0x00000001, 5, "x", "data"}});
			},
			.args = {"list", "--complete", "type", "t.rsrc"}, .status = 0, .out = "0x00000001\n",
			.err = ""},
	};
}

// The parameter is a position in the table from Cases(), not the row itself.
class Commands : public testing::TestWithParam<size_t> {};

// Runs one row: its setup fills the folder, the other writer takes its file, the command runs, its
// status and both outputs are compared, the file is let go, and the row's after function looks at
// the folder. The order matters, as the steps below explain.
TEST_P(Commands, RunsAsTheCaseSays)
{
	// A copy, not a reference: the vector returned by Cases() is gone at the end of this line.
	const Case c = Cases()[GetParam()];
	SCOPED_TRACE(c.name);
	TempFolder folder;
	c.setup(folder);
	// An ASSERT that fails in a setup ends only the function it stands in. Without this line the
	// command would run in a half-prepared folder and report a second, misleading failure.
	ASSERT_FALSE(HasFatalFailure());
	std::vector<std::string> args;
	// Only an "@" at the very start counts; "@README.md" becomes the fixture's full path, and
	// everything else is passed on as it is.
	for (const std::string& arg : c.args)
		args.push_back(arg.rfind("@", 0) == 0 ? Fixture(arg.substr(1)) : arg);
	// Made only after the setup, which creates the file it is to hold. Being owned here, the other
	// process is ended even when an ASSERT leaves the test early.
	std::unique_ptr<Writer> writer;
	if (c.lockedFile != nullptr) {
		writer = std::make_unique<Writer>(folder / c.lockedFile);
		ASSERT_TRUE(writer->Holding()) << "the other writer could not open " << c.lockedFile;
	}
	RunOptions options;
	options.folder = folder.Path();
	options.fileSizeLimit = c.fileSizeLimit;
	options.output = c.output;
	// The bytes are read before the command starts, so what it does to the file afterwards does
	// not change its input. Without a name options.input is left untouched.
	if (c.input != nullptr) {
		std::string input = c.input;
		options.input = ReadWhole(input.rfind("@", 0) == 0 ? Fixture(input.substr(1)) : folder / input);
	}
	// Qualified because testing::Test has a member function named Run, which the plain name would
	// find first in the body of a test.
	Result result = cli::Run(args, options);
	// These checks do not stop the test, so one run shows a wrong status together with the outputs
	// that explain it.
	EXPECT_EQ(result.status, c.status) << result.err;
	if (c.out) {
		EXPECT_EQ(result.out, *c.out);
	}
	if (c.errIsPattern) {
		EXPECT_TRUE(std::regex_match(result.err, std::regex(c.err))) << result.err;
	} else {
		EXPECT_EQ(result.err, c.err);
	}
	// The other process must be gone before the after function opens the file to see what it
	// holds. When no file was locked the pointer is empty and this does nothing.
	writer.reset();
	if (c.after)
		c.after(folder, result);
}

// Names the test after its row instead of its number. GoogleTest wants these names to be unique
// and free of blanks and punctuation, so that holds for the name of every row.
std::string CaseName(const testing::TestParamInfo<size_t>& info)
{
	return Cases()[info.param].name;
}

// The range leaves out its upper end, so the positions run from 0 to the last row, and a row added
// to the table becomes a test without a change here.
INSTANTIATE_TEST_SUITE_P(TamselRes, Commands, testing::Range(size_t(0), Cases().size()), CaseName);

}  // namespace
