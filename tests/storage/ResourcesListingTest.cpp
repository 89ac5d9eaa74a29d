// What the reader lists: every file the platform made, as the fixtures'
// README gives it (position, type, ID, name, length, first four data bytes),
// and the index rules behind it: the index runs to its end marker, entries
// past the count are live when an info names them, emptied entries that no
// info names are passed over, and a type may have a run with no infos.
#include "StorageTestSupport.h"

using namespace storage_test;

namespace {

// One expected line of a listing. Positions count from 0 in the order the file's index gives,
// which is sorted by neither type nor ID: beaim-pix ends with ID 100 after 942 and 962.
struct Row {
	int32 position;
	type_code type;
	int32 id;
	const char* name;
	size_t length;
	// Kept as a number that doesn't depend on the host's byte order: data bytes 01 00 00 00 are
	// written 0x01000000, not 1.
	uint32 firstFour;   // the first four data bytes, the first most significant
};

// A fixture and its full listing. The rows must cover every resource in it, since the count is
// compared exactly, and each resource listed must hold at least four bytes.
struct PlatformFile {
	const char* path;
	std::vector<Row> rows;
};

// A resource without a name is given as "", as at position 19 of beaim-pix, because the listing
// must return an empty string there and not null.
const PlatformFile kPlatformFiles[] = {
	{"rsrc/stopwatch.rsrc",
		{
			{0, 'MIMS', 1, "BEOS:APP_SIG", 28, 0x6170706c},
			{1, 'APPF', 1, "BEOS:APP_FLAGS", 4, 0x00000000},
			{2, 'APPV', 1, "BEOS:APP_VERSION", 340, 0x01000000},
			{3, 'VICN', 101, "BEOS:ICON", 5625, 0x6e636966},
		}},
	{"rsrc/begadu.rsrc",
		{
			{0, 'APPF', 1, "BEOS:APP_FLAGS", 4, 0x00000000},
			{1, 'APPV', 1, "BEOS:APP_VERSION", 680, 0x04000000},
			{2, 'BBMP', 0, "online", 1299, 0x31424f46},
			{3, 'BBMP', 1, "online_d", 1299, 0x31424f46},
			{4, 'BBMP', 2, "busy", 1299, 0x31424f46},
			{5, 'BBMP', 3, "busy_d", 1299, 0x31424f46},
			{6, 'BBMP', 4, "invisible", 1299, 0x31424f46},
			{7, 'BBMP', 5, "invisible_d", 1299, 0x31424f46},
			{8, 'BBMP', 6, "offline", 1299, 0x31424f46},
			{9, 'BBMP', 7, "offline_d", 1299, 0x31424f46},
			{10, 'BBMP', 8, "logo", 30603, 0x31424f46},
			{11, 'BBMP', 9, "profil", 9363, 0x31424f46},
			{12, 'ICON', 101, "BEOS:L:STD_ICON", 1024, 0xffffffff},
			{13, 'MICN', 101, "BEOS:M:STD_ICON", 256, 0xffffffff},
			{14, 'MIMS', 1, "BEOS:APP_SIG", 25, 0x6170706c},
			{15, 'MSGG', 1, "BEOS:FILE_TYPES", 18, 0x31424f46},
		}},
	{"rsrc/becasso.rsrc",
		{
			{0, 'APPF', 1, "BEOS:APP_FLAGS", 4, 0x00000000},
			{1, 'APPV', 1, "BEOS:APP_VERSION", 340, 0x01000000},
			{2, 'VICN', 101, "BEOS:ICON", 863, 0x6e636966},
			{3, 'ICON', 0, "BEOS:L:image/x-becasso", 1024, 0xffffffff},
			{4, 'ICON', 1, "BEOS:L:application/x-sum-becasso.palette", 1024, 0xffffffff},
			{5, 'ICON', 2, "BEOS:L:TOTD", 1024, 0xffffffff},
			{6, 'ICON', 101, "BEOS:L:STD_ICON", 1024, 0xffffffff},
			{7, 'MICN', 0, "BEOS:M:image/x-becasso", 256, 0xffffffff},
			{8, 'MICN', 1, "BEOS:M:application/x-sum-becasso.palette", 256, 0xffffffff},
			{9, 'MICN', 101, "BEOS:M:STD_ICON", 256, 0xffff0000},
			{10, 'MIMS', 1, "BEOS:APP_SIG", 26, 0x6170706c},
			{11, 'MIMS', 2, "BEOS:TYPE", 34, 0x6170706c},
			{12, 'MSGG', 1, "BEOS:FILE_TYPES", 166, 0x484d4631},
			{13, 'blog', 128, "Becasso", 65424, 0xe1e3e0e1},
			{14, 'rgbx', 131, "Colors", 9603, 0x16f002ff},
			{15, 'sfx1', 130, "Tear", 5401, 0x07090e05},
			{16, 'slog', 129, "Sum", 16128, 0xa0a0a0a0},
		}},
	{"rsrc-legacy/videoshooter.rsrc",
		{
			{0, 'MIMS', 1, "BEOS:APP_SIG", 36, 0x6170706c},
			{1, 'MSGG', 1, "BEOS:FILE_TYPES", 127, 0x31424f46},
			{2, 'ICON', 0, "BEOS:L:application/x-vnd.ralf.videoshooter-movie", 1024, 0xffffffff},
			{3, 'MICN', 0, "BEOS:M:application/x-vnd.ralf.videoshooter-movie", 256, 0xffffff00},
			{4, 'ICON', 1, "BEOS:L:application/x-vnd.ralf.videoshooter-pref", 1024, 0xffffffff},
			{5, 'MICN', 1, "BEOS:M:application/x-vnd.ralf.videoshooter-pref", 256, 0xffffff00},
			{6, 'APPV', 1, "BEOS:APP_VERSION", 680, 0x00000000},
			{7, 'ICON', 101, "BEOS:L:STD_ICON", 1024, 0xfff9f9f9},
			{8, 'MICN', 101, "BEOS:M:STD_ICON", 256, 0xf9f9f8f8},
			{9, 'APPF', 1, "BEOS:APP_FLAGS", 4, 0x00000000},
		}},
	{"rsrc-legacy/land-ppc.rsrc",
		{
			{0, 'ICON', 101, "BEOS:L:STD_ICON", 1024, 0x00000000},
			{1, 'MICN', 101, "BEOS:M:STD_ICON", 256, 0x00000000},
		}},
	{"rsrc-legacy/filetypes-ppc.rsrc",
		{
			{0, 'ICON', 101, "BEOS:L:STD_ICON", 1024, 0x3f3f3f3f},
			{1, 'MICN', 101, "BEOS:M:STD_ICON", 256, 0x3f3f3f3f},
			{2, 'MSGG', 1, "BEOS:FILE_TYPES", 143, 0x464f4231},
			{3, 'MIMS', 1, "BEOS:APP_SIG", 45, 0x6170706c},
			{4, 'APPV', 1, "BEOS:APP_VERSION", 680, 0x00000000},
			{5, 'APPF', 1, "BEOS:APP_FLAGS", 4, 0x00000000},
		}},
	{"rsrc-legacy/bepdf-test-ppc.rsrc",
		{
			{0, 'APPF', 1, "BEOS:APP_FLAGS", 4, 0x00000000},
			{1, 'APPV', 1, "BEOS:APP_VERSION", 680, 0x00000000},
			{2, 'BBMP', 1, "PREV_OFF", 947, 0x31424f46},
			{3, 'ICON', 101, "BEOS:L:STD_ICON", 1024, 0xffffff00},
			{4, 'MICN', 101, "BEOS:M:STD_ICON", 256, 0xff000000},
			{5, 'MIMS', 1, "BEOS:APP_SIG", 23, 0x6170706c},
			{6, 'bits', 1, "FIRST_OFF", 1632, 0x62697473},
			{7, 'bits', 2, "FIRST_ON", 1632, 0x62697473},
			{8, 'bits', 7, "LAST_OFF", 1632, 0x62697473},
			{9, 'bits', 8, "LAST_ON", 1632, 0x62697473},
			{10, 'bits', 9, "LAST_DISABLED_OFF", 1632, 0x62697473},
			{11, 'bits', 10, "LAST_DISABLED_ON", 1632, 0x62697473},
			{12, 'bits', 11, "B1_OFF", 1632, 0x62697473},
			{13, 'bits', 12, "B1_ON", 1632, 0x62697473},
			{14, 'bits', 13, "B2_OFF", 1632, 0x62697473},
			{15, 'bits', 14, "B2_ON", 1632, 0x62697473},
		}},
	{"rsrc-legacy/trackeraddon-joy.rsrc",
		{
			{0, 'MIMS', 1, "BEOS:APP_SIG", 34, 0x6170706c},
			{1, 'APPF', 1, "BEOS:APP_FLAGS", 4, 0x00000000},
			{2, 'APPV', 1, "BEOS:APP_VERSION", 680, 0x00000000},
			{3, 'MSGG', 1, "BEOS:FILE_TYPES", 127, 0x484d4631},
		}},
	{"rsrc-legacy/beaim-pix.rsrc",
		{
			{0, 'RAWT', 42, "Bitmap Resource", 50307, 0x31424f46},
			{1, 'RAWT', 101, "Bitmap Resource", 2503, 0x31424f46},
			{2, 'RAWT', 102, "Bitmap Resource", 2503, 0x31424f46},
			{3, 'RAWT', 103, "Bitmap Resource", 2503, 0x31424f46},
			{4, 'RAWT', 104, "Bitmap Resource", 2503, 0x31424f46},
			{5, 'RAWT', 105, "Bitmap Resource", 2503, 0x31424f46},
			{6, 'RAWT', 3827, "Bitmap Resource", 723, 0x31424f46},
			{7, 'RAWT', 106, "Bitmap Resource", 2523, 0x31424f46},
			{8, 'RAWT', 107, "Bitmap Resource", 2523, 0x31424f46},
			{9, 'RAWT', 8294, "Bitmap Resource", 12299, 0x31424f46},
			{10, 'RAWT', 3828, "Bitmap Resource", 723, 0x31424f46},
			{11, 'RAWT', 3829, "Bitmap Resource", 723, 0x31424f46},
			{12, 'RAWT', 8150, "Bitmap Resource", 631, 0x31424f46},
			{13, 'RAWT', 8151, "Bitmap Resource", 631, 0x31424f46},
			{14, 'RAWT', 8152, "Bitmap Resource", 631, 0x31424f46},
			{15, 'RAWT', 8153, "Bitmap Resource", 631, 0x31424f46},
			{16, 'RAWT', 3830, "Bitmap Resource", 723, 0x31424f46},
			{17, 'RAWT', 3831, "Bitmap Resource", 723, 0x31424f46},
			{18, 'RAWT', 942, "Bitmap Resource", 19947, 0x31424f46},
			{19, 'RAWT', 962, "", 1171, 0x31424f46},
			{20, 'RAWT', 100, "Bitmap Resource", 2503, 0x31424f46},
		}},
};

// Found by GoogleTest through argument-dependent lookup, so a failing case prints its path instead
// of the raw bytes of the struct.
void PrintTo(const PlatformFile& file, std::ostream* out)
{
	*out << file.path;
}

// Both tests below run once for each entry of kPlatformFiles, so a new fixture gets the reading
// and the writing check by being added to that table.
class ResourcesPlatformListing : public ::testing::TestWithParam<PlatformFile> {};

// The rows come first in the listing; extra more after them.
void ExpectListing(BResources& resources, const std::vector<Row>& rows, int32 extra = 0)
{
	// With extra at 0 a resource the rows do not know is a failure too. An ASSERT that fails here
	// leaves only this helper; the calling test goes on, so it must check for itself whatever it
	// loads next.
	ASSERT_EQ(int32(rows.size()) + extra, resources.CountResources());
	for (const Row& row : rows) {
		SCOPED_TRACE(row.position);
		type_code type = 0;
		int32 id = 0;
		const char* name = nullptr;
		size_t length = 0;
		ASSERT_TRUE(resources.GetResourceInfo(row.position, &type, &id, &name, &length));
		EXPECT_EQ(row.type, type);
		EXPECT_EQ(row.id, id);
		EXPECT_STREQ(row.name, name);
		EXPECT_EQ(row.length, length);
		size_t size = 0;
		const uint8* data
			= static_cast<const uint8*>(resources.LoadResourceAt(row.position, &size));
		ASSERT_NE(nullptr, data);
		ASSERT_EQ(row.length, size);
		// The comparison below reads data[0] to data[3], so a shorter resource has to stop here.
		ASSERT_GE(size, 4u);
		// Folds the bytes by hand with the first on top, so 6e 63 69 66 gives 0x6e636966 on a host
		// of either byte order.
		EXPECT_EQ(row.firstFour,
			uint32(data[0]) << 24 | uint32(data[1]) << 16 | uint32(data[2]) << 8 | data[3]);
	}
}

}  // namespace

TEST_P(ResourcesPlatformListing, ListsAsTheReadmeGives)
{
	std::string path = Fixture(GetParam().path);
	ASSERT_TRUE(Exists(path)) << "fixture missing: " << path;
	BFile file(path.c_str(), B_READ_ONLY);
	BResources resources;
	ASSERT_EQ(B_OK, resources.SetTo(&file, false));
	ExpectListing(resources, GetParam().rows);
}

// An x86 file among them opens for writing (its index holds nothing the
// listing leaves out), and its first change keeps every resource.
TEST_P(ResourcesPlatformListing, AWriterKeepsEveryResource)
{
	std::string fixture = Fixture(GetParam().path);
	ASSERT_TRUE(Exists(fixture)) << "fixture missing: " << fixture;
	std::vector<uint8> bytes = ReadBytes(fixture);
	// The size is tested first so that memcmp stays within the bytes read. A file with this header
	// ends the test here as passed, not as skipped.
	if (bytes.size() >= 8 && memcmp(bytes.data(), "Joy!resf", 8) == 0)
		return;   // read only: ResourcesLegacy covers the writer's refusal
	ScratchFolder folder(true);
	std::string path = folder.Child("copy.rsrc");
	WriteBytes(path, bytes);
	{
		// The block ends the writer before the file is opened again below. Its locals go in
		// reverse order, so the BResources is gone before the BFile it was given a pointer to.
		BFile file(path.c_str(), B_READ_WRITE);
		BResources resources;
		ASSERT_EQ(B_OK, resources.SetTo(&file, false));
		// Anything left out would be lost when the file is written again, and a writer is refused
		// such a file, as the ends_before_the_count case shows.
		EXPECT_EQ(0, resources.CountLeftOut());
		// No row in the table uses the type 'NEW ', so this adds a resource and cannot replace one
		// of the fixture's.
		ASSERT_EQ(B_OK, resources.AddResource('NEW ', 1, "new", 3, "added"));
	}
	BFile file(path.c_str(), B_READ_ONLY);
	BResources resources(&file, false);
	ASSERT_EQ(B_OK, resources.InitCheck());
	const std::vector<Row>& rows = GetParam().rows;
	ExpectListing(resources, rows, 1);
	size_t size = 0;
	// The added resource comes after the old ones: stopwatch has rows 0 to 3, so its count becomes
	// 5 and the new one is at position 4.
	const void* added = resources.LoadResourceAt(int32(rows.size()), &size);
	ASSERT_NE(nullptr, added);
	EXPECT_EQ(0, memcmp(added, "new", 3));
}

INSTANTIATE_TEST_SUITE_P(Fixtures, ResourcesPlatformListing, ::testing::ValuesIn(kPlatformFiles),
	[](const ::testing::TestParamInfo<PlatformFile>& info) {
		std::string name = info.param.path;
		// A GoogleTest name may hold only letters, digits and underscores:
		// "rsrc-legacy/land-ppc.rsrc" becomes "land-ppc.rsrc", then "land-ppc", then "land_ppc".
		// The folder is dropped, so two fixtures with the same file name in different folders
		// would clash.
		name = name.substr(name.find('/') + 1);
		name = name.substr(0, name.find('.'));
		for (char& c : name) {
			// The cast is needed because isalnum is undefined for a negative char.
			if (!isalnum(static_cast<unsigned char>(c)))
				c = '_';
		}
		return name;
	});

namespace {

// Where the first index entry starts: 4 + 68 + 132 = 204.
constexpr size_t kEntries = 4 + 0x44 + 132;

// The position of an entry of three 4-byte words, counted from 0: Entry(5) is 204 + 60 = 264.
// Infos count entries from 1, so the info for Entry(5) holds 6.
size_t Entry(size_t index)
{
	return kEntries + 12 * index;
}

// Where the index field of the info naming index lies in the file.
size_t InfoIndexField(const std::vector<uint8>& f, uint32 index)
{
	// The table's offset is stored relative to byte 4 of the file, hence the 4 added to the word
	// read. Its size is the next word.
	size_t at = 4 + Word(f, 4 + 0xBC);
	// The last 8 bytes of the table start with its checksum and are not part of any run.
	const size_t end = at + Word(f, 4 + 0xC0) - 8;
	while (at < end) {
		at += 4;   // the run's type
		// Two words of all ones end a run. Both must match, since an ID of -1 alone is still an
		// info. The walk has no other bound, so it needs a well-formed table.
		while (Word(f, at) != 0xFFFFFFFF || Word(f, at + 4) != 0xFFFFFFFF) {
			if (Word(f, at + 4) == index)
				return at + 4;
			// An info is its ID, its index, a 2-byte name length with the low byte first, and then
			// the name. A length of 06 00 means a step of 16 bytes to the next info.
			at += 10 + (size_t(f[at + 8]) | size_t(f[at + 9]) << 8);
		}
		at += 8;
	}
	// This marks the running test as failed, so a case that asks for an index no info holds cannot
	// pass on the 0 returned.
	ADD_FAILURE() << "no info names index " << index;
	return 0;
}

// Needed after any edit inside the info table, because the checksum covers all of it but the last
// 8 bytes. The count at byte 8 and the index entries lie outside that range, so cases that change
// only those do not call this.
void ResealTable(std::vector<uint8>& f)
{
	size_t table = 4 + Word(f, 4 + 0xBC);
	size_t size = Word(f, 4 + 0xC0);
	PutWord(f, table + size - 8, Checksum(f.data() + table, size - 8));
}

// One way to alter the bytes of a sound file of six resources, and what must come of it for a
// reader and for a writer.
struct IndexCase {
	const char* what;
	std::function<void(std::vector<uint8>&)> change;
	// What the reader lists of UniqueRange(0, 6), by position in it.
	std::vector<int> listed;
	// Above 0, a writer must be refused the file, though a reader still opens it. At 0 the writer
	// must open it and take an add.
	int32 leftOut;
};

void PrintTo(const IndexCase& c, std::ostream* out)
{
	*out << c.what;
}

class ResourcesIndexRules : public ::testing::TestWithParam<IndexCase> {};

const IndexCase kIndexCases[] = {
	// The count says 3: the entries after it are live all the same, since
	// infos name them.
	{"past_the_count", [](std::vector<uint8>& f) { PutWord(f, 8, 3); }, {0, 1, 2, 3, 4, 5}, 0},
	{"count_zero", [](std::vector<uint8>& f) { PutWord(f, 8, 0); }, {0, 1, 2, 3, 4, 5}, 0},
	// An emptied entry past the last: no info names it, it is passed over,
	// and dropping it loses nothing.
	{"emptied_entry",
		[](std::vector<uint8>& f) {
			// The count now takes in the seventh entry, so the entry is passed over for being
			// empty and unnamed, not for lying past the count.
			PutWord(f, 8, 7);
			// Only the first word keeps a plausible value, copied from the entry before; the other
			// two are zeroed.
			PutWord(f, Entry(6), Word(f, Entry(5)));
			PutWord(f, Entry(6) + 4, 0);
			PutWord(f, Entry(6) + 8, 0);
		},
		{0, 1, 2, 3, 4, 5}, 0},
	// Past the count a reader once read nothing; what it cannot take there
	// it passes over, and the rest of the file still reads.
	{"past_the_count_outside_the_file",
		[](std::vector<uint8>& f) {
			// Positions 4 and 5 are now past the count. Only 5 is spoiled, so 4 must still be
			// listed.
			PutWord(f, 8, 4);
			PutWord(f, Entry(5) + 4, 0x7FFFFFFF);
		},
		{0, 1, 2, 3, 4}, 0},
	{"past_the_count_named_twice",
		[](std::vector<uint8>& f) {
			PutWord(f, 8, 4);
			// Index 6 is the entry at position 5 and index 5 the one at position 4. Position 4 is
			// now named by two infos and must still be listed once, under its own ID; position 5
			// is named by none.
			PutWord(f, InfoIndexField(f, 6), 5);
			ResealTable(f);
		},
		{0, 1, 2, 3, 4}, 0},
	// The end marker ends the index before its count: the infos of the
	// entries after it name nothing, and their data would be lost.
	{"ends_before_the_count",
		[](std::vector<uint8>& f) {
			// Overwrites the three words of the fifth entry, at bytes 252, 256 and 260, with the
			// filler for 248, 252 and 256, since filler is worked out from the offset less 4. The
			// count still says 6.
			for (size_t i = 0; i < 12; i += 4)
				PutWord(f, Entry(4) + i, Filler(Entry(4) - 4 + i));
		},
		{0, 1, 2, 3}, 1},
};

}  // namespace

// Runs the same altered bytes past a reader and then a writer. The reader comes first because the
// writer's add changes the file.
TEST_P(ResourcesIndexRules, ListAndWriteAsTheIndexSays)
{
	ScratchFolder folder(true);
	std::string path = folder.Child("index.rsrc");
	const std::vector<Expected> all = UniqueRange(0, 6);
	std::vector<uint8> bytes = SeedBytes(folder, 6);
	GetParam().change(bytes);
	WriteBytes(path, bytes);
	std::vector<Expected> listed;
	for (int i : GetParam().listed)
		listed.push_back(all[size_t(i)]);
	{
		// Opened read-only, every case must succeed, even the one whose index ends too early.
		BFile file(path.c_str(), B_READ_ONLY);
		BResources resources(&file, false);
		ASSERT_EQ(B_OK, resources.InitCheck());
		ASSERT_EQ(int32(listed.size()), resources.CountResources());
		for (size_t i = 0; i < listed.size(); i++) {
			SCOPED_TRACE(i);
			int32 id = -1;
			ASSERT_TRUE(resources.GetResourceInfo(int32(i), nullptr, &id, nullptr, nullptr));
			EXPECT_EQ(listed[i].id, id);
			size_t size = 0;
			const void* data = resources.LoadResourceAt(int32(i), &size);
			ASSERT_NE(nullptr, data);
			ASSERT_EQ(listed[i].data.size(), size);
			EXPECT_TRUE(SameBytes(data, listed[i].data.data(), size));
		}
	}
	BFile file(path.c_str(), B_READ_WRITE);
	BResources resources(&file, false);
	// The refused writer still reports how much it would have lost. There is nothing to write
	// after that, so the case ends here.
	if (GetParam().leftOut > 0) {
		EXPECT_EQ(B_FILE_DAMAGED, resources.InitCheck());
		EXPECT_EQ(GetParam().leftOut, resources.CountLeftOut());
		return;
	}
	ASSERT_EQ(B_OK, resources.InitCheck());
	// The seed holds resources 0 to 5, so number 6 is new in every case, also where some of the
	// seed is not listed.
	ASSERT_EQ(B_OK, Add(resources, Unique(6)));
	// The writer is in the same scope as the check below, so it has to let go of the file here
	// before the bytes are read.
	resources.Unset();
	listed.push_back(Unique(6));
	// The file must come out as if made from the listed resources alone. For
	// past_the_count_named_twice that is 0 to 4 and then 6, with no trace of the altered index.
	ExpectExactLayout(ReadBytes(path), listed);
}

// The prefix registers these as Cases/ResourcesIndexRules, apart from the plain tests below that
// use the bare name. GoogleTest does not allow one suite to mix fixture classes.
INSTANTIATE_TEST_SUITE_P(Cases, ResourcesIndexRules, ::testing::ValuesIn(kIndexCases),
	[](const ::testing::TestParamInfo<IndexCase>& info) { return std::string(info.param.what); });

// An info that names the entry just past the last is passed over; the add
// that follows writes the file again rather than give it the new entry.
TEST(ResourcesIndexRules, AnInfoPastTheIndexNeverNamesAnAddedEntry)
{
	ScratchFolder folder(true);
	std::string path = folder.Child("stray.rsrc");
	WriteBytes(path, WithStrayInfo(SeedBytes(folder, 5)));
	{
		BFile file(path.c_str(), B_READ_WRITE);
		BResources resources(&file, false);
		ASSERT_EQ(B_OK, resources.InitCheck());
		EXPECT_EQ(5, resources.CountResources());
		// Checked before and after the add: the sixth entry is the one the stray info names, so
		// giving it to the new resource would bring 'STRY' 9 to life.
		EXPECT_FALSE(resources.HasResource('STRY', 9));
		ASSERT_EQ(B_OK, Add(resources, Unique(5)));
		EXPECT_FALSE(resources.HasResource('STRY', 9));
	}
	// An exact match with a fresh file of six resources also shows that the stray info is gone
	// from the table.
	ExpectExactLayout(ReadBytes(path), UniqueRange(0, 6));
}

// A type followed directly by the separator: a run with no infos.
TEST(ResourcesIndexRules, ARunWithNoInfosIsAccepted)
{
	ScratchFolder folder(true);
	std::string path = folder.Child("runs.rsrc");
	std::vector<uint8> bytes = SeedBytes(folder, 3);
	const size_t table = 4 + Word(bytes, 4 + 0xBC);
	// The shortest possible run: 4 bytes of type and the 8-byte separator.
	std::vector<uint8> run(12);
	PutWord(run, 0, 'NONE');
	PutWord(run, 4, 0xFFFFFFFF);
	PutWord(run, 8, 0xFFFFFFFF);
	// Put in front of the first run, so the table's stored offset stays right and only its size
	// grows, by 12.
	bytes.insert(bytes.begin() + std::ptrdiff_t(table), run.begin(), run.end());
	const size_t tableSize = Word(bytes, 4 + 0xC0) + run.size();
	PutWord(bytes, 4 + 0xC0, uint32(tableSize));
	// Has to follow the insertion and use the new size: the checksum's place moved 12 bytes along
	// and the sum now takes in the added run.
	PutWord(bytes, table + tableSize - 8, Checksum(bytes.data() + table, tableSize - 8));
	WriteBytes(path, bytes);
	BFile file(path.c_str(), B_READ_ONLY);
	BResources resources(&file, false);
	ASSERT_EQ(B_OK, resources.InitCheck());
	// The empty run neither adds a resource nor hides those in the runs after it.
	EXPECT_EQ(3, resources.CountResources());
}
