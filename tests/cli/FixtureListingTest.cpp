// The resource files made on the platform list as their README describes
// them: position, type, ID, name and length of every resource, no more.
#include "CliSupport.h"
#include "FixtureListings.h"

#include <regex>

using namespace cli;

namespace {

struct Line {
	int index;
	std::string type;
	long id;
	std::string name;
	long length;

	bool operator==(const Line&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Line& line)
{
	return out << line.index << " '" << line.type << "' " << line.id << " \"" << line.name
		<< "\" " << line.length;
}

// The listing the fixtures' README gives, whose positions count from 0
// where tamsel-res counts from 1.
std::vector<Line> ReadmeListing(const std::string& leaf)
{
	std::vector<Line> lines;
	for (const fixtures::ListedResource& r : fixtures::ReadmeListing(leaf))
		lines.push_back({r.position + 1, r.type, r.id, r.name, r.length});
	return lines;
}

// tamsel-res's lines, read back into the same fields.
std::vector<Line> Listed(const std::string& path, std::string* holds)
{
	Result result = Run({"list", path});
	EXPECT_EQ(result.status, 0) << result.err;
	EXPECT_EQ(result.err, "");
	std::vector<Line> lines;
	std::istringstream out(result.out);
	std::regex pattern(
		R"re(^\s*(\d+)  '(.{4})'(?: B_\w+)?\s+(-?\d+)(?: '.{4}')?\s+(\d+)  "(.*)"\s{2,}(.+)$)re");
	std::string text;
	while (std::getline(out, text)) {
		std::smatch m;
		EXPECT_TRUE(std::regex_match(text, m, pattern)) << text;
		if (!m.empty()) {
			lines.push_back({std::stoi(m[1]), m[2], std::stol(m[3]), m[5], std::stol(m[4])});
			*holds += m[6].str() + "\n";
		}
	}
	return lines;
}

class FixtureListing : public testing::TestWithParam<const char*> {};

TEST_P(FixtureListing, MatchesTheReadme)
{
	std::string holds;
	std::vector<Line> expected = ReadmeListing(GetParam());
	ASSERT_FALSE(expected.empty());
	EXPECT_EQ(Listed(Fixture(std::string("rsrc/") + GetParam()), &holds), expected);
}

INSTANTIATE_TEST_SUITE_P(TamselRes, FixtureListing,
	testing::Values("stopwatch.rsrc", "begadu.rsrc", "becasso.rsrc"),
	[](const testing::TestParamInfo<const char*>& info) {
		return std::string(info.param).substr(0, std::string(info.param).find('.'));
	});

// What each resource holds, as the README says of begadu.rsrc: positions 2
// to 11 archived bitmaps (2 to 9 of 18 x 16 pixels), 15 a message.
TEST(FixtureListing, BegaduHoldsItsBitmapsAndItsMessage)
{
	std::string holds;
	Listed(Fixture("rsrc/begadu.rsrc"), &holds);
	std::vector<std::string> kinds;
	std::istringstream in(holds);
	for (std::string kind; std::getline(in, kind);)
		kinds.push_back(kind);
	ASSERT_EQ(kinds.size(), 16u);
	for (int i = 2; i <= 9; i++)
		EXPECT_EQ(kinds[i], "bitmap 18x16 B_RGBA32") << i;
	EXPECT_EQ(kinds[10].rfind("bitmap 94x81 ", 0), 0u) << kinds[10];
	EXPECT_EQ(kinds[11], "bitmap 48x48 B_RGBA32");
	EXPECT_EQ(kinds[15], "message 0x00000000");
	for (int i : {0, 1, 12, 13, 14})
		EXPECT_EQ(kinds[i], "data") << i;
}

}  // namespace
