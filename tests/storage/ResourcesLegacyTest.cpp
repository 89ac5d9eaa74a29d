// Files of the PowerPC era: a "Joy!resf" header, then the resource area in
// big- or little-endian order. They are read, their data as stored, and
// never written: a writer is refused them, though clobbering still makes a
// new x86 file of one.
#include <fcntl.h>
#include <sys/stat.h>

#include "StorageTestSupport.h"

using namespace storage_test;

namespace {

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
		{"rsrc-legacy/land-ppc.rsrc", true},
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
		if (!c.legacy)
			continue;
		// A copy of it open for writing is refused, and left as it was.
		ScratchFolder folder(true);
		std::string copy = folder.Child("copy.rsrc");
		const std::vector<uint8> bytes = ReadBytes(path);
		WriteBytes(copy, bytes);
		BFile writable(copy.c_str(), B_READ_WRITE);
		BResources writer;
		EXPECT_EQ(B_LEGACY_RESOURCE_FILE, writer.SetTo(&writable, false));
		EXPECT_EQ(bytes, ReadBytes(copy));
	}
}
