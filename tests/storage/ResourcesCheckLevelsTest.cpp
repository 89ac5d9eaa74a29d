// CheckFile's two levels: B_CHECK_READABLE finds what loses or misplaces
// data (and warns of what the reader passes over unharmed), B_CHECK_STRICT
// also every departure from the layout a writer makes. Each finding names
// what and which resource, with its file offset, and every one is listed in
// file order.
#include <fcntl.h>
#include <sys/stat.h>

#include <functional>

#include "StorageTestSupport.h"

using namespace storage_test;

namespace {

using Finding = BResources::CheckFinding;
using Findings = std::vector<std::pair<std::string, off_t>>;

// The seed: four resources with data, two of one type, named and not.
//   data at 0x7AC (area): 'ICON' 100 "a" 16 bytes, 'ICON' 101 "bb" 16,
//   'TEXT' 5 "text" 10, 'RAWT' 7 (no name) 8; the info table at 0x7DE.
constexpr off_t kCount = 8;
// Offsets stored in the format count from byte 4 of the file, so a file position is the stored
// offset plus 4: a stored 0x7DE means byte 0x7E2. The word after this one, at 4 + 0xC0, holds the
// table's size.
constexpr off_t kTablePointer = 4 + 0xBC;
// Index entries are 12 bytes long: a data offset, a size and a last word that is zero.
constexpr off_t kEntry0 = 4 + 0x44 + 132;
constexpr off_t kData = 4 + 0x7AC;
// The data ends where the table begins: 0x7AC + 16 + 16 + 10 + 8 = 0x7DE.
constexpr off_t kTable = 4 + 0x7DE;
// In the table: the 'ICON' run, its two infos, the 'TEXT' run and info, the
// 'RAWT' run and info, the checksum.
constexpr off_t kInfo0 = kTable + 4;
// An info is a 4-byte ID, a 4-byte index number and a 2-byte name length, then the name with its
// NUL. For "a" that makes 10 + 2 = 12 bytes, so the second info starts at 4 + 12 = 16.
constexpr off_t kInfo1 = kTable + 16;
// The info of "bb" takes 13 bytes and ends at 29. Eight 0xFF bytes close the run, and the next
// run's 4-byte type brings the first info of 'TEXT' to 41.
constexpr off_t kInfo2 = kTable + 41;
// 41 + 15 for the info of "text", 8 to close the run and 4 for the type 'RAWT' give 68.
constexpr off_t kInfo3 = kTable + 68;
// The nameless info is 10 bytes and its run's end 8, so 68 + 18 = 86.
constexpr off_t kChecksum = kTable + 86;
// The table closes with 8 bytes, of which the checksum is the first word: 86 + 8 = 94.
constexpr size_t kTableSize = 94;

// Builds the seed through the writer itself and returns its bytes. The inner scope ends the
// writer's objects before the file is read back, and the file is then removed, so the caller can
// write its edited version under another name. The constants above hold for exactly these four
// adds in this order; changing a name or a size here moves them.
std::vector<uint8> SeedFile(const ScratchFolder& folder)
{
	std::string path = folder.Child("seed.rsrc");
	{
		BFile file(path.c_str(), B_READ_WRITE | B_CREATE_FILE | B_ERASE_FILE);
		BResources resources(&file, true);
		std::vector<uint8> data(16, 0x11);
		EXPECT_EQ(B_OK, resources.AddResource('ICON', 100, data.data(), 16, "a"));
		EXPECT_EQ(B_OK, resources.AddResource('ICON', 101, data.data(), 16, "bb"));
		EXPECT_EQ(B_OK, resources.AddResource('TEXT', 5, data.data(), 10, "text"));
		EXPECT_EQ(B_OK, resources.AddResource('RAWT', 7, data.data(), 8));
	}
	std::vector<uint8> bytes = ReadBytes(path);
	unlink(path.c_str());
	return bytes;
}

// The index counts from zero, while findings and infos count entries from one: Entry(3) is byte
// 204 + 36 = 240, which the messages call index entry 4. The word picks offset (0), size (1) or
// the last word (2).
size_t Entry(int index, int word = 0)
{
	return size_t(kEntry0) + 12 * size_t(index) + 4 * size_t(word);
}

// Fills a whole entry. The last word is set to zero because anything else would bring a warning of
// its own. The header's count is left alone, so a caller that wants the entry counted must raise
// it too.
void PutEntryWords(std::vector<uint8>& f, size_t at, uint32 offset, uint32 size)
{
	PutWord(f, at, offset);
	PutWord(f, at + 4, size);
	PutWord(f, at + 8, 0);
}

// Recomputes the checksum over all of the table but its last 8 bytes. Place and size come from the
// file's own words, not from the constants, so it works on a table that has grown. It must follow
// the other changes to the table, or the exact lists of findings would gain a checksum fault.
void Reseal(std::vector<uint8>& f)
{
	size_t table = 4 + Word(f, 4 + 0xBC);
	size_t size = Word(f, 4 + 0xC0);
	PutWord(f, table + size - 8, Checksum(f.data() + table, size - 8));
}

// Inserts bytes into the info table at offset at and makes the table say so.
void InsertInTable(std::vector<uint8>& f, size_t at, const std::vector<uint8>& bytes)
{
	f.insert(f.begin() + std::ptrdiff_t(at), bytes.begin(), bytes.end());
	// The size has to be raised before Reseal, which finds the checksum's place from it. Two bytes
	// inserted at kChecksum make the size 96 and push the checksum from 86 to 88; the check then
	// counts 10 bytes after the last run, those two and the closing 8.
	PutWord(f, 4 + 0xC0, uint32(Word(f, 4 + 0xC0) + bytes.size()));
	Reseal(f);
}

// One edit of the seed and what both levels must say of it. The offsets in the lists are file
// positions, with the leading 4 bytes included.
struct LevelCase {
	// Also becomes the test's name, so it must be unique and made of letters, digits and
	// underscores.
	const char* what;
	// Gets the bytes of the whole file and may change their number or replace them altogether.
	std::function<void(std::vector<uint8>&)> edit;
	Findings readableFaults;   // exactly these, in this order
	Findings warnings;         // at B_CHECK_READABLE, exactly these
	Findings strictFaults;     // among the strict faults, besides all of the above
	// Whether SetTo accepts the file. This does not follow from the faults: data over the header
	// is a fault in a file that opens, while a wrong checksum keeps it from opening.
	bool readerOpens;
};

// GoogleTest finds this by argument type when it prints a parameter, so it has to stay in the
// namespace of LevelCase.
void PrintTo(const LevelCase& c, std::ostream* out)
{
	*out << c.what;
}

// Resources are numbered from one in the messages. These strings must be defined above
// kLevelCases, whose initializer joins them into its texts: objects in one source file are
// initialized in the order they are defined.
const std::string kR0 = "resource 1 ('ICON' 100)";
const std::string kR1 = "resource 2 ('ICON' 101)";
const std::string kR3 = "resource 4 ('RAWT' 7)";

// Where an edit disturbs more than one rule, the lists show it. In the first case the last data
// starts at 0x7D6 and claims 0x100000 bytes, so the strict level also expects the table at
// 0x1007D6 rather than at 0x7DE.
const LevelCase kLevelCases[] = {
	// ---- faults at both levels
	{"data_outside_the_file", [](std::vector<uint8>& f) { PutWord(f, Entry(3, 1), 0x100000); },
		{{kR3 + ": data lies outside the file", off_t(Entry(3))}}, {},
		{{"the info table at 0x7DE does not follow the data directly (0x1007D6)", kTablePointer}},
		false},
	{"data_over_the_header", [](std::vector<uint8>& f) { PutWord(f, Entry(0), 0x10); },
		{{kR0 + ": data overlaps the resources header", 4 + 0x10}}, {},
		{{kR0 + ": data at 0x10, not right after the data before it (0x7AC)", off_t(Entry(0))}},
		true},
	{"data_over_the_index", [](std::vector<uint8>& f) { PutWord(f, Entry(0), 0x100); },
		{{kR0 + ": data overlaps the index section", 4 + 0x100}}, {},
		{{kR0 + ": data at 0x100, not right after the data before it (0x7AC)", off_t(Entry(0))}},
		true},
	{"data_over_the_info_table", [](std::vector<uint8>& f) { PutWord(f, Entry(3), 0x7DA); },
		{{kR3 + ": data overlaps the info table", kTable}}, {}, {}, true},
	{"data_over_other_data", [](std::vector<uint8>& f) { PutWord(f, Entry(1), 0x7B4); },
		{{kR1 + ": data overlaps that of " + kR0, kData + 8}}, {}, {}, true},
	{"info_naming_no_entry",
		[](std::vector<uint8>& f) {
			// The index number lies 4 bytes into an info, after the ID. Pointing it at entry 9
			// gives two faults: the info names nothing, and entry 4 is left with no info. The
			// entry comes first because the index precedes the table.
			PutWord(f, size_t(kInfo3) + 4, 9);
			Reseal(f);
		},
		{{"index entry 4: holds 8 bytes that no info names, which the reader loses",
			 off_t(Entry(3))},
			{"'RAWT' 7: its info names index entry 9, which the index does not hold", kInfo3 + 4}},
		{}, {}, true},
	{"two_infos_for_one_entry",
		[](std::vector<uint8>& f) {
			// Entry 1 now has two infos and entry 2 has none, so its 16 bytes are lost.
			PutWord(f, size_t(kInfo1) + 4, 1);
			Reseal(f);
		},
		{{"index entry 2: holds 16 bytes that no info names, which the reader loses",
			 off_t(Entry(1))},
			{"'ICON' 101: its info names index entry 1, as the info of 'ICON' 100 does",
				kInfo1 + 4}},
		{}, {}, false},
	{"bad_checksum", [](std::vector<uint8>& f) { f[size_t(kChecksum)] ^= 0x10; },
		{{"the info table's checksum does not match its bytes", kChecksum}}, {}, {}, false},
	{"name_cut_by_a_nul",
		[](std::vector<uint8>& f) {
			// The 10 skips the ID, index number and length; the 2 is the third letter, so "text"
			// now reads as "te".
			f[size_t(kInfo2) + 10 + 2] = 0;
			Reseal(f);
		},
		{{"'TEXT' 5: its name is cut short by a NUL inside it", kInfo2 + 10 + 2}}, {}, {}, true},
	{"name_cut_by_the_table_end",
		[](std::vector<uint8>& f) {
			// This is the low byte of the name length, zero until now. A name of 200 bytes from
			// offset 78 would run far past the table's 94.
			f[size_t(kInfo3) + 8] = 200;
			Reseal(f);
		},
		{{"'RAWT' 7: its name is cut short by the end of the info table", kInfo3 + 8}}, {}, {},
		false},
	{"bytes_after_the_last_run",
		[](std::vector<uint8>& f) { InsertInTable(f, size_t(kChecksum), {0x42, 0x42}); },
		{{"the info table holds 10 bytes after its last run", kChecksum}}, {}, {}, false},
	{"info_cut_off",
		[](std::vector<uint8>& f) {
			// Leaves 9 of the 10 bytes that an info needs before its name.
			f.resize(size_t(kInfo3) + 9);
			// The size becomes 77 to agree with the shortened file. Reseal is left out because it
			// would write its checksum into the cut-off info.
			PutWord(f, 4 + 0xC0, uint32(kInfo3 + 9 - kTable));
		},
		{{"an info of type 'RAWT' is cut off by the end of the info table", kInfo3}}, {}, {},
		false},
	// The index ends at a filler entry before its count: what lies past it
	// is lost, and the infos naming it name nothing.
	{"data_past_the_end_marker",
		[](std::vector<uint8>& f) {
			// Filler takes an offset as the format counts it, hence the 4 taken off. All three
			// words are replaced, so that the entry reads as unused room and ends the index after
			// two entries although the count says 4.
			for (int word = 0; word < 3; word++)
				PutWord(f, Entry(2, word), Filler(Entry(2, word) - 4));
		},
		{{"index entry 4: holds 8 bytes past the end of the index, which the reader loses",
			 off_t(Entry(3))},
			{"'TEXT' 5: its info names index entry 3, which the index does not hold", kInfo2 + 4},
			{"'RAWT' 7: its info names index entry 4, which the index does not hold",
				kInfo3 + 4}},
		{{"the header's count is 4, but the index holds 2 entries", kCount}}, {}, true},
	// Past the count the reader passes over what it once did not read: an
	// entry outside the file, a second info for one entry.
	{"past_the_count_outside_the_file",
		[](std::vector<uint8>& f) {
			// Lowering the count puts entries 3 and 4 past it. The same oversized entry within the
			// count keeps the file from opening; here it opens and the resource is reported.
			PutWord(f, size_t(kCount), 2);
			PutWord(f, Entry(3, 1), 0x100000);
		},
		{{"'RAWT' 7: its index entry 4, past the count, points outside the file",
			off_t(Entry(3))}},
		{{"the header's count is 2, but the index holds 4 entries", kCount}}, {}, true},
	{"past_the_count_named_twice",
		[](std::vector<uint8>& f) {
			PutWord(f, size_t(kCount), 2);
			// 'RAWT' now names the entry of 'TEXT'. Because entry 3 lies past the count of 2, the
			// file still opens, unlike the case above with two infos for entry 1.
			PutWord(f, size_t(kInfo3) + 4, 3);
			Reseal(f);
		},
		{{"'RAWT' 7: its info names index entry 3, as the info of 'TEXT' 5 does", kInfo3 + 4}},
		{{"the header's count is 2, but the index holds 4 entries", kCount},
			{"index entry 4: past the count, holds 8 bytes that no info names", off_t(Entry(3))}},
		{}, true},
	// ---- warnings when readable, faults when strict
	// What an add in place that died leaves: the count raised over an entry
	// whose data follows the others', the table (the old one's copy) past it.
	{"add_that_did_not_finish",
		[](std::vector<uint8>& f) {
			// The table must be copied before the file grows, since the copy runs to the end of
			// the bytes.
			std::vector<uint8> table(f.begin() + kTable, f.end());
			f.insert(f.end(), 8, 0x33);
			f.insert(f.end(), table.begin(), table.end());
			PutWord(f, size_t(kCount), 5);
			PutEntryWords(f, Entry(4), 0x7DE, 8);
			// The pointer goes to 0x7DE + 94 + 8 = 0x844, where the copy begins. The new entry's
			// data covers the first 8 bytes of the old table, which is no longer in use. The copy
			// is unchanged, so its size and checksum still hold.
			PutWord(f, size_t(kTablePointer), uint32(0x7DE + kTableSize + 8));
		},
		{},
		{{"index entry 5: holds 8 bytes of an add that did not finish, which no info names",
			off_t(Entry(4))}},
		{}, true},
	{"count_behind", [](std::vector<uint8>& f) { PutWord(f, size_t(kCount), 3); }, {},
		{{"the header's count is 3, but the index holds 4 entries", kCount}}, {}, true},
	{"header_pad", [](std::vector<uint8>& f) { PutWord(f, 4 + 0x20, 0x1234); }, {},
		{{"the resources header's pad holds 4 bytes of leftover data", 4 + 0x20}}, {}, true},
	{"index_section_filler", [](std::vector<uint8>& f) { PutWord(f, 4 + 0x4C, 0); }, {},
		{{"the index section's header holds 4 bytes of leftover data", 4 + 0x4C}}, {}, true},
	{"entry_last_word", [](std::vector<uint8>& f) { PutWord(f, Entry(0, 2), 1); }, {},
		{{"index entry 1: its last word is not zero", off_t(Entry(0, 2))}}, {}, true},
	{"unused_index_room", [](std::vector<uint8>& f) { PutWord(f, Entry(9), 0x77777777); }, {},
		{{"the index's unused room holds 4 bytes of leftover data", off_t(Entry(9))}}, {}, true},
	{"unknown_section_filler", [](std::vector<uint8>& f) { PutWord(f, 4 + 0x644, 0x55); }, {},
		{{"the unknown section holds 4 bytes of leftover data", 4 + 0x644}}, {}, true},
	{"bytes_after_the_table",
		[](std::vector<uint8>& f) { f.insert(f.end(), {1, 2, 3, 4, 5}); }, {},
		{{"5 bytes lie after the info table", kTable + off_t(kTableSize)}}, {}, true},
	{"emptied_entry",
		[](std::vector<uint8>& f) {
			PutWord(f, size_t(kCount), 5);
			// An entry of size zero, placed where the data ends. The count includes it, so the one
			// warning is about the entry and not about the count.
			PutEntryWords(f, Entry(4), 0x7DE, 0);
		},
		{}, {{"index entry 5: emptied (no data) and named by no info", off_t(Entry(4))}}, {}, true},
	{"unnamed_entry_past_the_count",
		[](std::vector<uint8>& f) { PutEntryWords(f, Entry(4), 0x7DE, 8); }, {},
		{{"the header's count is 4, but the index holds 5 entries", kCount},
			{"index entry 5: past the count, holds 8 bytes that no info names", off_t(Entry(4))}},
		{}, true},
	{"run_with_no_infos",
		[](std::vector<uint8>& f) {
			// The type is stored low byte first, so 'NONE' appears reversed, and the eight 0xFF
			// bytes close the run at once. Inserted at the table's start, it moves the real runs
			// 12 bytes on.
			InsertInTable(f, size_t(kTable),
				{'E', 'N', 'O', 'N', 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF});
		},
		{}, {{"the info table's run of type 'NONE' holds no infos", kTable}},
		{{"the info table is not laid out as a writer lays it out", kTable}}, true},
	{"table_not_closed",
		[](std::vector<uint8>& f) {
			f.resize(f.size() - 8);
			// Without this the table would claim 8 bytes past the end of the file. At size 86 it
			// ends just after its last run, with no checksum to compare.
			PutWord(f, 4 + 0xC0, uint32(kTableSize - 8));
		},
		{}, {{"the info table does not close with its checksum", kChecksum}}, {}, true},
	// ---- faults only when strict
	{"type_and_id_twice",
		[](std::vector<uint8>& f) {
			PutWord(f, size_t(kInfo1), 100);
			Reseal(f);
		},
		{}, {}, {{"resource 2 ('ICON' 100): same type and ID as " + kR0, kInfo1}}, true},
	{"gap_before_the_data", [](std::vector<uint8>& f) { f = WithGapBeforeData(f); }, {}, {},
		{{kR0 + ": data at 0x7BC, not right after the data before it (0x7AC)", off_t(Entry(0))}},
		true},
	{"name_without_its_nul",
		[](std::vector<uint8>& f) {
			// The fifth byte of the name is its NUL. The finding points at the length, at kInfo2 +
			// 8, not at this byte.
			f[size_t(kInfo2) + 10 + 4] = 'X';
			Reseal(f);
		},
		{}, {}, {{"'TEXT' 5: its name has no terminating NUL", kInfo2 + 8}}, true},
	{"infos_out_of_order",
		[](std::vector<uint8>& f) {
			// The 'ICON' run's infos swap places, their indexes with them.
			std::vector<uint8> first(f.begin() + kInfo0, f.begin() + kInfo1);
			// Both infos are copied out first, because writing the 13-byte one at the start covers
			// part of the other. Together they still take 25 bytes, so the end of the run and all
			// after it stay in place.
			std::vector<uint8> second(f.begin() + kInfo1, f.begin() + kInfo1 + 13);
			std::copy(second.begin(), second.end(), f.begin() + kInfo0);
			std::copy(first.begin(), first.end(), f.begin() + kInfo0 + 13);
			Reseal(f);
		},
		{}, {}, {{"'ICON' 100: its info comes after that of a later index entry", kInfo0 + 13 + 4}},
		true},
	{"older_layout", [](std::vector<uint8>& f) { f = ToLegacy(f, true); }, {}, {},
		{{"the file is of the PowerPC era (a \"Joy!resf\" header), not the x86 layout", 0}}, true},
};

// Keeps the reason and offset and drops the rest of a finding. The order is kept, so comparing two
// results also compares the order of the findings.
Findings Of(const std::vector<Finding>& findings)
{
	Findings out;
	for (const Finding& finding : findings)
		out.emplace_back(finding.reason, finding.offset);
	return out;
}

class ResourcesCheckLevels : public ::testing::TestWithParam<LevelCase> {};

}  // namespace

// Runs an edited seed through the reader and then through both levels. The readable level must
// match its lists exactly; the strict level must contain at least the expected findings.
TEST_P(ResourcesCheckLevels, NameEachFindingAndWhere)
{
	const LevelCase& c = GetParam();
	ScratchFolder folder(true);
	std::vector<uint8> bytes = SeedFile(folder);
	// The edits write at fixed positions, so a seed of another size would be changed in the wrong
	// places. The expected size is 4 + 2014 + 94 = 2112 bytes.
	ASSERT_EQ(size_t(kTable) + kTableSize, bytes.size()) << "the seed is not the one described";
	c.edit(bytes);
	std::string path = folder.Child("check.rsrc");
	WriteBytes(path, bytes);
	BFile file(path.c_str(), B_READ_ONLY);
	// Opened with SetTo rather than the constructor so that the status can be compared. The object
	// is kept for its count, which the check must match even when the file does not open.
	BResources reader;
	EXPECT_EQ(c.readerOpens, reader.SetTo(&file, false) == B_OK);

	std::vector<Finding> faults;
	std::vector<Finding> warnings;
	int32 count = -1;
	status_t status = BResources::CheckFile(&file, BResources::B_CHECK_READABLE, &count, &faults,
		&warnings);
	// Warnings alone leave the status at B_OK.
	EXPECT_EQ(c.readableFaults.empty() ? status_t(B_OK) : status_t(B_BAD_DATA), status);
	EXPECT_EQ(c.readableFaults, Of(faults));
	EXPECT_EQ(c.warnings, Of(warnings));
	EXPECT_EQ(reader.CountResources(), count);

	status = BResources::CheckFile(&file, BResources::B_CHECK_STRICT, &count, &faults, &warnings);
	// Every case breaks the strict rules, including those that only warn at the readable level.
	EXPECT_EQ(B_BAD_DATA, status);
	// The lists are the ones the first call filled, so this also requires the call to empty them.
	EXPECT_TRUE(warnings.empty());
	Findings strict = Of(faults);
	// At the strict level the readable faults remain and the warnings join them as faults. They
	// are looked up one by one, so further strict faults are allowed.
	Findings expected = c.readableFaults;
	expected.insert(expected.end(), c.warnings.begin(), c.warnings.end());
	expected.insert(expected.end(), c.strictFaults.begin(), c.strictFaults.end());
	for (const auto& finding : expected) {
		EXPECT_NE(strict.end(), std::find(strict.begin(), strict.end(), finding))
			<< "no strict fault \"" << finding.first << "\" at " << finding.second;
	}
	// Equal offsets are allowed: the run with no infos yields two findings at the table's first
	// byte.
	for (size_t i = 1; i < faults.size(); i++)
		EXPECT_LE(faults[i - 1].offset, faults[i].offset) << "not in file order";
	for (const Finding& fault : faults) {
		EXPECT_FALSE(fault.reason.empty());
		EXPECT_EQ(std::string::npos, fault.reason.find('\n'));
	}
}

INSTANTIATE_TEST_SUITE_P(Cases, ResourcesCheckLevels, ::testing::ValuesIn(kLevelCases),
	[](const ::testing::TestParamInfo<LevelCase>& info) { return std::string(info.param.what); });

// The seed itself, and every file this kit writes, passes both levels with
// nothing to say.
TEST(ResourcesCheckLevelsWriters, WhatTheWriterMakesPassesStrictly)
{
	ScratchFolder folder(true);
	std::string path = folder.Child("made.rsrc");
	// Opens whatever is at path at that moment, so it must be called after the file's writer has
	// gone out of scope.
	auto expectClean = [&](const char* what) {
		SCOPED_TRACE(what);
		BFile file(path.c_str(), B_READ_ONLY);
		BResources reader(&file, false);
		for (auto level : {BResources::B_CHECK_READABLE, BResources::B_CHECK_STRICT}) {
			std::vector<Finding> faults;
			std::vector<Finding> warnings;
			int32 count = -1;
			EXPECT_EQ(B_OK, BResources::CheckFile(&file, level, &count, &faults, &warnings));
			EXPECT_EQ(reader.CountResources(), count);
			// Findings are listed one by one instead of testing for an empty list, so that a
			// failure shows what was found.
			for (const Finding& finding : faults)
				ADD_FAILURE() << "fault: " << finding.reason << " at " << finding.offset;
			for (const Finding& finding : warnings)
				ADD_FAILURE() << "warning: " << finding.reason << " at " << finding.offset;
		}
	};
	WriteBytes(path, SeedFile(folder));
	expectClean("the seed");
	// Zero takes in a file with no resources. The last pass leaves the file seeded with 118 in
	// place, which the changes below work on.
	for (int count : {0, 1, 117, 118}) {
		WriteBytes(path, SeedBytes(folder, count));
		expectClean(("adds: " + std::to_string(count)).c_str());
	}
	{
		BFile file(path.c_str(), B_READ_WRITE);
		BResources resources(&file, false);
		ASSERT_EQ(B_OK, resources.RemoveResourceAt(3));
		ASSERT_EQ(B_OK, resources.ReplaceResourceAt(0, "xyz", 3, "new"));
		ASSERT_EQ(B_OK, resources.RenameResourceAt(5, 9999, "renamed"));
	}
	expectClean("after a remove, a replace and a rename");
}

// Every file the platform made is read: no fault, though warnings may come.
TEST(ResourcesCheckLevelsWriters, PlatformFilesAreReadable)
{
	for (const char* name : {"rsrc/stopwatch.rsrc", "rsrc/begadu.rsrc", "rsrc/becasso.rsrc",
			 "rsrc-legacy/videoshooter.rsrc", "rsrc-legacy/land-ppc.rsrc",
			 "rsrc-legacy/filetypes-ppc.rsrc", "rsrc-legacy/bepdf-test-ppc.rsrc",
			 "rsrc-legacy/trackeraddon-joy.rsrc", "rsrc-legacy/beaim-pix.rsrc"}) {
		SCOPED_TRACE(name);
		std::string path = Fixture(name);
		ASSERT_TRUE(Exists(path)) << "fixture missing: " << path;
		BFile file(path.c_str(), B_READ_ONLY);
		BResources reader(&file, false);
		std::vector<Finding> faults;
		int32 count = -1;
		// The warnings go to a null list, as the platform's files may have some; faults alone
		// decide the result.
		EXPECT_EQ(B_OK,
			BResources::CheckFile(&file, BResources::B_CHECK_READABLE, &count, &faults, nullptr));
		for (const Finding& fault : faults)
			ADD_FAILURE() << fault.reason << " at " << fault.offset;
		EXPECT_EQ(reader.CountResources(), count);
	}
}

// What the reader passes over in the platform's own files shows as warnings,
// and as faults when strict.
TEST(ResourcesCheckLevelsWriters, PlatformFilesWarnOfWhatTheyDepartIn)
{
	std::string path = Fixture("rsrc-legacy/videoshooter.rsrc");
	ASSERT_TRUE(Exists(path)) << "fixture missing: " << path;
	BFile file(path.c_str(), B_READ_ONLY);
	std::vector<Finding> faults;
	std::vector<Finding> warnings;
	ASSERT_EQ(B_OK,
		BResources::CheckFile(&file, BResources::B_CHECK_READABLE, nullptr, &faults, &warnings));
	// Copied before the strict call, which uses the same two lists again.
	Findings found = Of(warnings);
	// The second finding is the seventh entry, six entries of 12 bytes past the first: 204 + 72 =
	// 276.
	const Findings expected = {
		{"the header's count is 9, but the index holds 11 entries", 8},
		{"index entry 7: emptied (no data) and named by no info", 4 + 0x44 + 132 + 12 * 6},
	};
	for (const auto& finding : expected) {
		EXPECT_NE(found.end(), std::find(found.begin(), found.end(), finding))
			<< "no warning \"" << finding.first << "\" at " << finding.second;
	}
	EXPECT_EQ(B_BAD_DATA,
		BResources::CheckFile(&file, BResources::B_CHECK_STRICT, nullptr, &faults, &warnings));
	// No warning may vanish when it turns into a fault, so the strict list is at least as long.
	EXPECT_GE(faults.size(), found.size());
	// A null file is refused as a bad value, not reported as bad data.
	EXPECT_EQ(B_BAD_VALUE, BResources::CheckFile(nullptr, BResources::B_CHECK_STRICT, nullptr,
							   nullptr, nullptr));
}

// A table that lies in the index section's room reads, but overlaps it.
TEST(ResourcesCheckLevelsWriters, ATableInTheIndexSectionIsAFault)
{
	ScratchFolder folder(true);
	std::vector<uint8> bytes = SeedFile(folder);
	// The 94 bytes fit in the index's unused room: four entries end at 0xF8, and the copy covers
	// 0x300 to 0x35E. The old table stays where it was.
	std::copy(bytes.begin() + kTable, bytes.end(), bytes.begin() + 4 + 0x300);
	// Moving the pointer is enough, since the copied table keeps its size and checksum.
	PutWord(bytes, size_t(kTablePointer), 0x300);
	std::string path = folder.Child("early.rsrc");
	WriteBytes(path, bytes);
	BFile file(path.c_str(), B_READ_ONLY);
	BResources reader(&file, false);
	EXPECT_EQ(4, reader.CountResources());
	std::vector<Finding> faults;
	EXPECT_EQ(B_BAD_DATA,
		BResources::CheckFile(&file, BResources::B_CHECK_READABLE, nullptr, &faults, nullptr));
	// The fault is placed at the pointer, not at the table. Warnings were not asked for, so
	// leftover bytes do not matter here.
	EXPECT_EQ(Findings({{"the info table overlaps the index section", kTablePointer}}), Of(faults));
}
