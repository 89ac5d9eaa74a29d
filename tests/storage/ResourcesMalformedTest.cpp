// Files that are not sound resource files give an error or a sound listing:
// never a crash, a hang or an allocation sized by a header field.
#include <fcntl.h>
#include <unistd.h>

#include <storage/File.h>
#include <storage/Resources.h>

#include "StorageTestSupport.h"

using namespace storage_test;

namespace {

// Feeds altered copies of one small resource file to BResources and checks that each is either
// refused or listed coherently. The fixture class loads the original bytes for a test; tests edit
// copies of them, Try writes a copy to a scratch path, and OpenAndRead opens it and reads what it
// lists. Between them the tests cut the file at every length, flip single bytes, apply a table of
// aimed edits and compare CheckFile with the reader. An edit inside the info table needs Reseal
// afterwards, or the stale checksum is what gets the file refused.
constexpr size_t kBase = 4;
// Offsets stored in the file count from kBase, the byte after the four-byte file magic.
constexpr size_t kCountAt = kBase + 4;
// The word here is the info table's offset and the next word is its size.
constexpr size_t kTablePointerAt = kBase + 0xBC;
// Index entries are 12 bytes each, with the data offset first and the data size 4 bytes in, so the
// second entry's offset is at kEntriesAt + 12.
constexpr size_t kEntriesAt = kBase + 0xC8;

std::vector<uint8> Stopwatch()
{
	return ReadBytes(Fixture("rsrc/stopwatch.rsrc"));
}

size_t TableStart(const std::vector<uint8>& file)
{
	return kBase + Word(file, kTablePointerAt);
}

size_t TableSize(const std::vector<uint8>& file)
{
	return Word(file, kTablePointerAt + 4);
}

// Recomputes the checksum that closes the info table after an edit inside it.
void Reseal(std::vector<uint8>& file)
{
	size_t start = TableStart(file);
	size_t size = TableSize(file);
	// In the unedited file the table is 151 bytes: the checksum word goes at byte 143 and covers
	// the 143 bytes before it.
	PutWord(file, start + size - 8, Checksum(file.data() + start, size - 8));
}

// Opens the file and, when it is taken, reads every resource it lists.
// Returns the status and the count listed.
std::pair<status_t, int> OpenAndRead(const std::string& path)
{
	BFile file(path.c_str(), B_READ_ONLY);
	BResources resources;
	status_t status = resources.SetTo(&file, false);
	if (status != B_OK) {
		// A refused file must leave the object empty, not holding part of a listing.
		EXPECT_EQ(0, resources.CountResources());
		return {status, 0};
	}
	int count = resources.CountResources();
	for (int i = 0; i < count; i++) {
		type_code type;
		int32 id;
		const char* name;
		size_t length;
		EXPECT_TRUE(resources.GetResourceInfo(i, &type, &id, &name, &length));
		EXPECT_NE(nullptr, name);
		size_t size = 0;
		// A resource that does not load is tolerated; one that loads may not be longer than 8116
		// bytes, the length of the unedited file.
		if (resources.LoadResource(type, id, &size) != nullptr) {
			EXPECT_LE(size, 8116u);
		}
	}
	return {status, count};
}

class MalformedFixture : public ::testing::Test {
protected:
	void SetUp() override
	{
		ASSERT_FIXTURE(Fixture("rsrc/stopwatch.rsrc"));
		fOriginal = Stopwatch();
		fPath = fFolder.Child("bad.rsrc");
	}

	std::pair<status_t, int> Try(const std::vector<uint8>& bytes)
	{
		WriteBytes(fPath, bytes);
		return OpenAndRead(fPath);
	}

	ScratchFolder fFolder{true};
	std::vector<uint8> fOriginal;
	std::string fPath;
};

}  // namespace

TEST_F(MalformedFixture, EveryTruncationIsRefused)
{
	ASSERT_EQ(8116u, fOriginal.size());
	WriteBytes(fPath, fOriginal);
	// Shrinking the file in place through a separate descriptor leaves a prefix of the original at
	// each step, with no need to write it again.
	int fd = open(fPath.c_str(), O_WRONLY | O_CLOEXEC);
	ASSERT_GE(fd, 0);
	// The exit test stands at the end of the body because length is unsigned: the decrement after
	// 0 would wrap instead of ending the loop.
	for (size_t length = fOriginal.size() - 1;; length--) {
		ASSERT_EQ(0, ftruncate(fd, off_t(length)));
		auto [status, count] = OpenAndRead(fPath);
		// The info table ends the file, so any cut reaches it.
		EXPECT_NE(B_OK, status) << "cut at " << length;
		if (length == 0)
			break;
	}
	close(fd);
}

TEST_F(MalformedFixture, EveryFlippedByteGivesAnErrorOrASoundListing)
{
	const size_t tableStart = TableStart(fOriginal);
	// The data run from byte 1968 up to the info table at byte 7965. A flip before the data may be
	// refused or accepted, so there only the limit of four resources is checked.
	const size_t dataStart = kBase + 0x7AC;
	for (uint8 mask : {uint8(0xFF), uint8(0x01), uint8(0x80)}) {
		for (size_t at = 0; at < fOriginal.size(); at++) {
			// Every byte once; the other masks where the structure lives.
			bool structure = at < kBase + 0x200 || at >= tableStart;
			// Mask 0xFF makes 8116 files and the other two make 516 + 151 each, 9450 in all.
			if (mask != 0xFF && !structure)
				continue;
			std::vector<uint8> bytes = fOriginal;
			bytes[at] ^= mask;
			auto [status, count] = Try(bytes);
			EXPECT_LE(count, 4);
			if (at >= dataStart && at < tableStart) {
				// Data are not checked: the file still lists everything.
				EXPECT_EQ(B_OK, status) << "flip in data at " << at;
				EXPECT_EQ(4, count);
			} else if (at >= tableStart) {
				EXPECT_NE(B_OK, status) << "flip in the info table at " << at;
			}
			// Stopping at the first bad byte keeps one fault from being reported thousands of
			// times.
			if (HasFailure())
				return;
		}
	}
}

namespace {

// apply is a plain function pointer, so the lambdas capture nothing and work out positions from
// the bytes they are given. Refused edits carry count 0, which is what OpenAndRead returns for
// them.
struct Edit {
	const char* what;
	void (*apply)(std::vector<uint8>&);
	bool opens;
	int count;   // when it opens
};

// A run in the info table starts with a four-byte type. The info after it has its index word at
// byte 4, counted from 1, its name size in two bytes at 8 and its name at 10; 8 separator bytes
// follow. The first run is 4 + 10 + 13 + 8 = 35 bytes, so the second run's index word is at 35 + 4
// + 4 = 43. The last resource's 5625 bytes sit right before the 151-byte table, so a size of 5625
// + 151 still ends with the file and one more does not.
const Edit kEdits[] = {
	{"count above the limit", [](std::vector<uint8>& f) { PutWord(f, kCountAt, 10001); }, false, 0},
	{"huge count", [](std::vector<uint8>& f) { PutWord(f, kCountAt, 0xFFFFFFFF); }, false, 0},
	{"count whose index section is not there",
		[](std::vector<uint8>& f) { PutWord(f, kCountAt, 10000); }, false, 0},
	{"count too small for the index size given",
		[](std::vector<uint8>& f) { PutWord(f, kCountAt, 200); }, false, 0},
	{"wrong file magic", [](std::vector<uint8>& f) { f[0] = 'X'; }, false, 0},
	{"wrong header magic", [](std::vector<uint8>& f) { PutWord(f, kBase, 0x444F1001); }, false, 0},
	{"index section elsewhere", [](std::vector<uint8>& f) { PutWord(f, kBase + 8, 0x48); }, false, 0},
	{"unknown section of another size",
		[](std::vector<uint8>& f) { PutWord(f, kBase + 0x54, 0x160); }, false, 0},
	{"data offset past the end",
		[](std::vector<uint8>& f) { PutWord(f, kEntriesAt + 12, 0xFFFFFFF0); }, false, 0},
	{"data size past the end", [](std::vector<uint8>& f) { PutWord(f, kEntriesAt + 4, 0x7FFFFFFF); }, false, 0},
	{"data running one byte past the end",
		[](std::vector<uint8>& f) { PutWord(f, kEntriesAt + 36 + 4, 5625 + 151 + 1); }, false, 0},
	{"data pointing at the header still reads",
		[](std::vector<uint8>& f) { PutWord(f, kEntriesAt + 12, 0); }, true, 4},
	{"table offset past the end", [](std::vector<uint8>& f) { PutWord(f, kTablePointerAt, 0xFFFFFFF0); }, false, 0},
	{"table size past the end", [](std::vector<uint8>& f) { PutWord(f, kTablePointerAt + 4, 0xFFFFFFFF); }, false, 0},
	{"table offset and size wrapping around",
		[](std::vector<uint8>& f) {
			// In 32 bits 0xFFFFFF00 + 0x200 is 0x100, which lies inside the file, so a bounds
			// check on the wrapped sum would accept it.
			PutWord(f, kTablePointerAt, 0xFFFFFF00);
			PutWord(f, kTablePointerAt + 4, 0x200);
		},
		false, 0},
	{"table without its closing checksum",
		[](std::vector<uint8>& f) {
			// The table now ends at a separator with no checksum to compare, and that is accepted.
			PutWord(f, kTablePointerAt + 4, uint32(TableSize(f) - 8));
		},
		true, 4},
	{"wrong checksum", [](std::vector<uint8>& f) { f[TableStart(f) + TableSize(f) - 8] ^= 1; }, false, 0},
	{"bytes left after the last separator",
		[](std::vector<uint8>& f) {
			// Drop the close and keep four stray bytes of it.
			PutWord(f, kTablePointerAt + 4, uint32(TableSize(f) - 4));
		},
		false, 0},
	{"two infos for one index",
		[](std::vector<uint8>& f) {
			// The second run's info ('APPF') claims index 1 as well.
			PutWord(f, TableStart(f) + 4 + 10 + 13 + 8 + 4 + 4, 1);
			// Without a new checksum the file would be refused for that alone and the repeated
			// index would go untested.
			Reseal(f);
		},
		false, 0},
	{"an info naming index 0 is skipped and its resource dropped",
		[](std::vector<uint8>& f) {
			PutWord(f, TableStart(f) + 4 + 10 + 13 + 8 + 4 + 4, 0);
			Reseal(f);
		},
		true, 3},
	{"an info naming an index past the count is skipped",
		[](std::vector<uint8>& f) {
			// The file has four resources, so 5 is the first index past the count.
			PutWord(f, TableStart(f) + 4 + 4, 5);
			Reseal(f);
		},
		true, 3},
	{"a name without its terminator is cut at its size",
		[](std::vector<uint8>& f) {
			f[TableStart(f) + 4 + 10 + 12] = 'X';
			Reseal(f);
		},
		true, 4},
	{"an index entry equal to the filler ends the index",
		[](std::vector<uint8>& f) {
			// The third of four entries becomes filler, which hides the fourth as well: two are
			// listed although the header still counts four.
			PutWord(f, kEntriesAt + 24, 0);
			PutWord(f, kEntriesAt + 28, 0xFFFFFFFF);
			PutWord(f, kEntriesAt + 32, 0x3E9);
		},
		true, 2},
	{"a name size running past the table",
		[](std::vector<uint8>& f) {
			f[TableStart(f) + 4 + 8] = 0xFF;
			// The two bytes now give a name size of 65535, far beyond the 151-byte table.
			f[TableStart(f) + 4 + 9] = 0xFF;
			Reseal(f);
		},
		false, 0},
};

}  // namespace

TEST_F(MalformedFixture, EditedHeadersAndTables)
{
	for (const Edit& edit : kEdits) {
		SCOPED_TRACE(edit.what);
		std::vector<uint8> bytes = fOriginal;
		edit.apply(bytes);
		auto [status, count] = Try(bytes);
		EXPECT_EQ(edit.opens, status == B_OK);
		EXPECT_EQ(edit.count, count);
	}
}

TEST_F(MalformedFixture, NameCutAtItsSizeReadsSoundly)
{
	std::vector<uint8> bytes = fOriginal;
	bytes[TableStart(bytes) + 4 + 10 + 12] = 'X';
	Reseal(bytes);
	WriteBytes(fPath, bytes);
	BFile file(fPath.c_str(), B_READ_ONLY);
	BResources resources(&file);
	const char* name = nullptr;
	// The stored name size is 13 and the X sits where the terminator was, so all 13 characters
	// come back and the reader has to end the string itself.
	ASSERT_TRUE(resources.GetResourceInfo(0, nullptr, nullptr, &name, nullptr));
	EXPECT_STREQ("BEOS:APP_SIGX", name);
}

// A plain TEST, so it runs even when the stopwatch file is absent. The inputs go from one shorter
// than the file magic to ones long enough to hold a whole header and index.
TEST(ResourcesMalformed, ArbitraryFilesAreNotResourceFiles)
{
	ScratchFolder folder;
	std::string path = folder.Child("text.rsrc");
	const std::vector<std::vector<uint8>> cases = {
		{'R'},
		{'R', 'S', 0, 0},
		std::vector<uint8>(3000, 0),
		std::vector<uint8>(3000, 0xFF),
	};
	for (const auto& bytes : cases) {
		WriteBytes(path, bytes);
		EXPECT_NE(B_OK, OpenAndRead(path).first) << bytes.size() << " bytes";
	}
}

// The strict check never passes what the reader refuses, and when it passes
// a file the reader lists exactly its count; a fault it names lies in the file.
TEST_F(MalformedFixture, TheStrictCheckAgreesWithTheReader)
{
	int passed = 0;
	for (size_t at = 0; at < fOriginal.size(); at++) {
		std::vector<uint8> bytes = fOriginal;
		bytes[at] ^= 0xFF;
		auto [status, count] = Try(bytes);
		BFile file(fPath.c_str(), B_READ_ONLY);
		int32 checked = -1;
		std::string fault;
		off_t offset = -1;
		// A file that fails the check may still open in the reader, so status is not examined in
		// that case. The preset of -1 makes an offset that was never set fail the range test; an
		// offset equal to the file's length is allowed.
		status_t check = BResources::CheckFile(&file, &checked, &fault, &offset);
		if (check == B_OK) {
			passed++;
			EXPECT_EQ(B_OK, status) << "passed a file the reader refuses, flip at " << at;
			EXPECT_EQ(count, checked) << "flip at " << at;
		} else {
			EXPECT_FALSE(fault.empty()) << "flip at " << at;
			EXPECT_GE(offset, 0);
			EXPECT_LE(offset, off_t(bytes.size()));
		}
		if (HasFailure())
			return;
	}
	// A check that failed every file would satisfy the loop above, so at least one pass is
	// required.
	EXPECT_GT(passed, 0) << "flips in the data should pass";
}

// Both levels of the check on every flipped byte: a file the reader refuses
// has a fault at either level; a file the readable check passes, the reader
// lists with the same count; the strict check passes nothing the readable
// one faults; every finding lies in the file, in file order.
TEST_F(MalformedFixture, BothCheckLevelsAgreeWithTheReader)
{
	int readable = 0;
	for (size_t at = 0; at < fOriginal.size(); at++) {
		std::vector<uint8> bytes = fOriginal;
		bytes[at] ^= 0xFF;
		auto [status, count] = Try(bytes);
		BFile file(fPath.c_str(), B_READ_ONLY);
		std::vector<BResources::CheckFinding> faults[2];
		std::vector<BResources::CheckFinding> warnings;
		int32 checked[2] = {-1, -1};
		status_t check[2];
		check[0] = BResources::CheckFile(&file, BResources::B_CHECK_READABLE, &checked[0],
			&faults[0], &warnings);
		check[1] = BResources::CheckFile(&file, BResources::B_CHECK_STRICT, &checked[1], &faults[1],
			nullptr);
		if (check[0] == B_OK) {
			readable++;
			EXPECT_EQ(B_OK, status) << "passed a file the reader refuses, flip at " << at;
			EXPECT_EQ(count, checked[0]) << "flip at " << at;
		} else {
			EXPECT_EQ(B_BAD_DATA, check[0]) << "flip at " << at;
			EXPECT_FALSE(faults[0].empty()) << "flip at " << at;
			EXPECT_EQ(B_BAD_DATA, check[1]) << "strict passed a readable fault, flip at " << at;
		}
		for (const auto& list : {faults[0], faults[1], warnings}) {
			for (size_t i = 0; i < list.size(); i++) {
				EXPECT_FALSE(list[i].reason.empty()) << "flip at " << at;
				EXPECT_GE(list[i].offset, 0) << "flip at " << at;
				EXPECT_LE(list[i].offset, off_t(bytes.size())) << "flip at " << at;
				if (i > 0) {
					EXPECT_LE(list[i - 1].offset, list[i].offset) << "flip at " << at;
				}
			}
		}
		if (HasFailure())
			return;
	}
	EXPECT_GT(readable, 0) << "flips in the data should pass";
}
