// The older resource files people still have, opened in the window: the
// x86 ones list every resource their README gives, and one of the PowerPC
// era, which the window would open for writing, is refused with the usual
// alert.
#include "UiSession.h"
#include "FixtureListings.h"

#include <codes/Codes.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

#define REQUIRE_FIXTURE(relative) ASSERT_FIXTURE(FixturePath(relative))

struct Listed {
	uint32 type;
	int32 id;
	std::string name;
	long length;
};

// The listing the fixtures' README gives: type, ID, name and length of each
// resource, in position order.
std::vector<Listed> ReadmeListing(const std::string& leaf)
{
	std::vector<Listed> lines;
	for (const fixtures::ListedResource& r : fixtures::ReadmeListing(leaf)) {
		const std::string& type = r.type;
		uint32 code = uint32(uint8(type[0])) << 24 | uint32(uint8(type[1])) << 16
			| uint32(uint8(type[2])) << 8 | uint8(type[3]);
		lines.push_back({code, int32(r.id), r.name, r.length});
	}
	return lines;
}

// The header, then five lines for each resource. The "Index" line shows
// the resource's place counted from 1.
std::string ExpectedLog(const std::string& leaf, const std::vector<Listed>& resources)
{
	std::string log = "Resources Found In: " + leaf + "\n";
	for (size_t i = 0; i < resources.size(); i++) {
		char line[256];
		snprintf(line, sizeof(line), "Index = %3ld  Length = %ld\n", long(i + 1),
			resources[i].length);
		log += line;
		TypeString(resources[i].type, line);
		log += std::string("Type  = ") + line + "\n";
		Long2Str(resources[i].id, line);
		log += std::string("ID    = ") + line + "\n";
		log += "Name  = " + resources[i].name + "\n\n";
	}
	return log;
}

class OlderFileListing : public testing::TestWithParam<std::pair<const char*, size_t>> {};

}  // namespace

TEST_P(OlderFileListing, ListsEveryResourceInTheLog)
{
	std::string leaf = GetParam().first;
	std::string fixture = "rsrc-legacy/" + leaf;
	REQUIRE_FIXTURE(fixture.c_str());
	std::vector<Listed> resources = ReadmeListing(leaf);
	ASSERT_EQ(resources.size(), GetParam().second);

	UiSession session;
	std::string path = session.PathIn(leaf.c_str());
	ASSERT_TRUE(CopyFile(FixturePath(fixture.c_str()), path));
	session.OpenFile(path);
	std::string log = session.Log();
	std::string shown;
	EXPECT_FALSE(session.WaitForAlert("FileError", &shown, 0)) << shown;
	EXPECT_EQ(log, ExpectedLog(leaf, resources));
}

INSTANTIATE_TEST_SUITE_P(Fixtures, OlderFileListing,
	testing::Values(std::make_pair("videoshooter.rsrc", size_t(10)),
		std::make_pair("beaim-pix.rsrc", size_t(21))),
	[](const testing::TestParamInfo<std::pair<const char*, size_t>>& info) {
		std::string name = info.param.first;
		name = name.substr(0, name.find('.'));
		std::replace(name.begin(), name.end(), '-', '_');
		return name;
	});

// The window opens a file for reading and writing, which a file of the
// PowerPC era refuses: the open alert, and no file open.
TEST(OlderFileOpen, APowerPcEraFileShowsTheOpenAlert)
{
	REQUIRE_FIXTURE("rsrc-legacy/bepdf-test-ppc.rsrc");
	UiSession session;
	std::string path = session.PathIn("bepdf-test-ppc.rsrc");
	ASSERT_TRUE(CopyFile(FixturePath("rsrc-legacy/bepdf-test-ppc.rsrc"), path));
	session.OpenFile(path);
	std::string shown;
	ASSERT_TRUE(session.WaitForAlert("FileError", &shown)) << "no FileError alert";
	EXPECT_EQ(shown, "The File Named bepdf-test-ppc.rsrc Could Not Be Opened");
	session.DismissAlert("FileError");
	EXPECT_EQ(session.Log(), "");
	std::vector<UiSession::ItemState> items = session.MenuItems("File");
	ASSERT_EQ(items.size(), 7u);
	EXPECT_TRUE(items[1].enabled);    // "Open Resource"
	EXPECT_FALSE(items[2].enabled);   // "Close Resource"
	EXPECT_EQ(CountOpenDescriptorsOn(path), 0);
}
