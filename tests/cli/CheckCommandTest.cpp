// tamsel-res check at its two levels, run as the real binary on crafted
// faults: every fault on stdout, one a line with its offset, in file order;
// warnings on stderr; the verdict and the exit status. (The storage kit's
// own tests hold every reason; this table shows how each kind is printed.)
#include "CliSupport.h"

#include <algorithm>
#include <functional>

using namespace cli;

namespace {

// The seed, as this kit writes it: four resources with data, two of one
// type, named and not.
//   data at 0x7AC (area): 'ICON' 100 "a" 16 bytes, 'ICON' 101 "bb" 16,
//   'TEXT' 5 "text" 10, 'RAWT' 7 (no name) 8; the info table at 0x7DE.
constexpr size_t kCount = 8;
// The leading 4 turns an offset counted from the start of the area into an offset in the file; the
// constants after this one add it too. Entry 0 therefore starts at byte 4 + 68 + 132 = 204.
constexpr size_t kEntry0 = 4 + 0x44 + 132;
constexpr size_t kData = 4 + 0x7AC;
// The info table follows the data with no gap: 16 + 16 + 10 + 8 = 50 bytes, and 0x7AC + 50 =
// 0x7DE. Changing a data size in Seed() moves the table and what lies in it.
constexpr size_t kTable = 4 + 0x7DE;
constexpr size_t kTablePointer = 4 + 0xBC;
// In the table: the 'ICON' run and its two infos, the 'TEXT' run and info,
// the 'RAWT' run and info, the checksum.
constexpr size_t kInfo1 = kTable + 16;
// An info takes 10 bytes plus its name with the closing null, and 8 bytes separate one run from
// the next, which then starts with its 4-byte type. From 'ICON' 101 at 16: 16 + 13 = 29, + 8 + 4 =
// 41 for 'TEXT' 5, + 15 + 8 + 4 = 68 for 'RAWT' 7. That nameless info ends at 78, and 8 more bytes
// lead to the checksum at 86.
constexpr size_t kInfo3 = kTable + 68;
constexpr size_t kChecksum = kTable + 86;

std::string Seed()
{
	TempFolder folder;
	std::string path = folder / "seed.rsrc";
	{
		// Nothing here calls Sync(), so the resources are written out when this scope ends. The
		// file must be read back only after the closing brace.
		BFile file(path.c_str(), B_READ_WRITE | B_CREATE_FILE);
		BResources resources;
		EXPECT_EQ(resources.SetTo(&file, true), B_OK);
		std::string data(16, '\x11');
		EXPECT_EQ(resources.AddResource('ICON', 100, data.data(), 16, "a"), B_OK);
		EXPECT_EQ(resources.AddResource('ICON', 101, data.data(), 16, "bb"), B_OK);
		EXPECT_EQ(resources.AddResource('TEXT', 5, data.data(), 10, "text"), B_OK);
		EXPECT_EQ(resources.AddResource('RAWT', 7, data.data(), 8, nullptr), B_OK);
	}
	return ReadWhole(path);
}

// Index entries are 12 bytes apart and index counts from 0, while the messages of the command
// count from 1: Entry(3) is byte 240 and belongs to "resource 4". Word 0 is the data's offset in
// the area, word 1 its size.
size_t Entry(int index, int word = 0)
{
	return kEntry0 + 12 * size_t(index) + 4 * size_t(word);
}

uint32 Word(const std::string& f, size_t at)
{
	// Going through unsigned bytes keeps values of 0x80 and up from being sign-extended, and lets
	// at be unaligned, as the infos in the table are. There is no bounds check: four bytes must
	// exist at that offset.
	const uint8* p = reinterpret_cast<const uint8*>(f.data()) + at;
	return uint32(p[0]) | uint32(p[1]) << 8 | uint32(p[2]) << 16 | uint32(p[3]) << 24;
}

// Little-endian like Word(), and overwrites in place, so the string never grows and the offsets of
// everything else stay valid.
void PutWord(std::string& f, size_t at, uint32 value)
{
	for (int i = 0; i < 4; i++)
		f[at + size_t(i)] = char(value >> (8 * i));
}

// The info table's checksum made right again after an edit inside it.
void Reseal(std::string& f)
{
	// Place and size come from the file's own header, so an edit to those two words would change
	// what is summed here. The size must be at least 8.
	size_t table = 4 + Word(f, kTablePointer);
	size_t size = Word(f, kTablePointer + 4);
	uint32 sum = 0;
	// The sum covers the table up to its last 8 bytes, which hold the checksum and one more word.
	// For the seed that is 86 bytes: 21 groups of four and a last group of two.
	for (size_t at = table; at < table + size - 8; at += 4) {
		uint32 word = 0;
		// Each group is read with its first byte highest, although the sum itself is stored
		// little-endian. A short last group is not shifted up: two bytes b0 b1 count as b0 * 256 +
		// b1.
		for (size_t k = at; k < std::min(at + 4, table + size - 8); k++)
			word = word << 8 | uint8(f[k]);
		sum += word;
	}
	PutWord(f, table + size - 8, sum);
}

// The offset is decimal and counts from the start of the file, while the hexadecimal offsets
// inside the reasons count from the start of the area. The info table is thus at offset 2018 here,
// but "at 0x7DE" in a reason.
std::string At(size_t offset, const std::string& reason)
{
	return "fault at offset " + std::to_string(offset) + ": " + reason + "\n";
}

// Holds the file name, so a test using it must call its file f.rsrc and pass just that name.
std::string Warning(size_t offset, const std::string& reason)
{
	return "tamsel-res: f.rsrc: warning at offset " + std::to_string(offset) + ": " + reason + "\n";
}

const char* const kDamaged = "tamsel-res: f.rsrc: damaged: ";
const char* const kStrictly = "tamsel-res: f.rsrc: failed the strict check: ";
// These strings are built at run time, in the order of their definitions, and kCases joins them
// into its expectations. They must stay above that table.
const std::string kR0 = "resource 1 ('ICON' 100)";
const std::string kR1 = "resource 2 ('ICON' 101)";
const std::string kR3 = "resource 4 ('RAWT' 7)";
const std::string kOk = "ok: 4 resources\n";

// What one run must give. Both texts are compared whole, so an extra, missing or reordered line
// fails the case.
struct Level {
	int status;
	std::string out;
	std::string err;
};

struct CheckCase {
	const char* name;
	std::function<void(std::string&)> edit;
	Level readable;
	Level strict;
};

// Found by GoogleTest through its name and signature; without it a failing case would be printed
// as raw bytes, since the struct has no stream operator.
void PrintTo(const CheckCase& c, std::ostream* out)
{
	*out << c.name;
}

// Expected lines are joined by rising offset, whichever resource they concern. An overlap is
// reported where it begins, so data moved to 0x10 gives offset 20, before the index entries, while
// data moved to 0x100 gives 260, after entries 0 and 1 at 204 and 216.
const CheckCase kCases[] = {
	{"Sound", [](std::string&) {}, {0, kOk, ""}, {0, kOk, ""}},
	// ---- faults at both levels
	{"DataOutsideTheFile", [](std::string& f) { PutWord(f, Entry(3, 1), 0x100000); },
		{1, At(Entry(3), kR3 + ": data lies outside the file"), kDamaged + std::string("1 fault\n")},
		{1,
			At(kTablePointer, "the info table at 0x7DE does not follow the data directly (0x1007D6)")
				+ At(Entry(3), kR3 + ": data lies outside the file"),
			kStrictly + std::string("2 faults\n")}},
	{"TwoInfosForOneEntry",
		[](std::string& f) {
			// The second word of an info is its index entry, counted from 1. Changing 2 to 1
			// leaves entry 2 without an info, so 'TEXT' 5 becomes resource 2, and its data no
			// longer follows that of 'ICON' 100, which ends at 0x7BC.
			PutWord(f, kInfo1 + 4, 1);
			// Without a matching checksum the checksum fault would be printed as well, as in
			// BadChecksum.
			Reseal(f);
		},
		{1,
			At(Entry(1), "index entry 2: holds 16 bytes that no info names, which the reader loses")
				+ At(kInfo1 + 4,
					"'ICON' 101: its info names index entry 1, as the info of 'ICON' 100 does"),
			kDamaged + std::string("2 faults\n")},
		{1,
			At(Entry(1), "index entry 2: holds 16 bytes that no info names, which the reader loses")
				+ At(Entry(2), "resource 2 ('TEXT' 5): data at 0x7CC, not right after the data "
					"before it (0x7BC)")
				+ At(kInfo1 + 4,
					"'ICON' 101: its info names index entry 1, as the info of 'ICON' 100 does"),
			kStrictly + std::string("3 faults\n")}},
	{"BadChecksum", [](std::string& f) { f[kChecksum] ^= 0x10; },
		{1, At(kChecksum, "the info table's checksum does not match its bytes"),
			kDamaged + std::string("1 fault\n")},
		{1,
			At(kChecksum, "the info table's checksum does not match its bytes")
				+ At(kChecksum, "the info table is not laid out as a writer lays it out"),
			kStrictly + std::string("2 faults\n")}},
	// ---- every kind of overlap
	{"DataOverTheHeader", [](std::string& f) { PutWord(f, Entry(0), 0x10); },
		{1, At(4 + 0x10, kR0 + ": data overlaps the resources header"),
			kDamaged + std::string("1 fault\n")},
		{1,
			At(4 + 0x10, kR0 + ": data overlaps the resources header")
				+ At(Entry(0), kR0 + ": data at 0x10, not right after the data before it (0x7AC)")
				+ At(Entry(1), kR1 + ": data at 0x7BC, not right after the data before it (0x20)"),
			kStrictly + std::string("3 faults\n")}},
	{"DataOverTheIndex", [](std::string& f) { PutWord(f, Entry(0), 0x100); },
		{1, At(4 + 0x100, kR0 + ": data overlaps the index section"),
			kDamaged + std::string("1 fault\n")},
		{1,
			At(Entry(0), kR0 + ": data at 0x100, not right after the data before it (0x7AC)")
				+ At(Entry(1), kR1 + ": data at 0x7BC, not right after the data before it (0x110)")
				+ At(4 + 0x100, kR0 + ": data overlaps the index section"),
			kStrictly + std::string("3 faults\n")}},
	{"DataOverTheInfoTable", [](std::string& f) { PutWord(f, Entry(3), 0x7DA); },
		{1, At(kTable, kR3 + ": data overlaps the info table"), kDamaged + std::string("1 fault\n")},
		{1,
			At(kTablePointer, "the info table at 0x7DE does not follow the data directly (0x7E2)")
				+ At(Entry(3), kR3 + ": data at 0x7DA, not right after the data before it (0x7D6)")
				+ At(kTable, kR3 + ": data overlaps the info table"),
			kStrictly + std::string("3 faults\n")}},
	{"DataOverOtherData", [](std::string& f) { PutWord(f, Entry(1), 0x7B4); },
		{1, At(kData + 8, kR1 + ": data overlaps that of " + kR0),
			kDamaged + std::string("1 fault\n")},
		{1,
			At(Entry(1), kR1 + ": data at 0x7B4, not right after the data before it (0x7BC)")
				+ At(Entry(2), "resource 3 ('TEXT' 5): data at 0x7CC, not right after the data "
					"before it (0x7C4)")
				+ At(kData + 8, kR1 + ": data overlaps that of " + kR0),
			kStrictly + std::string("3 faults\n")}},
	// ---- warnings when readable, faults when strict
	{"CountBehind", [](std::string& f) { PutWord(f, kCount, 3); },
		{0, kOk, Warning(kCount, "the header's count is 3, but the index holds 4 entries")},
		{1, At(kCount, "the header's count is 3, but the index holds 4 entries"),
			kStrictly + std::string("1 fault\n")}},
	{"HeaderPadAndUnknownSection",
		[](std::string& f) {
			// Leftovers are counted in whole words: 0x1234 and 0x55 have two and one non-zero
			// bytes, yet each is reported as 4 bytes. Both places lie outside the info table, so
			// no Reseal() is needed.
			PutWord(f, 4 + 0x20, 0x1234);
			PutWord(f, 4 + 0x644, 0x55);
		},
		{0, kOk,
			Warning(4 + 0x20, "the resources header's pad holds 4 bytes of leftover data")
				+ Warning(4 + 0x644, "the unknown section holds 4 bytes of leftover data")},
		{1,
			At(4 + 0x20, "the resources header's pad holds 4 bytes of leftover data")
				+ At(4 + 0x644, "the unknown section holds 4 bytes of leftover data"),
			kStrictly + std::string("2 faults\n")}},
	// ---- faults only when strict
	{"TypeAndIdTwice",
		[](std::string& f) {
			// The first word of an info is the ID, so 101 becomes 100. The info still names entry
			// 2, so no data is orphaned and the double ID is the one fault.
			PutWord(f, kInfo1, 100);
			Reseal(f);
		},
		{0, kOk, ""},
		{1, At(kInfo1, "resource 2 ('ICON' 100): same type and ID as " + kR0),
			kStrictly + std::string("1 fault\n")}},
	{"Empty", [](std::string& f) { f.clear(); },
		{1, At(0, "the file is empty"), kDamaged + std::string("1 fault\n")},
		{1, At(0, "the file is empty"), kStrictly + std::string("1 fault\n")}},
	{"NoResourceFile", [](std::string& f) { f = std::string(2048, 'x'); },
		{1, At(0, "no resource file magic"), kDamaged + std::string("1 fault\n")},
		{1, At(0, "no resource file magic"), kStrictly + std::string("1 fault\n")}},
};

class CheckLevels : public testing::TestWithParam<CheckCase> {};

void ExpectLevel(const std::string& folder, bool strict, const Level& expected)
{
	// Both levels go through the same expectations, so the trace tells which of the two failed.
	SCOPED_TRACE(strict ? "--strict" : "readable");
	std::vector<std::string> args = {"check", "f.rsrc"};
	if (strict)
		args.push_back("--strict");
	Result result = cli::Run(args, {folder});
	EXPECT_EQ(result.status, expected.status);
	EXPECT_EQ(result.out, expected.out);
	EXPECT_EQ(result.err, expected.err);
}

}  // namespace

TEST_P(CheckLevels, PrintEachFindingAndTheVerdict)
{
	const CheckCase& c = GetParam();
	std::string bytes = Seed();
	// The edits write at fixed offsets, so a seed of another size than 4 + 0x7DE + 94 = 2112 bytes
	// must stop the test before they run.
	ASSERT_EQ(bytes.size(), kChecksum + 8);
	c.edit(bytes);
	TempFolder folder;
	ASSERT_TRUE(WriteWhole(folder / "f.rsrc", bytes));
	ExpectLevel(folder.Path(), false, c.readable);
	ExpectLevel(folder.Path(), true, c.strict);
}

INSTANTIATE_TEST_SUITE_P(Faults, CheckLevels, testing::ValuesIn(kCases),
	[](const testing::TestParamInfo<CheckCase>& info) { return std::string(info.param.name); });

// A file of the PowerPC era reads whole, so it passes the first level;
// strictly, its layout is a fault.
TEST(CheckLegacy, APowerPcEraFileIsReadableButNotStrictlySound)
{
	std::string path = Fixture("rsrc-legacy/bepdf-test-ppc.rsrc");
	Result readable = cli::Run({"check", path});
	EXPECT_EQ(readable.status, 0);
	EXPECT_EQ(readable.out, "ok: 16 resources\n");
	EXPECT_EQ(readable.err, "");
	// The option stands before the file here and after it in ExpectLevel(), so both orders are
	// exercised.
	Result strict = cli::Run({"check", "--strict", path});
	EXPECT_EQ(strict.status, 1);
	// The old header is the only fault expected: none of the x86 layout's findings may follow it.
	EXPECT_EQ(strict.out,
		At(0, "the file is of the PowerPC era (a \"Joy!resf\" header), not the x86 layout"));
	EXPECT_EQ(strict.err, "tamsel-res: " + path + ": failed the strict check: 1 fault\n");
}

// A file the platform wrote with a count behind its index: a warning on
// stderr, and the verdict ok.
TEST(CheckLegacy, WarningsOfARealFileGoToStandardError)
{
	std::string path = Fixture("rsrc-legacy/beaim-pix.rsrc");
	Result readable = cli::Run({"check", path});
	EXPECT_EQ(readable.status, 0);
	EXPECT_EQ(readable.out, "ok: 21 resources\n");
	EXPECT_EQ(readable.err, "tamsel-res: " + path
		+ ": warning at offset 8: the header's count is 22, but the index holds 21 entries\n");
}

TEST(CheckUsage, OneFileAndKnownOptionsOnly)
{
	const std::string usage = "usage: tamsel-res check FILE [--strict]\n";
	// Mistakes in the arguments give status 2 and the usage line; a file that can't be found gives
	// status 1 and no usage. The folder stays empty, so the first kind must be reported without
	// any of the named files existing.
	const struct {
		std::vector<std::string> args;
		int status;
		std::string err;
	} cases[] = {
		{{"check"}, 2, "tamsel-res: no file given\n" + usage},
		{{"check", "a.rsrc", "b.rsrc"}, 2, "tamsel-res: one file only\n" + usage},
		{{"check", "--deep", "a.rsrc"}, 2, "tamsel-res: unknown option --deep\n" + usage},
		{{"check", "missing.rsrc"}, 1, "tamsel-res: missing.rsrc: no such file\n"},
	};
	TempFolder folder;
	for (const auto& c : cases) {
		Result result = cli::Run(c.args, {folder.Path()});
		EXPECT_EQ(result.status, c.status);
		EXPECT_EQ(result.out, "");
		EXPECT_EQ(result.err, c.err);
	}
	Result help = cli::Run({"check", "--help"});
	EXPECT_EQ(help.status, 0);
	// rfind() from position 0 can match only at the start, so this says that the help begins with
	// the usage line.
	EXPECT_EQ(help.out.rfind(usage, 0), 0u);
	EXPECT_NE(help.out.find("--strict"), std::string::npos);
}

// convert copies what a reader reads of a damaged file, and says that the
// rest is not in the copy.
TEST(CheckAndConvert, ADamagedFileConvertsWithAWarning)
{
	std::string bytes = Seed();
	ASSERT_EQ(bytes.size(), kChecksum + 8);
	// The index has four entries, so entry 9 does not exist: 'RAWT' 7 can't be read, and entry 4
	// is left without an info. The other three resources are untouched, hence the 3 in the
	// warning.
	PutWord(bytes, kInfo3 + 4, 9);
	Reseal(bytes);
	TempFolder folder;
	ASSERT_TRUE(WriteWhole(folder / "f.rsrc", bytes));
	Result converted = cli::Run({"convert", "f.rsrc", "-o", "copy.rsrc"}, {folder.Path()});
	EXPECT_EQ(converted.status, 0);
	EXPECT_EQ(converted.out, "");
	EXPECT_EQ(converted.err, "tamsel-res: f.rsrc: warning: damaged (2 faults; `tamsel-res check` "
		"lists them): the copy holds the 3 resources a reader reads\n");
	// The copy must pass even the strict level, which shows that it is laid out afresh and carries
	// none of the damage over.
	Result checked = cli::Run({"check", "--strict", "copy.rsrc"}, {folder.Path()});
	EXPECT_EQ(checked.status, 0) << checked.out;
	EXPECT_EQ(checked.out, "ok: 3 resources\n");
}
