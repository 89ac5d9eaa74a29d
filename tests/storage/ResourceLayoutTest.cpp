// The resource file's byte layout on its own: a listing built into a header,
// index and info table reads back as the same listing, and bytes that break
// the reader's rules are refused with the reason and the place.
#include <storage/detail/ResourceLayout.h>

#include <cctype>
#include <functional>

#include "StorageTestSupport.h"

using namespace storage_test;
using platform::detail::LayoutFault;
using platform::detail::ResourceEntry;
using platform::detail::ResourceLayout;

namespace {

// The layout counts its offsets from kBase, so a place in the whole file is kBase plus the
// layout's offset.
constexpr size_t kBase = ResourceLayout::kBase;
constexpr size_t kCountAt = kBase + ResourceLayout::kCountField;
constexpr size_t kTablePointerAt = kBase + ResourceLayout::kTablePointer;

ResourceEntry Entry(type_code type, int32 id, uint32 size, const char* name = nullptr)
{
	// A null name and an empty one both store "", so the named flag alone tells an unnamed
	// resource from one named "".
	return {type, id, name ? name : "", name != nullptr, 0, size};
}

// A whole file for the listing: its data back to back (a byte pattern), the
// info table after it. The entries' offsets are set on the way.
std::vector<uint8> Build(std::vector<ResourceEntry>& listing)
{
	// Counted from kBase, not from the start of the file. With D as the data start, sizes 3, 4 and
	// 8 get the offsets D, D + 3 and D + 7, and the info table begins at D + 15.
	uint64 at = ResourceLayout::DataStart(listing.size());
	for (ResourceEntry& entry : listing) {
		entry.offset = uint32(at);
		at += entry.size;
	}
	std::vector<uint8> table = ResourceLayout::BuildInfoTable(listing);
	std::vector<uint8> file
		= ResourceLayout::BuildAdminArea(listing, uint32(at), uint32(table.size()));
	// Resizing keeps the admin area's bytes and fills just the added ones with the pattern, up to
	// where the table is appended.
	file.resize(kBase + at, 0xA5);
	file.insert(file.end(), table.begin(), table.end());
	return file;
}

// The parts of the file a reader reads, parsed.
status_t Parse(const std::vector<uint8>& file, bool strict, std::vector<ResourceEntry>* listing,
	LayoutFault* fault, uint32* leftOut = nullptr)
{
	ResourceLayout::Head head;
	std::vector<uint8> start(file);
	// Zero padding gives ParseHead a buffer of at least kMaxHeadSize bytes even for an empty or
	// cut file. The true length goes in separately, so the padding does not pass for file content.
	start.resize(std::max<size_t>(file.size(), ResourceLayout::kMaxHeadSize));
	if (status_t status = ResourceLayout::ParseHead(start.data(), file.size(), &head, fault);
		status != B_OK)
		return status;
	// The slices below take their bounds from the head, so they must come after ParseHead has
	// accepted it; a wrong count or table pointer would otherwise put the iterators outside the
	// file.
	size_t entriesAt = kBase + ResourceLayout::EntryOffset(0);
	std::vector<uint8> entries(file.begin() + entriesAt,
		file.begin() + entriesAt + ResourceLayout::kEntrySize * head.slots);
	size_t tableAt = kBase + head.tableOffset;
	std::vector<uint8> table(file.begin() + tableAt, file.begin() + tableAt + head.tableSize);
	ResourceLayout::Facts facts;
	status_t status
		= ResourceLayout::ParseBody(head, entries, table, file.size(), strict, listing, fault, &facts);
	// Set whatever the status is, but left alone when ParseHead refused the file, so callers give
	// it a starting value.
	if (leftOut != nullptr)
		*leftOut = facts.leftOut;
	return status;
}

void ExpectSame(const std::vector<ResourceEntry>& actual, const std::vector<ResourceEntry>& expected)
{
	// A failed ASSERT returns from this helper alone, which is enough to keep the loop from
	// indexing past a shorter listing.
	ASSERT_EQ(actual.size(), expected.size());
	for (size_t i = 0; i < expected.size(); i++) {
		SCOPED_TRACE(i);
		EXPECT_EQ(actual[i].type, expected[i].type);
		EXPECT_EQ(actual[i].id, expected[i].id);
		EXPECT_EQ(actual[i].named, expected[i].named);
		EXPECT_EQ(actual[i].name, expected[i].name);
		EXPECT_EQ(actual[i].offset, expected[i].offset);
		EXPECT_EQ(actual[i].size, expected[i].size);
	}
}

// Unnamed entries with the ids 0 to count - 1: every third is an ICON, and the sizes run through 0
// to 6, so entry 7 is a CSTR without data.
std::vector<ResourceEntry> Many(int count)
{
	std::vector<ResourceEntry> listing;
	for (int i = 0; i < count; i++)
		listing.push_back(Entry(i % 3 == 0 ? 'ICON' : 'CSTR', i, uint32(i % 7)));
	return listing;
}

// A case's name as a test name.
template <typename Case>
std::string CaseName(const testing::TestParamInfo<Case>& info)
{
	std::string name;
	// googletest takes only letters, digits and underscores here, so "file magic" becomes
	// "file_magic". Names that differ only in punctuation would collide. The cast keeps a negative
	// char out of isalnum.
	for (const char* at = info.param.name; *at; at++)
		name += isalnum(static_cast<unsigned char>(*at)) ? *at : '_';
	return name;
}

struct RoundTrip {
	const char* name;
	// Called by the test, which gets a fresh listing that Build can write offsets into; the
	// parameter itself is const.
	std::function<std::vector<ResourceEntry>()> listing;
};

const RoundTrip kRoundTrips[] = {
	{"none", [] { return std::vector<ResourceEntry>{}; }},
	{"one unnamed", [] { return std::vector<ResourceEntry>{Entry('RAWT', 1, 5)}; }},
	{"mixed types",
		[] {
			// Covers a negative id, a resource without data, an empty name beside a missing one,
			// and a type that comes back after others.
			return std::vector<ResourceEntry>{Entry('CSTR', 1, 3, "one"), Entry('CSTR', -2, 0),
				Entry('ICON', 101, 1024, ""), Entry('RAWT', 7, 9, "raw"), Entry('CSTR', 3, 1, "back")};
		}},
	{"the longest name",
		[] {
			// 65534 characters and the terminating zero make 65535, the most a 16-bit length can
			// hold.
			static const std::string longest(UINT16_MAX - 1, 'n');
			return std::vector<ResourceEntry>{Entry('RAWT', 1, 2, longest.c_str())};
		}},
	// 117 entries fill the index section's first 0x600 bytes.
	{"the index at its first size", [] { return Many(117); }},
	{"the index growing past its first size", [] { return Many(118); }},
};

// googletest prints the parameter through this overload, found by its namespace, instead of
// dumping the struct's bytes.
void PrintTo(const RoundTrip& roundTrip, std::ostream* out)
{
	*out << roundTrip.name;
}

class ResourceLayoutRoundTrip : public testing::TestWithParam<RoundTrip> {};

TEST_P(ResourceLayoutRoundTrip, ReadsBackAsBuiltInEitherMode)
{
	std::vector<ResourceEntry> listing = GetParam().listing();
	std::vector<uint8> file = Build(listing);
	for (bool strict : {false, true}) {
		SCOPED_TRACE(strict ? "strict" : "lenient");
		// The stale entry shows that parsing replaces what the listing held: appending to it would
		// fail the size comparison.
		std::vector<ResourceEntry> read{Entry('JUNK', 9, 9)};
		LayoutFault fault;
		ASSERT_EQ(Parse(file, strict, &read, &fault), B_OK) << fault.reason;
		ExpectSame(read, listing);
		// What was read builds the same bytes again.
		EXPECT_EQ(Build(read), file);
	}
	EXPECT_EQ(Word(file, kCountAt), listing.size());
	// The admin section size covers 0x44 bytes and the index section, so 118 entries give 0x44 +
	// 0xC00 = 0xC44.
	EXPECT_EQ(Word(file, kBase + 8 + 4), 0x44 + ResourceLayout::IndexSectionSize(listing.size()));
}

TEST(ResourceLayout, TheIndexSectionGrowsByWholeSections)
{
	EXPECT_EQ(ResourceLayout::IndexSectionSize(0), 0x600u);
	EXPECT_EQ(ResourceLayout::IndexSectionSize(117), 0x600u);
	EXPECT_EQ(ResourceLayout::IndexSectionSize(118), 0xC00u);
	EXPECT_EQ(ResourceLayout::DataStart(118) - ResourceLayout::DataStart(117), 0x600u);
}

INSTANTIATE_TEST_SUITE_P(Cases, ResourceLayoutRoundTrip, testing::ValuesIn(kRoundTrips),
	CaseName<RoundTrip>);

// ---- refused -------------------------------------------------------------------

size_t TableAt(const std::vector<uint8>& file)
{
	return kBase + Word(file, kTablePointerAt);
}

// The checksum that closes the info table, made right again after an edit.
void Reseal(std::vector<uint8>& file)
{
	size_t start = TableAt(file);
	size_t size = Word(file, kTablePointerAt + 4);
	// The checksum sits 8 bytes before the table's end and covers what precedes it. The size comes
	// from the header, so an edit that changes the table's length must update that field first,
	// and a size below 8 would wrap around.
	PutWord(file, start + size - 8, Checksum(file.data() + start, size - 8));
}

struct Corruption {
	const char* name;
	std::function<void(std::vector<uint8>&)> change;
	const char* reason;
	// Where the reason points, from the changed file.
	std::function<size_t(const std::vector<uint8>&)> offset;
	bool lenientReads = false;   // the reader passes over it
	// Entries the lenient listing holds; compared only when lenientReads is set.
	size_t lenientCount = 0;
	// Resources the index holds that the reader's listing leaves out.
	uint32 leftOut = 0;
};


std::vector<ResourceEntry> Sample()
{
	// The first two share a type, so the second info follows the first with no type code between
	// them. Being unnamed, it is just the 10 bytes that DropSecondInfo erases.
	return {Entry('CSTR', 1, 3, "one"), Entry('CSTR', 2, 4), Entry('ICON', 5, 8, "icon")};
}

// The info of the second resource: after the type, the first info (10
// bytes and "one\0").
constexpr size_t kSecondInfo = 4 + 10 + 4;

// The info table without the info of the second resource.
void DropSecondInfo(std::vector<uint8>& file)
{
	size_t at = TableAt(file) + kSecondInfo;
	file.erase(file.begin() + std::ptrdiff_t(at), file.begin() + std::ptrdiff_t(at + 10));
	// Must precede Reseal, which finds the checksum by this size. The table's offset stays right,
	// since the bytes went from inside the table.
	PutWord(file, kTablePointerAt + 4, Word(file, kTablePointerAt + 4) - 10);
	Reseal(file);
}

const Corruption kCorruptions[] = {
	{"empty", [](auto& f) { f.clear(); }, "the file is empty", [](auto&) { return 0; }},
	{"cut in the header", [](auto& f) { f.resize(100); }, "the file ends inside the header",
		[](auto&) { return 100; }},
	{"file magic", [](auto& f) { f[1] = 'X'; }, "no resource file magic", [](auto&) { return 0; }},
	{"header magic", [](auto& f) { f[kBase] ^= 1; }, "no resources header magic",
		[](auto&) { return kBase; }},
	{"count too large", [](auto& f) { PutWord(f, kCountAt, 10001); },
		"the resource count is too large", [](auto&) { return kCountAt; }},
	{"count past the index section", [](auto& f) { PutWord(f, kCountAt, 118); },
		"the admin section size does not fit the count", [](auto&) { return kBase + 12; }},
	{"index section offset", [](auto& f) { PutWord(f, kBase + 8, 0x48); },
		"the index section offset is wrong", [](auto&) { return kBase + 8; }},
	{"unknown section size", [](auto& f) { PutWord(f, kBase + 0x44 + 16, 0x16C); },
		"the unknown section size is wrong", [](auto&) { return kBase + 0x44 + 16; }},
	{"table outside the file", [](auto& f) { PutWord(f, kTablePointerAt + 4, uint32(f.size())); },
		"the info table lies outside the file", [](auto&) { return kTablePointerAt; }},
	{"data outside the file",
		[](auto& f) { PutWord(f, kBase + ResourceLayout::EntryOffset(1) + 4, uint32(f.size())); },
		"a resource's data lies outside the file",
		[](auto&) { return kBase + ResourceLayout::EntryOffset(1); }},
	{"checksum", [](auto& f) { f[TableAt(f) + Word(f, kTablePointerAt + 4) - 8] ^= 1; },
		"the info table's checksum does not match",
		[](auto& f) { return TableAt(f) + Word(f, kTablePointerAt + 4) - 8; }},
	{"two infos for one entry",
		[](auto& f) {
			// Infos name index entries counting from 1, so the second info now claims the first
			// entry. Resealing keeps the checksum from being the reason for the refusal.
			PutWord(f, TableAt(f) + kSecondInfo + 4, 1);
			Reseal(f);
		},
		"two infos name one index entry", [](auto& f) { return TableAt(f) + kSecondInfo + 4; }},
	{"a name past the table",
		[](auto& f) {
			// In either byte order the two bytes give a length above 32000, far past this small
			// table. The checksum is left stale, so the case also expects the name to be refused
			// before the checksum is.
			f[TableAt(f) + kSecondInfo + 8] = 0xFF;
			f[TableAt(f) + kSecondInfo + 9] = 0x7F;
		},
		"a name runs past the end of the table", [](auto& f) { return TableAt(f) + kSecondInfo + 8; }},
	{"an info for no entry",
		[](auto& f) {
			// The sample has three entries. A lenient read drops this info, which leaves the
			// second entry without one: two are listed and one is left out.
			PutWord(f, TableAt(f) + kSecondInfo + 4, 9);
			Reseal(f);
		},
		"an info names no index entry", [](auto& f) { return TableAt(f) + kSecondInfo + 4; }, true,
		2, 1},
	{"an entry no info names", DropSecondInfo, "an index entry that no info names",
		[](auto&) { return kBase + ResourceLayout::EntryOffset(1); }, true, 2, 1},
	{"an info table of no infos",
		[](auto& f) {
			// With a size of 0 there is no checksum to reseal. No entry has an info, so strict
			// parsing stops at the first and lenient parsing leaves out all three.
			PutWord(f, kTablePointerAt + 4, 0);
		},
		"an index entry that no info names",
		[](auto&) { return kBase + ResourceLayout::EntryOffset(0); }, true, 0, 3},
	{"the index ending before the count",
		[](auto& f) {
			// Overwrites the third entry's 12 bytes with filler while the count still says 3.
			// Lenient reading lists the two before it and does not count the third as left out.
			size_t at = ResourceLayout::EntryOffset(2);
			for (size_t i = 0; i < 12; i += 4)
				PutWord(f, kBase + at + i, Filler(at + i));
		},
		"the index ends before the count",
		[](auto&) { return kBase + ResourceLayout::EntryOffset(2); }, true, 2},
};

void PrintTo(const Corruption& corruption, std::ostream* out)
{
	*out << corruption.name;
}

class ResourceLayoutRefuses : public testing::TestWithParam<Corruption> {};

TEST_P(ResourceLayoutRefuses, WithTheReasonAndThePlace)
{
	const Corruption& corruption = GetParam();
	std::vector<ResourceEntry> listing = Sample();
	std::vector<uint8> file = Build(listing);
	// The unchanged file must pass the strict check, so that the refusal below can come only from
	// the change.
	ASSERT_EQ(Parse(file, true, &listing, nullptr), B_OK);
	corruption.change(file);

	std::vector<ResourceEntry> read;
	LayoutFault fault;
	EXPECT_EQ(Parse(file, true, &read, &fault), B_BAD_DATA);
	EXPECT_EQ(fault.reason, corruption.reason);
	// Computed from the changed file, since some places depend on the table's pointer and size.
	EXPECT_EQ(fault.offset, corruption.offset(file));

	uint32 leftOut = 0;
	status_t lenient = Parse(file, false, &read, nullptr, &leftOut);
	if (corruption.lenientReads) {
		ASSERT_EQ(lenient, B_OK);
		EXPECT_EQ(read.size(), corruption.lenientCount);
		EXPECT_EQ(leftOut, corruption.leftOut);
	} else {
		EXPECT_EQ(lenient, B_BAD_DATA);
	}
}

INSTANTIATE_TEST_SUITE_P(Cases, ResourceLayoutRefuses, testing::ValuesIn(kCorruptions),
	CaseName<Corruption>);

}  // namespace
