// The bash completion of tamsel-res, driven as readline drives it (the
// words of a line, the word at the cursor), in a bash that has loaded the
// bash-completion package's functions and in one that has not.
#include "CliSupport.h"

#include <algorithm>

using namespace cli;

namespace {

// Each test puts a few files in a temporary folder, hands one typed line to a child bash and
// compares the sorted words it offers with the expected ones. The line, the mode and the script
// paths reach the child as environment variables, which the driver text reads, and its output
// comes back through temporary files. Each line is run in both modes, with the bash-completion
// package loaded and without, and must give the same words either way.
const std::string kCompletion = TAMSEL_SOURCE_DIR "/data/tamsel-res.bash-completion";
const std::string kBashCompletion = "/usr/share/bash-completion/bash_completion";

// Completes the line as typed up to its end, as bash does on Tab, and
// prints what it offers one a line.
const char* const kDriver = R"(
if [[ $MODE == with ]]; then
	source "$BASH_COMPLETION" || exit 3
elif declare -F _init_completion >/dev/null; then
	exit 4
fi
source "$COMPLETION"
COMP_LINE=$LINE
COMP_POINT=${#COMP_LINE}
read -a COMP_WORDS <<<"$COMP_LINE"
[[ $COMP_LINE == *" " ]] && COMP_WORDS+=("")
COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
_tamsel_res
(( ${#COMPREPLY[@]} )) && printf '%s\n' "${COMPREPLY[@]}"
exit 0
)";

struct Completion {
	const char* name;
	const char* line;
	std::vector<std::string> offered;
};

// GoogleTest finds this by the argument's namespace, so it stays beside Completion; a failure then
// names the case instead of dumping its bytes.
void PrintTo(const Completion& c, std::ostream* out)
{
	*out << c.name;
}

std::vector<std::string> Lines(const std::string& text)
{
	std::vector<std::string> lines;
	std::istringstream in(text);
	for (std::string line; std::getline(in, line);)
		lines.push_back(line);
	return lines;
}

// Runs the driver in folder with tamsel-res (the one just built) on PATH.
Result Complete(const std::string& folder, const std::string& mode, const std::string& line)
{
	// mkstemp fills in the XXXXXX in place, so these are writable arrays, and unlink later needs
	// the filled-in names.
	char outName[] = "/tmp/tamsel-completion-out-XXXXXX";
	char errName[] = "/tmp/tamsel-completion-err-XXXXXX";
	int outFd = mkstemp(outName);
	int errFd = mkstemp(errName);
	Result result;
	pid_t child = fork();
	if (child == 0) {
		dup2(outFd, 1);
		dup2(errFd, 2);
		dup2(open("/dev/null", O_RDONLY), 0);
		if (chdir(folder.c_str()) != 0)
			_exit(126);
		// The build folder goes first, so that its tamsel-res is found ahead of an installed one.
		std::string path = std::string(TAMSEL_BINARY_DIR) + ":" + getenv("PATH");
		setenv("PATH", path.c_str(), 1);
		setenv("MODE", mode.c_str(), 1);
		setenv("LINE", line.c_str(), 1);
		setenv("COMPLETION", kCompletion.c_str(), 1);
		setenv("BASH_COMPLETION", kBashCompletion.c_str(), 1);
		execlp("bash", "bash", "--norc", "--noprofile", "-c", kDriver, nullptr);
		// Reached only when bash cannot be started; _exit skips the buffers and exit handlers
		// copied from the test process.
		_exit(127);
	}
	int status = 0;
	waitpid(child, &status, 0);
	// A death by signal 9 becomes 137, as a shell reports it.
	result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
	// The child wrote through the same open files, which moved the shared offset to the end of its
	// output, so both are rewound before reading.
	lseek(outFd, 0, SEEK_SET);
	lseek(errFd, 0, SEEK_SET);
	result.out = Slurp(outFd);
	result.err = Slurp(errFd);
	close(outFd);
	close(errFd);
	unlink(outName);
	unlink(errName);
	return result;
}

class BashCompletion
	: public testing::TestWithParam<std::tuple<Completion, const char*>> {};

}  // namespace

TEST_P(BashCompletion, OffersWhatTheLineCanTake)
{
	const auto& [c, mode] = GetParam();
	TempFolder folder;
	// 101 is used by two types but expected once among the ids, and 'ABCD' is expected in both
	// forms, as 1094861636 (0x41424344) and as characters.
	MakeResourceFile(folder / "c.rsrc", {{'ICON', 101, "app icon", "x"},
		{'MICN', 101, "logo", "y"}, {B_RAW_TYPE, 'ABCD', "list", "z"}});
	ASSERT_FALSE(HasFatalFailure());
	ASSERT_TRUE(WriteWhole(folder / "pic.png", ""));
	ASSERT_TRUE(WriteWhole(folder / "notes.txt", ""));
	std::filesystem::create_directory(folder / "sub");
	if (std::string(mode) == "with") {
		ASSERT_TRUE(std::filesystem::exists(kBashCompletion)) << "scripts/setup.sh --test installs it";
	}
	Result result = Complete(folder.Path(), mode, c.line);
	// 3 means the package's script failed to load, 4 that its functions were there in the mode
	// without them.
	EXPECT_EQ(result.status, 0) << result.err;
	// Nothing on the terminal but the line being completed.
	EXPECT_EQ(result.err, "");
	// Readline sorts what it shows.
	std::vector<std::string> offered = Lines(result.out);
	std::sort(offered.begin(), offered.end());
	std::vector<std::string> expected = c.offered;
	std::sort(expected.begin(), expected.end());
	EXPECT_EQ(offered, expected) << c.line;
}

INSTANTIATE_TEST_SUITE_P(TamselRes, BashCompletion,
	testing::Combine(testing::Values(
		Completion{"Commands", "tamsel-res ex", {"extract"}},
		Completion{"Options", "tamsel-res extract c.rsrc --r", {"--raw"}},
		Completion{"TheResourceFile", "tamsel-res list c.", {"c.rsrc"}},
		Completion{"ImagesAndFoldersForAdd", "tamsel-res add c.rsrc ", {"pic.png", "sub"}},
		Completion{"FoldersForDump", "tamsel-res dump c.rsrc -o ", {"sub"}},
		Completion{"IdsOfTheFile", "tamsel-res extract c.rsrc --id ",
			{"101", "1094861636", "ABCD"}},
		Completion{"IdsByTheirCharacters", "tamsel-res remove c.rsrc --id A", {"ABCD"}},
		Completion{"NamesOfTheFile", "tamsel-res rename c.rsrc --name l", {"logo", "list"}},
		Completion{"ANameWithABlankIsQuoted", "tamsel-res extract c.rsrc --name app",
			{"app\\ icon"}},
		Completion{"TypesOfTheFile", "tamsel-res extract c.rsrc --type ", {"ICON", "MICN", "RAWT"}},
		Completion{"TheFileAfterOptions", "tamsel-res extract --type MICN c.rsrc --name lo",
			{"logo"}},
		Completion{"NoValuesOfAMissingFile", "tamsel-res extract gone.rsrc --id ", {}},
		Completion{"NoValuesForANewId", "tamsel-res add c.rsrc --id ", {}}),
		testing::Values("with", "without")),
	[](const testing::TestParamInfo<std::tuple<Completion, const char*>>& info) {
		return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param)
			+ "BashCompletion";
	});
