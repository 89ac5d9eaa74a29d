// Reading the platform's own resource files, and writing files that read back.
#include <sys/stat.h>
#include <sys/xattr.h>

#include <storage/File.h>
#include <storage/NodeInfo.h>
#include <storage/Resources.h>
#include <support/TypeConstants.h>

#include "StorageTestSupport.h"

using namespace storage_test;

namespace {

// Checks BResources against three files made on the platform and against files it writes itself.
// The reading tests turn an open object into a vector of Listed values, compare it with the table
// in kFixtures, and compare loaded data with raw bytes located through the index without the kit.
// The writing tests add resources in a scratch folder, let the writing object go out of scope or
// call Unset, and only then examine the bytes or open the file again. Other cases cover the growth
// of the index, renamed and read-only files, and arguments that must be refused.
struct Listed {
	type_code type;
	int32 id;
	std::string name;
	size_t length;
	bool operator==(const Listed& o) const
	{
		return type == o.type && id == o.id && name == o.name && length == o.length;
	}
};

// Lets gtest print a listing that differs as text instead of raw bytes.
std::ostream& operator<<(std::ostream& out, const Listed& l)
{
	// The type code is spelled from its high byte down, so 'MIMS' prints as MIMS; the fifth byte
	// ends the string.
	char code[5] = {char(l.type >> 24), char(l.type >> 16), char(l.type >> 8), char(l.type), 0};
	return out << "'" << code << "' " << l.id << " \"" << l.name << "\" " << l.length;
}

// Walks positions from 0 until GetResourceInfo returns false, so the result does not depend on
// CountResources. Names are copied into strings, which requires the reader to give a non-null name
// for each resource.
std::vector<Listed> List(BResources& resources)
{
	std::vector<Listed> out;
	type_code type;
	int32 id;
	const char* name;
	size_t length;
	for (int32 i = 0; resources.GetResourceInfo(i, &type, &id, &name, &length); i++)
		out.push_back({type, id, name, length});
	return out;
}

// The listing is in index order, which the comparison depends on.
struct FixtureCase {
	const char* file;
	std::vector<Listed> listing;
};

// AddingToAPlatformFileKeepsWhatItHeld takes the becasso entry as kFixtures[2], so the order of
// these entries matters.
const FixtureCase kFixtures[] = {
	{"rsrc/stopwatch.rsrc",
		{{'MIMS', 1, "BEOS:APP_SIG", 28}, {'APPF', 1, "BEOS:APP_FLAGS", 4},
			{'APPV', 1, "BEOS:APP_VERSION", 340}, {'VICN', 101, "BEOS:ICON", 5625}}},
	{"rsrc/begadu.rsrc",
		{{'APPF', 1, "BEOS:APP_FLAGS", 4}, {'APPV', 1, "BEOS:APP_VERSION", 680},
			{'BBMP', 0, "online", 1299}, {'BBMP', 1, "online_d", 1299}, {'BBMP', 2, "busy", 1299},
			{'BBMP', 3, "busy_d", 1299}, {'BBMP', 4, "invisible", 1299},
			{'BBMP', 5, "invisible_d", 1299}, {'BBMP', 6, "offline", 1299},
			{'BBMP', 7, "offline_d", 1299}, {'BBMP', 8, "logo", 30603},
			{'BBMP', 9, "profil", 9363}, {'ICON', 101, "BEOS:L:STD_ICON", 1024},
			{'MICN', 101, "BEOS:M:STD_ICON", 256}, {'MIMS', 1, "BEOS:APP_SIG", 25},
			{'MSGG', 1, "BEOS:FILE_TYPES", 18}}},
	{"rsrc/becasso.rsrc",
		{{'APPF', 1, "BEOS:APP_FLAGS", 4}, {'APPV', 1, "BEOS:APP_VERSION", 340},
			{'VICN', 101, "BEOS:ICON", 863}, {'ICON', 0, "BEOS:L:image/x-becasso", 1024},
			{'ICON', 1, "BEOS:L:application/x-sum-becasso.palette", 1024},
			{'ICON', 2, "BEOS:L:TOTD", 1024}, {'ICON', 101, "BEOS:L:STD_ICON", 1024},
			{'MICN', 0, "BEOS:M:image/x-becasso", 256},
			{'MICN', 1, "BEOS:M:application/x-sum-becasso.palette", 256},
			{'MICN', 101, "BEOS:M:STD_ICON", 256}, {'MIMS', 1, "BEOS:APP_SIG", 26},
			{'MIMS', 2, "BEOS:TYPE", 34}, {'MSGG', 1, "BEOS:FILE_TYPES", 166},
			{'blog', 128, "Becasso", 65424}, {'rgbx', 131, "Colors", 9603},
			{'sfx1', 130, "Tear", 5401}, {'slog', 129, "Sum", 16128}}},
};

// A copy of a fixture in a scratch folder, so that the original is never opened for writing.
std::string CopyFixture(const ScratchFolder& folder, const char* file)
{
	std::string target = folder.Child("copy.rsrc");
	WriteBytes(target, ReadBytes(Fixture(file)));
	return target;
}

// Gives the resources numbered first to first + count - 1; Build(0, 3) holds 0, 1 and 2.
std::vector<Expected> Build(int first, int count)
{
	std::vector<Expected> out;
	for (int i = first; i < first + count; i++)
		out.push_back(MakeResource(i));
	return out;
}


}  // namespace

TEST(ResourcesFixtures, ListExactlyAsMadeOnThePlatform)
{
	for (const FixtureCase& fixture : kFixtures) {
		SCOPED_TRACE(fixture.file);
		ASSERT_FIXTURE(Fixture(fixture.file));
		BFile file(Fixture(fixture.file).c_str(), B_READ_ONLY);
		ASSERT_EQ(B_OK, file.InitCheck());
		BResources resources;
		ASSERT_EQ(B_OK, resources.SetTo(&file, false));
		EXPECT_EQ(fixture.listing, List(resources));
		EXPECT_EQ(int32(fixture.listing.size()), resources.CountResources());
		// Positions run from 0 to the count less one: for the four resources of stopwatch.rsrc,
		// both 4 and -1 must be refused. The output pointers may be null.
		EXPECT_FALSE(resources.GetResourceInfo(int32(fixture.listing.size()), nullptr, nullptr,
			nullptr, nullptr));
		EXPECT_FALSE(resources.GetResourceInfo(-1, nullptr, nullptr, nullptr, nullptr));
	}
}

TEST(ResourcesFixtures, DataReadsBackAsStored)
{
	for (const FixtureCase& fixture : kFixtures) {
		SCOPED_TRACE(fixture.file);
		ASSERT_FIXTURE(Fixture(fixture.file));
		std::vector<uint8> raw = ReadBytes(Fixture(fixture.file));
		BFile file(Fixture(fixture.file).c_str(), B_READ_ONLY);
		BResources resources(&file);
		ASSERT_EQ(B_OK, resources.InitCheck());
		for (size_t i = 0; i < fixture.listing.size(); i++) {
			const Listed& l = fixture.listing[i];
			size_t size = 0;
			const uint8* data = static_cast<const uint8*>(resources.LoadResource(l.type, l.id, &size));
			ASSERT_NE(nullptr, data) << i;
			ASSERT_EQ(l.length, size);
			// Compare with the bytes the index entry points at, read without the kit.
			uint32 offset = Word(raw, 4 + 0x44 + 132 + 12 * i);
			// Entries start at byte 4 + 0x44 + 132 = 204 and take 12 bytes, so entry 1 is read at
			// 216. The offset found there counts from byte 4 of the file, hence the 4 added again.
			EXPECT_EQ(0, memcmp(raw.data() + 4 + offset, data, size)) << i;

			std::vector<uint8> part(16, 0xAA);
			ASSERT_EQ(B_OK, resources.ReadResource(l.type, l.id, part.data(), 1, part.size()));
			// Reading 16 bytes from offset 1 succeeds even when fewer remain. For a 4-byte
			// resource only 3 bytes are compared. The subtraction needs a non-empty resource,
			// which holds for all the listings above.
			size_t copied = std::min<size_t>(16, size - 1);
			EXPECT_EQ(0, memcmp(raw.data() + 4 + offset + 1, part.data(), copied));
		}
	}
}

TEST(ResourcesFixtures, BegaduBitmapsAreFlattenedMessages)
{
	ASSERT_FIXTURE(Fixture("rsrc/begadu.rsrc"));
	BFile file(Fixture("rsrc/begadu.rsrc").c_str(), B_READ_ONLY);
	BResources resources(&file);
	ASSERT_EQ(B_OK, resources.InitCheck());
	for (int32 id = 0; id <= 9; id++) {
		size_t size = 0;
		const void* data = resources.LoadResource('BBMP', id, &size);
		ASSERT_NE(nullptr, data);
		// The size is checked first so that the four-byte comparison stays inside the data.
		ASSERT_GE(size, 4u);
		EXPECT_EQ(0, memcmp(data, "1BOF", 4)) << "BBMP " << id;
	}
	size_t size = 0;
	// This overload looks the resource up by type and name instead of type and id.
	const char* signature = static_cast<const char*>(resources.LoadResource('MIMS', "BEOS:APP_SIG", &size));
	ASSERT_NE(nullptr, signature);
	EXPECT_EQ(25u, size);
	EXPECT_TRUE(resources.HasResource('BBMP', "logo"));
	EXPECT_TRUE(resources.HasResource('ICON', 101));
	EXPECT_FALSE(resources.HasResource('ICON', 102));
}

TEST(ResourcesFixtures, LookupsByTypeAndIndexAndById)
{
	ASSERT_FIXTURE(Fixture("rsrc/becasso.rsrc"));
	BFile file(Fixture("rsrc/becasso.rsrc").c_str(), B_READ_ONLY);
	BResources resources(&file);
	int32 id;
	const char* name;
	size_t length;
	// The second argument is a position among the resources of that type, not an id. The ICON
	// resources have ids 0, 1, 2 and 101, so position 2 is id 2, and position 4 is past the last
	// although the file holds more resources of other types.
	ASSERT_TRUE(resources.GetResourceInfo('ICON', 2, &id, &name, &length));
	EXPECT_EQ(2, id);
	EXPECT_STREQ("BEOS:L:TOTD", name);
	EXPECT_FALSE(resources.GetResourceInfo('ICON', 4, &id, &name, &length));
	// With only name and length as outputs, the number is an id, so 128 finds the resource
	// directly.
	ASSERT_TRUE(resources.GetResourceInfo('blog', 128, &name, &length));
	EXPECT_STREQ("Becasso", name);
	EXPECT_EQ(65424u, length);
	EXPECT_EQ(nullptr, resources.LoadResource('blog', 127, &length));
	EXPECT_NE(B_OK, resources.ReadResource('blog', 127, &id, 0, 4));
	// The data are 65424 bytes long, so an offset of 65425 is beyond their end and is an error,
	// unlike a read that merely asks for too many bytes.
	EXPECT_EQ(B_BAD_VALUE, resources.ReadResource('blog', 128, &id, 65425, 4));
}

TEST(ResourcesFixtures, AddingToAPlatformFileKeepsWhatItHeld)
{
	ASSERT_FIXTURE(Fixture("rsrc/becasso.rsrc"));
	ScratchFolder folder;
	std::string path = CopyFixture(folder, "rsrc/becasso.rsrc");
	std::vector<uint8> original = ReadBytes(path);
	{
		BFile file(path.c_str(), B_READ_WRITE);
		BResources resources(&file, false);
		ASSERT_EQ(B_OK, resources.InitCheck());
		const char data[] = "added";
		// sizeof counts the terminator, which is why the new resource is listed with length 6.
		ASSERT_EQ(B_OK, resources.AddResource(B_RAW_TYPE, 7, data, sizeof(data), "seven"));
	}
	BFile file(path.c_str(), B_READ_ONLY);
	BResources resources(&file);
	std::vector<Listed> listing = List(resources);
	std::vector<Listed> expected = kFixtures[2].listing;
	expected.push_back({B_RAW_TYPE, 7, "seven", 6});
	EXPECT_EQ(expected, listing);
	// The old data are untouched: the platform's layout already was the compact one.
	std::vector<uint8> now = ReadBytes(path);
	// The old data end where the old info table began; a new resource moves that table, so later
	// bytes are not compared.
	size_t dataEnd = 4 + Word(original, 4 + 0xBC);
		// Everything before the count and between it and the info table pointer.
	EXPECT_EQ(0, memcmp(original.data(), now.data(), 8));
	// The count at bytes 8 to 11 goes from 17 to 18 and is left out. The comparison stops at byte
	// 0xC0, where the info table's offset is stored, since that changes too.
	EXPECT_EQ(0, memcmp(original.data() + 12, now.data() + 12, 0xC0 - 12)) << "header and index start";
	// Data start at 4 + 0x7AC = 0x7B0. The span from 0xC0 up to there holds the table pointer and
	// index entries, which the add changes.
	EXPECT_EQ(0, memcmp(original.data() + 0x7B0, now.data() + 0x7B0, dataEnd - 0x7B0)) << "data";
	size_t size;
	EXPECT_EQ(0, memcmp("added", resources.LoadResource(B_RAW_TYPE, 7, &size), 6));
}

TEST(ResourcesWrite, EmptyFileIsExactlyThePlatformsEmptyFile)
{
	ScratchFolder folder;
	std::string path = folder.Child("empty.rsrc");
	{
		BFile file(path.c_str(), B_READ_WRITE | B_CREATE_FILE);
		ASSERT_EQ(B_OK, file.InitCheck());
		// Something already in the file must go.
		ASSERT_EQ(30, file.WriteAt(0, "not a resource file, not at all", 30));
		// 5000 bytes is more than an empty resource file needs, so clobbering has to shorten the
		// file as well as overwrite its start.
		ASSERT_EQ(B_OK, file.SetSize(5000));
		BResources resources;
		ASSERT_EQ(B_OK, resources.SetTo(&file, true));
		EXPECT_EQ(0, resources.CountResources());
	}
	std::vector<uint8> bytes = ReadBytes(path);
	// 4 bytes of magic, 0x7AC = 1964 bytes up to the data, and a 16-byte info table make 1984.
	ASSERT_EQ(1984u, bytes.size());
	// An info table with no infos: 8 bytes of 0xFF, then the checksum word in its usual place 8
	// bytes before the end, then four zero bytes.
	const uint8 kTable[16] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0xFF,
		0xFF, 0, 0, 0, 0};
	EXPECT_EQ(0, memcmp(bytes.data() + 4 + 0x7AC, kTable, 16));
	EXPECT_EQ(0x7ACu, Word(bytes, 4 + 0xBC));
	EXPECT_EQ(16u, Word(bytes, 4 + 0xC0));
	ExpectExactLayout(bytes, {});

	BFile file(path.c_str(), B_READ_WRITE);
	BResources resources;
	// Opening without clobbering shows that a file with no resources is a sound file and not an
	// error.
	ASSERT_EQ(B_OK, resources.SetTo(&file, false));
	EXPECT_EQ(0, resources.CountResources());
	EXPECT_FALSE(resources.GetResourceInfo(0, nullptr, nullptr, nullptr, nullptr));
}

class ResourcesAddMany : public ::testing::TestWithParam<int> {};

// The writing object is gone before the bytes are compared, and a second object then reads the
// file afresh. Resources without a name are added with a null pointer, yet the reading loop
// compares every name with e.name, so that field must hold what a null name reads back as.
TEST_P(ResourcesAddMany, ReadBackExactlyAndLeaveTheCompactLayout)
{
	const int count = GetParam();
	ScratchFolder folder(true);
	std::string path = folder.Child("many.rsrc");
	std::vector<Expected> expected = Build(0, count);
	{
		BFile file(path.c_str(), B_READ_WRITE | B_CREATE_FILE);
		BResources resources(&file, true);
		ASSERT_EQ(B_OK, resources.InitCheck());
		for (const Expected& e : expected)
			ASSERT_EQ(B_OK, resources.AddResource(e.type, e.id, e.data.data(), e.data.size(),
				e.named ? e.name.c_str() : nullptr));
		// The same object lists what it added, at positions in the order added.
		ASSERT_EQ(count, resources.CountResources());
		type_code type;
		int32 id;
		const char* name;
		size_t length;
		ASSERT_TRUE(resources.GetResourceInfo(count - 1, &type, &id, &name, &length));
		EXPECT_EQ(expected.back().data.size(), length);
	}
	ExpectExactLayout(ReadBytes(path), expected);

	BFile file(path.c_str(), B_READ_ONLY);
	BResources resources(&file);
	ASSERT_EQ(B_OK, resources.InitCheck());
	ASSERT_EQ(count, resources.CountResources());
	for (int i = 0; i < count; i++) {
		type_code type;
		int32 id;
		const char* name;
		size_t length;
		ASSERT_TRUE(resources.GetResourceInfo(i, &type, &id, &name, &length));
		EXPECT_EQ(expected[size_t(i)].type, type);
		EXPECT_EQ(expected[size_t(i)].id, id);
		EXPECT_STREQ(expected[size_t(i)].name.c_str(), name);
		EXPECT_EQ(expected[size_t(i)].data.size(), length);
	}
}

// 117 resources fit the initial index and the 118th makes it grow, so these two counts test both
// sides of that step.
INSTANTIATE_TEST_SUITE_P(Counts, ResourcesAddMany, ::testing::Values(1, 117, 118, 1000));

TEST(ResourcesWrite, DataOfEveryResourceReadsBackIncludingDuplicates)
{
	ScratchFolder folder(true);
	std::string path = folder.Child("dup.rsrc");
	std::vector<Expected> expected;
	// 130 resources take the file past the growth of the index at the 118th, so data written
	// before and after it are both checked.
	for (int i = 0; i < 130; i++) {
		Expected e = MakeResource(i);
		e.type = 'DUPS';
		e.id = i;   // distinct ids make each one reachable by LoadResource
		expected.push_back(e);
	}
	// The twin takes the type and id of the first resource but the data of the fourth, so the two
	// can be told apart.
	Expected twin = MakeResource(3);
	twin.type = 'DUPS';
	twin.id = 0;
	{
		BFile file(path.c_str(), B_READ_WRITE | B_CREATE_FILE);
		BResources resources(&file, true);
		for (const Expected& e : expected)
			ASSERT_EQ(B_OK, resources.AddResource(e.type, e.id, e.data.data(), e.data.size(), e.name.c_str()));
		// A second resource with an existing type and id is added all the same.
		ASSERT_EQ(B_OK, resources.AddResource(twin.type, twin.id, twin.data.data(), twin.data.size(), "twin"));
		EXPECT_EQ(131, resources.CountResources());
	}
	BFile file(path.c_str(), B_READ_ONLY);
	BResources resources(&file);
	ASSERT_EQ(131, resources.CountResources());
	for (const Expected& e : expected) {
		// The odd starting value shows up if LoadResource leaves the size unset.
		size_t size = 99;
		// For id 0 this must find the first resource added, not the twin; the twin is reached by
		// its name below.
		const void* data = resources.LoadResource(e.type, e.id, &size);
		ASSERT_NE(nullptr, data) << e.id;
		ASSERT_EQ(e.data.size(), size);
		EXPECT_TRUE(SameBytes(e.data.data(), data, size)) << e.id;
	}
	size_t size;
	const void* twinData = resources.LoadResource('DUPS', "twin", &size);
	ASSERT_NE(nullptr, twinData);
	ASSERT_EQ(twin.data.size(), size);
	EXPECT_TRUE(SameBytes(twin.data.data(), twinData, size));
}

TEST(ResourcesWrite, GrowingTheIndexKeepsModeAndFileType)
{
	ScratchFolder folder(true);
	std::string path = folder.Child("typed.rsrc");
	BFile file(path.c_str(), B_READ_WRITE | B_CREATE_FILE);
	BResources resources(&file, true);
	ASSERT_EQ(B_OK, resources.InitCheck());
	BNodeInfo info(&file);
	// Setting the type may fail in the scratch folder, and then only the mode is checked.
	bool typed = info.SetType("application/x-be-resource") == B_OK;
	// The mode is changed after the object has opened the file, so a rewrite has to take it from
	// the file as it is then.
	ASSERT_EQ(0, chmod(path.c_str(), 0640));
	// The last of these adds outgrows the index and puts a new file under the name, which must
	// carry over the mode and type.
	for (int i = 0; i < 118; i++)
		ASSERT_EQ(B_OK, resources.AddResource('TEST', i, &i, sizeof(i), "n"));
	resources.Unset();

	struct stat st;
	ASSERT_EQ(0, stat(path.c_str(), &st));
	EXPECT_EQ(0640u, st.st_mode & 07777);
	if (typed) {
		// Opened by path, so that it reaches the file now under the name and not the one the first
		// BFile opened.
		BFile again(path.c_str(), B_READ_ONLY);
		BNodeInfo againInfo(&again);
		char type[B_MIME_TYPE_LENGTH];
		ASSERT_EQ(B_OK, againInfo.GetType(type));
		EXPECT_STREQ("application/x-be-resource", type);
	}
	// No temporary file is left beside it.
	int entries = 0;
	for (auto& entry : std::filesystem::directory_iterator(folder.Path())) {
		(void)entry;
		entries++;
	}
	EXPECT_EQ(1, entries);
}

// 120 adds pass the point where the file is rewritten, so the new copy must go under the current
// name. A writer that remembered the path it was opened with would bring the old name back.
TEST(ResourcesWrite, AFileMovedWhileOpenIsStillTheOneWritten)
{
	ScratchFolder folder(true);
	std::string path = folder.Child("before.rsrc");
	std::string moved = folder.Child("after.rsrc");
	BFile file(path.c_str(), B_READ_WRITE | B_CREATE_FILE);
	BResources resources(&file, true);
	ASSERT_EQ(0, rename(path.c_str(), moved.c_str()));
	for (int i = 0; i < 120; i++)
		ASSERT_EQ(B_OK, resources.AddResource('TEST', i, &i, sizeof(i), nullptr));
	resources.Unset();
	EXPECT_FALSE(Exists(path));
	BFile again(moved.c_str(), B_READ_ONLY);
	BResources reread(&again);
	EXPECT_EQ(120, reread.CountResources());
}

TEST(ResourcesWrite, ReadOnlyFileIsListedButNotWritten)
{
	ScratchFolder folder;
	std::string path = folder.Child("ro.rsrc");
	{
		BFile file(path.c_str(), B_READ_WRITE | B_CREATE_FILE);
		BResources resources(&file, true);
		ASSERT_EQ(B_OK, resources.AddResource('TEST', 1, "x", 1, "one"));
	}
	std::vector<uint8> before = ReadBytes(path);
	BFile file(path.c_str(), B_READ_ONLY);
	BResources resources;
	ASSERT_EQ(B_OK, resources.SetTo(&file, false));
	EXPECT_EQ(1, resources.CountResources());
	// SetTo accepts a read-only file when not clobbering, so the refusal comes only with the first
	// change.
	EXPECT_EQ(B_NOT_ALLOWED, resources.AddResource('TEST', 2, "y", 1, "two"));
	EXPECT_NE(B_OK, BResources().SetTo(&file, true));
	resources.Unset();
	EXPECT_EQ(before, ReadBytes(path));
}

// A failed SetTo leaves an empty object whose adds return B_NO_INIT, and the same object can then
// be set again with clobbering.
TEST(ResourcesWrite, ZeroLengthFileNeedsClobber)
{
	ScratchFolder folder;
	std::string path = folder.Child("zero.rsrc");
	BFile file(path.c_str(), B_READ_WRITE | B_CREATE_FILE);
	BResources resources;
	EXPECT_NE(B_OK, resources.SetTo(&file, false));
	EXPECT_NE(B_OK, resources.InitCheck());
	EXPECT_EQ(0, resources.CountResources());
	EXPECT_EQ(B_NO_INIT, resources.AddResource('TEST', 1, "x", 1, nullptr));
	ASSERT_EQ(B_OK, resources.SetTo(&file, true));
	EXPECT_EQ(B_OK, resources.AddResource('TEST', 1, "x", 1, nullptr));
}

TEST(ResourcesWrite, BadArgumentsAreRefused)
{
	ScratchFolder folder;
	std::string path = folder.Child("args.rsrc");
	BFile file(path.c_str(), B_READ_WRITE | B_CREATE_FILE);
	BResources resources(&file, true);
	// Null data are refused only with a non-zero length; the same call with length 0 succeeds
	// below.
	EXPECT_EQ(B_BAD_VALUE, resources.AddResource('TEST', 1, nullptr, 10, nullptr));
	// A name's size is stored in two bytes, so 70000 characters exceed the 65535 that fit. The
	// refused add must leave nothing in the listing.
	std::string longName(70000, 'n');
	EXPECT_NE(B_OK, resources.AddResource('TEST', 1, "x", 1, longName.c_str()));
	EXPECT_EQ(0, resources.CountResources());
	EXPECT_EQ(B_OK, resources.AddResource('TEST', 1, nullptr, 0, nullptr));
	size_t size = 7;
	// An empty resource loads as a non-null pointer with size 0, which keeps it distinct from a
	// resource that is not found.
	EXPECT_NE(nullptr, resources.LoadResource('TEST', 1, &size));
	EXPECT_EQ(0u, size);
	EXPECT_EQ(B_BAD_VALUE, BResources().SetTo(nullptr, false));
	BFile closed;
	EXPECT_EQ(B_BAD_VALUE, BResources().SetTo(&closed, true));
}

// The BFile is gone before the first add, so the object must write through a hold of its own.
// B_OPEN_AT_END must not push those writes to the end of the file, which the exact layout check at
// the end would show.
TEST(ResourcesWrite, TheObjectHoldsTheFileAfterTheBFileCloses)
{
	ScratchFolder folder;
	std::string path = folder.Child("hold.rsrc");
	BResources resources;
	{
		BFile file(path.c_str(), B_READ_WRITE | B_CREATE_FILE | B_OPEN_AT_END);
		ASSERT_EQ(B_OK, resources.SetTo(&file, true));
	}
	ASSERT_EQ(B_OK, resources.AddResource('TEST', 1, "abc", 3, "a"));
	ASSERT_EQ(B_OK, resources.AddResource('TEST', 2, "defg", 4, "b"));
	resources.Unset();
	Expected a{'TEST', 1, "a", true, {'a', 'b', 'c'}};
	Expected b{'TEST', 2, "b", true, {'d', 'e', 'f', 'g'}};
	ExpectExactLayout(ReadBytes(path), {a, b});
}
