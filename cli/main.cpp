// tamsel-res: resource files from the command line. No display is needed:
// it reads and writes files through the same kits as the window program,
// and images take the same road into them.
#include "CommandLine.h"
#include "Commands.h"
#include "OutputFile.h"
#include "ResourceTool.h"

#include <csignal>
#include <cstdio>
#include <cstring>

namespace {

// RunCommandLine finds a command by its exact name and takes the first match, so names must
// differ. PrintOverview lists the commands in this order. Each help text ends with its own
// newline, because ShowHelp adds none. The closing true sets changesFile, which makes
// RunCommandLine defer SIGINT and SIGTERM before the command runs.
const Command kCommands[] = {
	{"list", "tamsel-res list FILE... [--json]",
		"Lists every resource of each FILE, one line each: position (from 1), type (and\n"
		"its name), ID (and its four characters), size, name, and what it holds.\n"
		"  --json   the same as one JSON array of objects (see tamsel-res(1))\n",
		RunList},
	{"add", "tamsel-res add FILE IMAGE... [--id ID] [--name NAME] [--picture] [--replace]",
		"Stores each IMAGE in FILE as the window program does: a B_RAW_TYPE resource\n"
		"holding an archived bitmap, or with --picture an archived picture drawing it.\n"
		"FILE is created when missing. All the images go in as one change: an image\n"
		"that cannot be read, or a full disk, leaves FILE as it was.\n"
		"  --id ID      decimal, or up to four characters ('ICON'); default 0; with\n"
		"               several images, decimal IDs count up from ID\n"
		"  --name NAME  the resource name; default the image's file name (stdin for -)\n"
		"  --picture    store pictures instead of bitmaps\n"
		"  --replace    replace a resource of the same type and ID\n",
		RunAdd, true},
	{"extract",
		"tamsel-res extract FILE (--id ID | --name NAME | --index N) [--type TYPE] [--raw] "
		"[-o OUT]",
		"Writes one resource to OUT (default: standard output): an archived bitmap or\n"
		"picture as a PNG with its alpha, anything else as its bytes.\n"
		"  --index N    the resource at position N, as list numbers them, from 1\n"
		"  --type TYPE  only resources of this type (four characters, or 0x and eight\n"
		"               hex digits)\n"
		"  --raw        the resource's bytes, whatever it holds\n"
		"  -o OUT       the file to write; - for standard output even if a terminal\n",
		RunExtract},
	{"remove", "tamsel-res remove FILE (--id ID | --name NAME | --index N) [--type TYPE]",
		"Removes one resource from FILE.\n", RunRemove, true},
	{"rename",
		"tamsel-res rename FILE (--id ID | --name NAME | --index N) [--type TYPE] "
		"[--new-id ID] [--new-name NAME]",
		"Gives one resource of FILE a new ID, a new name, or both.\n", RunRename, true},
	{"check", "tamsel-res check FILE [--strict]",
		"Reads FILE with every check of the reader: each fault, one a line with its\n"
		"offset in the file, then \"ok: N resources\", or with a fault the verdict on\n"
		"stderr and exit status 1. What a reader passes over unharmed is a warning,\n"
		"on stderr.\n"
		"  --strict  also a fault: every departure from the layout a writer writes\n",
		RunCheck},
	{"convert", "tamsel-res convert FILE -o OUT",
		"Writes FILE's resources, in order and with their bytes unchanged, to OUT as a\n"
		"compact x86 resource file: a file of the PowerPC era, which is read but not\n"
		"changed, becomes one that every command changes.\n"
		"  -o OUT  the file to write (- for standard output); never FILE itself\n",
		RunConvert},
	{"thumbnail", "tamsel-res thumbnail FILE OUT.png SIZE",
		"Writes FILE's first image (a bitmap, picture, bitmap stream or image file\n"
		"resource) as a PNG at most SIZE pixels wide and high (what file managers\n"
		"show for a resource file).\n",
		RunThumbnail},
	{"build", "tamsel-res build DEFINITION [-o FILE] [--deps DEPFILE]",
		"Writes the resource file DEFINITION describes (TOML, see tamsel-res(1)), its\n"
		"resources in the definition's order, as one change. Paths in it are relative\n"
		"to it. An error names the definition's line and column; nothing is written then.\n"
		"  -o FILE         the file to write; default DEFINITION with the extension .rsrc\n"
		"  --deps DEPFILE  also write a make dependency file: FILE, the definition and\n"
		"                  every file it names\n",
		RunBuild},
	{"dump", "tamsel-res dump FILE [-o DIR]",
		"Writes FILE as a definition, DIR/NAME.toml (NAME: FILE's name without its\n"
		"extension), and the data files it names, so that build makes FILE again. Each\n"
		"resource is written in the most readable kind that builds back to its bytes.\n"
		"  -o DIR  the folder to write in; default the current one\n",
		RunDump},
};

// Shown with usage errors that belong to no single command, and at the head of the overview.
const char* const kUsage = "tamsel-res COMMAND ...";

// 0 until a signal is noted, then its number; a later signal replaces an earlier one. The type is
// one that a signal handler may write while the program reads it.
volatile sig_atomic_t sInterruption = 0;

// Only stores the number: little else is allowed in a signal handler, and flushing or printing
// here could break a stdio call it interrupted.
void NoteInterruption(int signal)
{
	sInterruption = signal;
}

// SIGINT and SIGTERM are only noted: the change under way finishes its
// durable step, or the command gives it up and puts the file back, and the
// process then ends as the signal would have ended it.
void DeferInterruptions()
{
	struct sigaction action = {};
	action.sa_handler = NoteInterruption;
	sigemptyset(&action.sa_mask);
	// System calls that can be restarted go on after the handler returns instead of failing with
	// EINTR, so a noted signal does not look like a read or write error.
	action.sa_flags = SA_RESTART;
	sigaction(SIGINT, &action, nullptr);
	sigaction(SIGTERM, &action, nullptr);
}

// Passes the command's status through unless a signal was noted. In that case it restores the
// default action and raises the signal again, so that a calling shell sees a death by signal and
// not a plain exit status.
int EndAsInterrupted(int status)
{
	int signal = sInterruption;
	if (signal == 0)
		return status;
	// Death by a signal skips the flush that a normal exit does, so buffered output is written out
	// first.
	fflush(nullptr);
	struct sigaction action = {};
	action.sa_handler = SIG_DFL;
	sigemptyset(&action.sa_mask);
	sigaction(signal, &action, nullptr);
	raise(signal);
	// Reached only if the signal did not end the process, for example because it is blocked. The
	// value follows the shell's convention: 130 for SIGINT (2), 143 for SIGTERM (15).
	return 128 + signal;
}

void PrintOverview(FILE* out)
{
	fprintf(out, "usage: %s\n\nCommands:\n", kUsage);
	for (const Command& command : kCommands)
		fprintf(out, "  %s\n", command.usage);
	fprintf(out, "\n'tamsel-res help COMMAND' tells more of each; -V (--version) the version.\n");
}

}  // namespace

// Once true it stays true, as nothing sets sInterruption back to 0. For a command without
// changesFile it stays false, since no handler is installed.
bool Interrupted()
{
	return sInterruption != 0;
}

int ShowHelp(const Command& command)
{
	printf("usage: %s\n\n%s", command.usage, command.help);
	return 0;
}

// Returns -1 when the command should go on; any other value is the exit status to return at once:
// 2 after a usage error, 0 after the help was shown. Parsing comes first, so arguments that fail
// to parse are reported even when --help is among them.
int ReadArguments(const Command& command, CommandLine& line, int argc, char** argv)
{
	if (!line.Parse(argc, argv))
		return UsageError(command.usage, line.Error());
	if (line.Has("--help"))
		return ShowHelp(command);
	return -1;
}

namespace {

int RunCommandLine(int argc, char** argv)
{
	// A file size limit should end a write with an error, not the process.
	signal(SIGXFSZ, SIG_IGN);
	if (argc < 2)
		return UsageError(kUsage, "no command given");
	const char* name = argv[1];
	if (strcmp(name, "--version") == 0 || strcmp(name, "-V") == 0) {
		printf("tamsel-res %s\n", TAMSEL_VERSION);
		return 0;
	}
	bool help = strcmp(name, "--help") == 0 || strcmp(name, "-h") == 0
		|| strcmp(name, "help") == 0;
	// With nothing after it, any of the three help words prints the overview; with a name after
	// it, each works like "help COMMAND".
	if (help && argc < 3) {
		PrintOverview(stdout);
		return 0;
	}
	// "help COMMAND" is "COMMAND --help".
	if (help) {
		if (argc > 3)
			return UsageError(kUsage, "help tells of one command");
		name = argv[2];
		for (const Command& command : kCommands) {
			if (strcmp(command.name, name) == 0)
				return ShowHelp(command);
		}
		return UsageError(kUsage, std::string("no command named ") + name);
	}
	for (const Command& command : kCommands) {
		if (strcmp(command.name, name) != 0)
			continue;
		// Installed before the command starts, so that no part of its change runs under the
		// default action. The other commands keep that action and end at once on a signal.
		if (command.changesFile)
			DeferInterruptions();
		// The command gets only what follows its name: for "tamsel-res list a.rsrc" that is a
		// count of 1, with argv[0] being "a.rsrc".
		return EndAsInterrupted(command.run(command, argc - 2, argv + 2));
	}
	return UsageError(kUsage, std::string("no command named ") + name);
}

}  // namespace

int main(int argc, char** argv)
{
	int status = RunCommandLine(argc, argv);
	// Output that did not get out is a failure, whatever printed it.
	if (!FinishStandardOutput() && status == 0)
		return 1;
	// A failure status is kept even when the output failed too: a usage error stays 2, and only a
	// 0 becomes 1.
	return status;
}
