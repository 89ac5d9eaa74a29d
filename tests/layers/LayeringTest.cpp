// The folders are the layers: a source file may include files of its own
// folder and of the folders that folder stands on, and nothing above. The
// table below is the whole layering; every #include of the platform and the
// program is checked against it.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace fs = std::filesystem;

namespace {

struct Layer {
	const char* folder;
	std::vector<std::string> mayInclude;
};

// The kits a program folder reaches the platform through. The display server
// and the test driver are the platform's own business.
const std::vector<std::string> kProgramKits = {"platform/support", "platform/app",
	"platform/storage", "platform/interface", "platform/translation", "platform/filepanel"};

std::vector<std::string> Kits(std::vector<std::string> folders)
{
	folders.insert(folders.end(), kProgramKits.begin(), kProgramKits.end());
	return folders;
}

// Bottom to top. A folder's subfolders (detail/, the backends, the
// translators) belong to it.
const std::vector<Layer> kLayers = {
	{"platform/support", {}},
	{"platform/app", {"platform/support"}},
	{"platform/storage", {"platform/support", "platform/app"}},
	{"platform/display", {"platform/support", "platform/app"}},
	{"platform/interface", {"platform/support", "platform/app", "platform/display"}},
	// BBitmap is what the translators make.
	{"platform/translation", {"platform/support", "platform/app", "platform/storage",
		"platform/interface"}},
	{"platform/filepanel", {"platform/support", "platform/app", "platform/storage",
		"platform/interface"}},
	{"platform/testing", {"platform/support", "platform/app", "platform/storage",
		"platform/display", "platform/interface", "platform/translation",
		"platform/filepanel"}},
	{"codes", {"platform/support"}},
	{"import", Kits({})},
	{"textwindow", Kits({})},
	{"namedialog", Kits({"codes"})},
	{"resourcewindow", Kits({"codes", "import", "textwindow", "namedialog"})},
	{"app", Kits({"codes", "import", "textwindow", "namedialog", "resourcewindow"})},
	// The command line shares the import road and nothing of the windows.
	{"cli", Kits({"codes", "import"})},
};

// Includes that still climb while the code they name is being moved. Each
// entry is an including path (or its beginning) and an included path (or its
// beginning). An entry that no include matches any more fails as well, so
// that the list is emptied as the moves land.
struct Exception {
	const char* from;
	const char* to;
};

const std::vector<Exception> kKnownClimbs = {
	// BMessage carries entry_ref fields, and entry_ref is declared by the
	// storage kit.
	{"platform/app/Message.cpp", "platform/storage/Entry.h"},
};

// The folders the build gives as include roots, in the order it searches them.
const char* const kIncludeRoots[] = {"", "platform/"};

// Folders of the tree that hold no platform or program sources.
const char* const kNotLayers[] = {"tests", "bench", "fuzz", "data", "docs", "scripts"};

struct Include {
	std::string file;
	int line;
	std::string written;
	std::string target;
};

struct Climb {
	std::string file;
	int line;
	std::string written;
	std::string reason;
};

bool StartsWith(const std::string& text, const std::string& prefix)
{
	return text.compare(0, prefix.size(), prefix) == 0;
}

// The table's folder that path lies in, or "" for none.
std::string LayerOf(const std::string& path)
{
	std::string best;
	for (const Layer& layer : kLayers) {
		std::string folder = layer.folder;
		if (StartsWith(path, folder + "/") && folder.size() > best.size())
			best = folder;
	}
	return best;
}

const Layer* FindLayer(const std::string& folder)
{
	for (const Layer& layer : kLayers) {
		if (folder == layer.folder)
			return &layer;
	}
	return nullptr;
}

// Build trees hold generated sources of their own.
bool IsSkippedFolder(const fs::path& folder, const fs::path& root)
{
	std::string name = folder.filename().string();
	if (name.empty() || name[0] == '.' || fs::exists(folder / "CMakeCache.txt"))
		return true;
	if (folder.parent_path() != root)
		return false;
	return std::find(std::begin(kNotLayers), std::end(kNotLayers), name) != std::end(kNotLayers);
}

std::vector<std::string> SourceFiles(const fs::path& root)
{
	std::vector<std::string> files;
	for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator();
		++it) {
		if (it->is_directory()) {
			if (IsSkippedFolder(it->path(), root))
				it.disable_recursion_pending();
			continue;
		}
		std::string extension = it->path().extension().string();
		if (extension == ".h" || extension == ".cpp")
			files.push_back(fs::relative(it->path(), root).generic_string());
	}
	std::sort(files.begin(), files.end());
	return files;
}

// Where written resolves in the tree, as the compiler would find it: next
// to the including file for a quoted include, then in the include roots.
// Empty for a header from outside the tree.
std::string Resolve(const fs::path& root, const std::string& file, const std::string& written,
	bool quoted, std::string* ambiguity)
{
	if (quoted) {
		fs::path local = (fs::path(file).parent_path() / written).lexically_normal();
		if (fs::is_regular_file(root / local))
			return local.generic_string();
	}
	std::vector<std::string> found;
	for (const char* includeRoot : kIncludeRoots) {
		fs::path candidate = (fs::path(includeRoot) / written).lexically_normal();
		if (fs::is_regular_file(root / candidate))
			found.push_back(candidate.generic_string());
	}
	if (found.size() > 1)
		*ambiguity = found[0] + " and " + found[1];
	return found.empty() ? std::string() : found[0];
}

std::vector<Include> IncludesOf(const fs::path& root, const std::string& file,
	std::vector<Climb>* climbs)
{
	static const std::regex kInclude(R"(^\s*#\s*include\s*([<"])([^>"]+)[>"])");
	std::vector<Include> includes;
	std::ifstream in(root / file);
	std::string text;
	for (int line = 1; std::getline(in, text); line++) {
		std::smatch match;
		if (!std::regex_search(text, match, kInclude))
			continue;
		std::string ambiguity;
		std::string target = Resolve(root, file, match[2], match[1] == "\"", &ambiguity);
		if (!ambiguity.empty())
			climbs->push_back({file, line, match[2], "could be either " + ambiguity});
		if (!target.empty())
			includes.push_back({file, line, match[2], target});
	}
	return includes;
}

bool IsKnownClimb(const Include& include, std::vector<bool>* used)
{
	for (size_t i = 0; i < kKnownClimbs.size(); i++) {
		if (StartsWith(include.file, kKnownClimbs[i].from)
			&& StartsWith(include.target, kKnownClimbs[i].to)) {
			(*used)[i] = true;
			return true;
		}
	}
	return false;
}

// Why include climbs, or "" when the table lets it through.
std::string ClimbReason(const Include& include)
{
	std::string from = LayerOf(include.file);
	std::string to = LayerOf(include.target);
	if (to.empty())
		return include.target + " lies in no layer";
	// Internal headers are for their own kit only.
	if (include.target.find("/detail/") != std::string::npos && from != to)
		return include.target + " is internal to " + to;
	if (from == to)
		return "";
	const Layer* layer = FindLayer(from);
	if (std::find(layer->mayInclude.begin(), layer->mayInclude.end(), to)
		!= layer->mayInclude.end())
		return "";
	return from + " may not include " + to;
}

// Every climbing include under root, with the known climbs let through
// unless exceptions is false. Known climbs that nothing matches are reported
// as well.
std::vector<Climb> FindClimbs(const fs::path& root, bool exceptions)
{
	std::vector<Climb> climbs;
	std::vector<bool> used(kKnownClimbs.size(), false);
	for (const std::string& file : SourceFiles(root)) {
		if (LayerOf(file).empty()) {
			climbs.push_back({file, 0, "", "lies in no layer of the table"});
			continue;
		}
		for (const Include& include : IncludesOf(root, file, &climbs)) {
			std::string reason = ClimbReason(include);
			if (reason.empty() || (exceptions && IsKnownClimb(include, &used)))
				continue;
			climbs.push_back({include.file, include.line, include.written, reason});
		}
	}
	for (size_t i = 0; exceptions && i < kKnownClimbs.size(); i++) {
		if (!used[i]) {
			climbs.push_back({kKnownClimbs[i].from, 0, kKnownClimbs[i].to,
				"known climb that no include makes any more: take it off the list"});
		}
	}
	return climbs;
}

std::string Describe(const std::vector<Climb>& climbs)
{
	std::ostringstream out;
	for (const Climb& climb : climbs) {
		out << climb.file << ":" << climb.line << ": #include " << climb.written << ": "
			<< climb.reason << "\n";
	}
	return out.str();
}

class ScratchTree {
public:
	ScratchTree()
		:
		fRoot(fs::temp_directory_path() / ("tamsel-layers-" + std::to_string(::getpid())))
	{
		fs::remove_all(fRoot);
	}
	~ScratchTree() { fs::remove_all(fRoot); }

	void Write(const std::string& path, const std::string& text)
	{
		fs::create_directories((fRoot / path).parent_path());
		std::ofstream(fRoot / path) << text;
	}

	const fs::path& Root() const { return fRoot; }

private:
	fs::path fRoot;
};

TEST(Layering, NoIncludeOfThePlatformOrTheProgramClimbs)
{
	fs::path root = TAMSEL_SOURCE_DIR;
	ASSERT_TRUE(fs::is_directory(root / "platform")) << "no platform/ under " << root;
	std::vector<Climb> climbs = FindClimbs(root, true);
	EXPECT_TRUE(climbs.empty()) << Describe(climbs);
}

struct TreeCase {
	const char* name;
	const char* file;
	const char* text;
	// The reported line, or 0 when the tree is sound.
	int line;
	const char* reason;
};

const TreeCase kTreeCases[] = {
	{"relative_climb", "platform/support/Locker.cpp", "#include \"Locker.h\"\n#include \"../app/Looper.h\"\n",
		2, "platform/support may not include platform/app"},
	{"rooted_climb", "platform/display/Backend.h", "#pragma once\n\n#include <interface/Window.h>\n",
		3, "platform/display may not include platform/interface"},
	{"program_reaches_display", "resourcewindow/TSWindow.cpp", "#include <display/Backend.h>\n",
		1, "resourcewindow may not include platform/display"},
	{"command_line_reaches_window", "cli/main.cpp", "#include <resourcewindow/TSWindow.h>\n",
		1, "cli may not include resourcewindow"},
	{"other_kits_detail", "platform/interface/View.cpp", "#include <app/detail/MessageFormat.h>\n",
		1, "platform/app/detail/MessageFormat.h is internal to platform/app"},
	{"own_subfolder", "platform/display/sdl/SdlBackend.cpp", "#include \"../Backend.h\"\n#include <app/Looper.h>\n",
		0, ""},
	{"system_header", "platform/support/Locker.cpp", "#include <pthread.h>\n#include <sys/types.h>\n",
		0, ""},
};

class LayeringTree : public testing::TestWithParam<TreeCase> {};

// The checker itself, on a small tree: every header the cases include exists
// in it, so that each include resolves as it would in the real tree.
TEST_P(LayeringTree, NamesTheFileTheLineAndTheInclude)
{
	const TreeCase& c = GetParam();
	ScratchTree tree;
	for (const char* header : {"platform/support/Locker.h", "platform/app/Looper.h",
			"platform/app/detail/MessageFormat.h", "platform/interface/Window.h",
			"platform/display/Backend.h", "resourcewindow/TSWindow.h"})
		tree.Write(header, "#pragma once\n");
	tree.Write(c.file, c.text);

	std::vector<Climb> climbs = FindClimbs(tree.Root(), false);
	if (c.line == 0) {
		EXPECT_TRUE(climbs.empty()) << Describe(climbs);
		return;
	}
	ASSERT_EQ(climbs.size(), 1u) << Describe(climbs);
	EXPECT_EQ(climbs[0].file, c.file);
	EXPECT_EQ(climbs[0].line, c.line);
	EXPECT_EQ(climbs[0].reason, c.reason);
	EXPECT_NE(std::string(c.text).find(climbs[0].written), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Cases, LayeringTree, testing::ValuesIn(kTreeCases),
	[](const testing::TestParamInfo<TreeCase>& info) { return std::string(info.param.name); });

TEST(Layering, AFileOutsideEveryLayerIsNamed)
{
	ScratchTree tree;
	tree.Write("platform/unknown/Thing.cpp", "int x;\n");
	std::vector<Climb> climbs = FindClimbs(tree.Root(), false);
	ASSERT_EQ(climbs.size(), 1u) << Describe(climbs);
	EXPECT_EQ(climbs[0].file, "platform/unknown/Thing.cpp");
}

TEST(Layering, AKnownClimbThatNoIncludeMakesIsReported)
{
	ScratchTree tree;
	tree.Write("platform/support/Locker.cpp", "int x;\n");
	std::vector<Climb> climbs = FindClimbs(tree.Root(), true);
	EXPECT_EQ(climbs.size(), kKnownClimbs.size()) << Describe(climbs);
}

}  // namespace
