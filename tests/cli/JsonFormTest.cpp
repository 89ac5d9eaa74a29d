// The JSON form that tamsel-res(1) states is the one list --json prints:
// every key, in the order given there, each value of the kind it says, and
// holds only ever one of the values it names.
#include "CliSupport.h"

#include <algorithm>
#include <regex>
#include <set>

using namespace cli;

namespace {

const std::string kManPage = TAMSEL_SOURCE_DIR "/data/tamsel-res.1";

struct Key {
	std::string name;
	std::vector<std::string> kinds;   // "string", "number", "null"
	std::string text;                 // what the page says of it
};

// The keys under .SH JSON: each .TP's next line names one (".B key"), the
// lines after it begin with its kinds ("string or null: ...").
std::vector<Key> StatedKeys()
{
	std::istringstream page(ReadWhole(kManPage));
	std::vector<std::string> lines;
	bool inSection = false;
	for (std::string line; std::getline(page, line);) {
		if (line.rfind(".SH ", 0) == 0) {
			inSection = line == ".SH JSON";
			continue;
		}
		if (inSection)
			lines.push_back(line);
	}
	std::vector<Key> keys;
	for (size_t i = 0; i + 1 < lines.size(); i++) {
		if (lines[i] != ".TP")
			continue;
		std::smatch m;
		std::string named = lines[i + 1];
		EXPECT_TRUE(std::regex_match(named, m, std::regex(R"(\.B (\w+))"))) << named;
		if (m.empty())
			continue;
		Key key{m[1], {}, ""};
		for (size_t k = i + 2; k < lines.size() && lines[k][0] != '.'; k++)
			key.text += lines[k] + " ";
		std::smatch kinds;
		EXPECT_TRUE(std::regex_search(key.text, kinds, std::regex(R"(^([a-z ]+):)")))
			<< key.name << ": " << key.text;
		std::istringstream words(kinds[1].str());
		for (std::string word; words >> word;) {
			if (word != "or")
				key.kinds.push_back(word);
		}
		keys.push_back(key);
	}
	return keys;
}

// Each object of a JSON listing as its keys in order and their values'
// kinds, read back by Python's parser; holds' value beside.
struct Object {
	std::vector<std::string> keys;
	std::vector<std::string> kinds;
	std::string holds;
};

std::vector<Object> ParsedObjects(const std::string& jsonPath, std::string* problem)
{
	std::string command =
		"python3 -c '\n"
		"import json, sys\n"
		"kind = lambda v: \"null\" if v is None else \"string\" if isinstance(v, str) else "
		"\"boolean\" if isinstance(v, bool) else \"number\" if isinstance(v, (int, float)) else "
		"\"other\"\n"
		"for o in json.load(open(sys.argv[1], encoding=\"utf-8\")):\n"
		"    print(\" \".join(o.keys()))\n"
		"    print(\" \".join(kind(v) for v in o.values()))\n"
		"    print(o.get(\"holds\"))\n"
		"' " + jsonPath + " 2>&1";
	std::vector<Object> objects;
	FILE* pipe = popen(command.c_str(), "r");
	if (pipe == nullptr) {
		*problem = "python3 could not be started";
		return objects;
	}
	std::string out;
	char buffer[4096];
	size_t n;
	while ((n = fread(buffer, 1, sizeof(buffer), pipe)) > 0)
		out.append(buffer, n);
	if (pclose(pipe) != 0) {
		*problem = out;
		return {};
	}
	std::istringstream lines(out);
	std::string keys, kinds, holds;
	while (std::getline(lines, keys) && std::getline(lines, kinds) && std::getline(lines, holds)) {
		Object object;
		std::istringstream k(keys), v(kinds);
		for (std::string word; k >> word;)
			object.keys.push_back(word);
		for (std::string word; v >> word;)
			object.kinds.push_back(word);
		object.holds = holds;
		objects.push_back(object);
	}
	return objects;
}

// A file with one resource of each kind list tells apart.
void MakeMixedFile(const TempFolder& folder)
{
	const std::string image = Fixture("images/png/basn6a08.png");
	Result bitmap = Run({"add", "mixed.rsrc", image, "--id", "1"}, {folder.Path()});
	ASSERT_EQ(bitmap.status, 0) << bitmap.err;
	Result picture = Run({"add", "mixed.rsrc", image, "--id", "ICON", "--picture"},
		{folder.Path()});
	ASSERT_EQ(picture.status, 0) << picture.err;
	std::vector<Stored> stored = ReadResources(folder / "mixed.rsrc");
	ASSERT_EQ(stored.size(), 2u);
	BMessage message('abcd');
	message.AddInt32("field", 7);
	stored.push_back({B_MESSAGE_TYPE, 3, "message", Flattened(message)});
	stored.push_back({0x01020304, -4, "bytes", std::string("\0\1\2", 3)});
	MakeResourceFile(folder / "mixed.rsrc", stored);
}

TEST(JsonForm, IsTheOneTheManPageStates)
{
	std::vector<Key> stated = StatedKeys();
	ASSERT_FALSE(stated.empty()) << kManPage << " has no keys under .SH JSON";
	TempFolder folder;
	MakeMixedFile(folder);
	ASSERT_FALSE(HasFatalFailure());
	Result listed = cli::Run({"list", "--json", "mixed.rsrc"}, {folder.Path()});
	ASSERT_EQ(listed.status, 0) << listed.err;
	ASSERT_TRUE(WriteWhole(folder / "list.json", listed.out));
	std::string problem;
	std::vector<Object> objects = ParsedObjects(folder / "list.json", &problem);
	ASSERT_EQ(objects.size(), 4u) << problem << "\n" << listed.out;

	std::vector<std::string> statedNames;
	for (const Key& key : stated)
		statedNames.push_back(key.name);
	std::set<std::string> holdsSeen;
	for (const Object& object : objects) {
		EXPECT_EQ(object.keys, statedNames) << listed.out;
		ASSERT_EQ(object.kinds.size(), object.keys.size());
		for (size_t i = 0; i < object.keys.size() && i < stated.size(); i++) {
			const std::vector<std::string>& allowed = stated[i].kinds;
			EXPECT_NE(std::find(allowed.begin(), allowed.end(), object.kinds[i]), allowed.end())
				<< object.keys[i] << " is " << object.kinds[i] << ": " << stated[i].text;
		}
		auto holds = std::find(statedNames.begin(), statedNames.end(), "holds");
		ASSERT_NE(holds, statedNames.end());
		const std::string& text = stated[size_t(holds - statedNames.begin())].text;
		EXPECT_NE(text.find("\"" + object.holds + "\""), std::string::npos)
			<< "holds " << object.holds << " is not among " << text;
		holdsSeen.insert(object.holds);
	}
	EXPECT_EQ(holdsSeen, (std::set<std::string>{"bitmap", "picture", "message", "data"}));
}

}  // namespace
