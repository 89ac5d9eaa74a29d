// Writing the resources of a file made on the platform, one by one in their
// order, into a new file gives back that file byte for byte: what this kit
// writes is laid out exactly as the platform lays it out.
#include <gtest/gtest.h>

#include <storage/File.h>
#include <storage/Resources.h>

#include <string>
#include <vector>

#include "StorageTestSupport.h"

using namespace storage_test;

class ResourcesRewrite : public ::testing::TestWithParam<const char*> {};

TEST_P(ResourcesRewrite, AddingAPlatformFilesResourcesInOrderReproducesIt)
{
	const std::string original = Fixture(std::string("rsrc/") + GetParam());
	ASSERT_FIXTURE(original);
	ScratchFolder folder;
	const std::string copy = folder.Child(GetParam());
	{
		BFile in(original.c_str(), B_READ_ONLY);
		BResources source;
		ASSERT_EQ(source.SetTo(&in, false), B_OK);
		BFile out(copy.c_str(), B_READ_WRITE | B_CREATE_FILE | B_ERASE_FILE);
		BResources target;
		ASSERT_EQ(target.SetTo(&out, true), B_OK);
		for (int32 i = 0; i < source.CountResources(); i++) {
			type_code type = 0;
			int32 id = 0;
			const char* name = nullptr;
			size_t length = 0;
			ASSERT_TRUE(source.GetResourceInfo(i, &type, &id, &name, &length));
			const std::string keptName = name != nullptr ? name : "";
			std::vector<char> data(length);
			ASSERT_EQ(source.ReadResource(type, id, data.data(), 0, length), B_OK);
			ASSERT_EQ(target.AddResource(type, id, data.data(), length, keptName.c_str()), B_OK);
		}
	}
	EXPECT_EQ(ReadBytes(copy), ReadBytes(original));
}

INSTANTIATE_TEST_SUITE_P(Fixtures, ResourcesRewrite,
	::testing::Values("stopwatch.rsrc", "begadu.rsrc", "becasso.rsrc"),
	[](const ::testing::TestParamInfo<const char*>& info) {
		std::string name = info.param;
		return name.substr(0, name.find('.'));
	});
