// Files of the PowerPC era: a "Joy!resf" header, then the resource area in
// big- or little-endian order. They are read, their data as stored, and
// never written: a writer is refused them, though clobbering still makes a
// new x86 file of one.
#include <fcntl.h>
#include <sys/stat.h>

#include "StorageTestSupport.h"

using namespace storage_test;

namespace {

constexpr size_t kLegacyBase = 40;

// The layout's words in the order asked for.
void PutOrdered(std::vector<uint8>& bytes, size_t at, uint32 value, bool big)
{
	for (int i = 0; i < 4; i++)
		bytes[at + size_t(i)] = uint8(value >> (big ? 24 - 8 * i : 8 * i));
}

// The x86 file this kit writes, turned into one of the PowerPC era: the
// 40-byte header and the same area with every word of the header, index and
// info table in the order asked for. The data stays byte for byte.
std::vector<uint8> ToLegacy(const std::vector<uint8>& x86, bool big)
{
	std::vector<uint8> area(x86.begin() + 4, x86.end());
	const size_t count = Word(area, 4);
	const size_t dataStart = 0x44 + (132 + 12 * count + 0x5FF) / 0x600 * 0x600 + 0x168;
	const size_t table = Word(area, 0x44 + 120);
	const size_t tableSize = Word(area, 0x44 + 124);
	std::vector<uint8> out(area);
	for (size_t at = 0; at < dataStart; at += 4)
		PutOrdered(out, at, Word(area, at), big);
	// The table: type, then (id, index, name size, name) infos, runs closed
	// by the separator, which reads the same in either order.
	size_t at = table;
	const size_t end = table + tableSize - 8;
	while (at < end) {
		PutOrdered(out, at, Word(area, at), big);
		at += 4;
		while (Word(area, at) != 0xFFFFFFFF || Word(area, at + 4) != 0xFFFFFFFF) {
			PutOrdered(out, at, Word(area, at), big);
			PutOrdered(out, at + 4, Word(area, at + 4), big);
			uint16 nameSize = uint16(area[at + 8] | area[at + 9] << 8);
			out[at + 8] = uint8(big ? nameSize >> 8 : nameSize);
			out[at + 9] = uint8(big ? nameSize : nameSize >> 8);
			at += 10 + nameSize;
		}
		at += 8;
	}
	PutOrdered(out, end, Checksum(out.data() + table, end - table), big);
	static const char kMagic[] = "Joy!resf";
	std::vector<uint8> file(kMagic, kMagic + 8);
	file.resize(kLegacyBase + out.size(), 0);
	std::copy(out.begin(), out.end(), file.begin() + kLegacyBase);
	return file;
}

void ExpectHoldsExactly(BResources& resources, const std::vector<Expected>& expected)
{
	ASSERT_EQ(int32(expected.size()), resources.CountResources());
	for (size_t i = 0; i < expected.size(); i++) {
		SCOPED_TRACE(i);
		type_code type = 0;
		int32 id = 0;
		const char* name = nullptr;
		size_t length = 0;
		ASSERT_TRUE(resources.GetResourceInfo(int32(i), &type, &id, &name, &length));
		EXPECT_EQ(expected[i].type, type);
		EXPECT_EQ(expected[i].id, id);
		EXPECT_EQ(expected[i].name, name);
		size_t size = 0;
		const void* data = resources.LoadResourceAt(int32(i), &size);
		ASSERT_NE(nullptr, data);
		ASSERT_EQ(expected[i].data.size(), size);
		EXPECT_TRUE(SameBytes(data, expected[i].data.data(), size));
	}
}

class ResourcesLegacy : public ::testing::TestWithParam<bool> {};

}  // namespace

// Every resource reads back as the kit wrote it, in either byte order: the
// words of the layout are the file's order, the data the bytes stored.
TEST_P(ResourcesLegacy, ReadsEitherOrderWithDataAsStored)
{
	ScratchFolder folder(true);
	std::vector<Expected> expected = UniqueRange(0, 12);
	std::vector<uint8> legacy = ToLegacy(SeedBytes(folder, 12), GetParam());
	std::string path = folder.Child("old.rsrc");
	WriteBytes(path, legacy);
	BFile file(path.c_str(), B_READ_ONLY);
	BResources resources;
	ASSERT_EQ(B_OK, resources.SetTo(&file, false));
	EXPECT_TRUE(resources.IsLegacyFormat());
	ExpectHoldsExactly(resources, expected);
	char probe[3] = {};
	ASSERT_EQ(B_OK, resources.ReadResource(expected[1].type, expected[1].id, probe, 1, 3));
	EXPECT_TRUE(SameBytes(probe, expected[1].data.data() + 1, 3));
}

// A writer is refused the file and changes nothing; clobbering makes it a
// new, empty x86 file, as "New Resource" over it asks.
TEST_P(ResourcesLegacy, WritersAreRefusedButClobberingMakesANewFile)
{
	ScratchFolder folder(true);
	std::vector<uint8> legacy = ToLegacy(SeedBytes(folder, 5), GetParam());
	std::string path = folder.Child("old.rsrc");
	WriteBytes(path, legacy);
	{
		BFile file(path.c_str(), B_READ_WRITE);
		BResources resources;
		EXPECT_EQ(B_LEGACY_RESOURCE_FILE, resources.SetTo(&file, false));
		EXPECT_EQ(B_LEGACY_RESOURCE_FILE, resources.InitCheck());
		EXPECT_EQ(0, resources.CountResources());
		EXPECT_FALSE(resources.IsLegacyFormat());
		EXPECT_EQ(B_NO_INIT, resources.AddResource('RAWT', 1, "x", 1));
	}
	EXPECT_EQ(legacy, ReadBytes(path));
	{
		BFile file(path.c_str(), B_READ_WRITE);
		BResources resources;
		ASSERT_EQ(B_OK, resources.SetTo(&file, true));
		EXPECT_FALSE(resources.IsLegacyFormat());
		EXPECT_EQ(0, resources.CountResources());
	}
	std::vector<uint8> fresh = ReadBytes(path);
	ASSERT_EQ(1984u, fresh.size());
	EXPECT_EQ(0, memcmp(fresh.data(), "RS\0\0", 4));
}

INSTANTIATE_TEST_SUITE_P(Orders, ResourcesLegacy, ::testing::Values(true, false),
	[](const ::testing::TestParamInfo<bool>& info) {
		return std::string(info.param ? "BigEndian" : "LittleEndian");
	});

// The platform's own files of that era open for reading and say so; those of
// the x86 layout do not.
TEST(ResourcesLegacyFiles, PlatformFilesOpenForReadingOnly)
{
	struct Case {
		const char* name;
		bool legacy;
	};
	const Case cases[] = {
		{"rsrc-legacy/filetypes-ppc.rsrc", true},
		{"rsrc-legacy/bepdf-test-ppc.rsrc", true},
		{"rsrc-legacy/trackeraddon-joy.rsrc", true},
		{"rsrc-legacy/videoshooter.rsrc", false},
		{"rsrc/stopwatch.rsrc", false},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.name);
		std::string path = Fixture(c.name);
		ASSERT_TRUE(Exists(path)) << "fixture missing: " << path;
		BFile file(path.c_str(), B_READ_ONLY);
		BResources resources;
		ASSERT_EQ(B_OK, resources.SetTo(&file, false));
		EXPECT_EQ(c.legacy, resources.IsLegacyFormat());
		EXPECT_GT(resources.CountResources(), 0);
	}
}
