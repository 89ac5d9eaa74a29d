// The listings the fixtures' README gives for its resource files: under
// "<leaf> (", a block of one line per resource.
#pragma once

#include "Fixtures.h"

#include <gtest/gtest.h>

#include <fstream>
#include <ostream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace fixtures {

struct ListedResource {
	int position;   // from 0, as the README counts
	std::string type;   // its four characters
	long id;
	std::string name;
	long length;
	std::string head;   // the first four data bytes in hex; empty where not given

	bool operator==(const ListedResource&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const ListedResource& line)
{
	out << line.position << " '" << line.type << "' " << line.id << " \"" << line.name << "\" "
		<< line.length;
	return line.head.empty() ? out : out << " " << line.head;
}

inline std::vector<ListedResource> ReadmeListing(const std::string& leaf)
{
	std::ifstream in(Path("README.md"));
	std::stringstream whole;
	whole << in.rdbuf();
	std::string readme = whole.str();
	std::vector<ListedResource> lines;
	size_t start = readme.find("\n" + leaf + " (");
	EXPECT_NE(start, std::string::npos) << leaf << " is not in the README";
	if (start == std::string::npos)
		return lines;
	size_t open = readme.find("```\n", start);
	size_t close = readme.find("```", open + 4);
	std::istringstream block(readme.substr(open + 4, close - open - 4));
	std::regex pattern(
		R"re(^\s*(\d+) '(.{4})'\s+(\d+) "(.*)"\s+(\d+)(?:\s+([0-9a-f]{8}))?\s*$)re");
	std::string text;
	while (std::getline(block, text)) {
		std::smatch m;
		if (std::regex_match(text, m, pattern)) {
			lines.push_back({std::stoi(m[1]), m[2], std::stol(m[3]), m[4], std::stol(m[5]),
				m[6].matched ? std::string(m[6]) : std::string()});
		}
	}
	return lines;
}

}  // namespace fixtures
