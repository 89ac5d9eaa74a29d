// The commands of tamsel-res. Each takes the words after its name and
// returns the exit status: 0 done, 1 failed (one line on stderr), 2 misused.
#pragma once

class CommandLine;

struct Command {
	const char* name;
	const char* usage;
	const char* help;
	int (*run)(const Command& command, int argc, char** argv);
	// It changes a file, which an interruption must not cut in the middle of
	// a durable step.
	bool changesFile = false;
};

int RunList(const Command& command, int argc, char** argv);
int RunAdd(const Command& command, int argc, char** argv);
int RunExtract(const Command& command, int argc, char** argv);
int RunRemove(const Command& command, int argc, char** argv);
int RunRename(const Command& command, int argc, char** argv);
int RunCheck(const Command& command, int argc, char** argv);
int RunConvert(const Command& command, int argc, char** argv);
int RunThumbnail(const Command& command, int argc, char** argv);
int RunBuild(const Command& command, int argc, char** argv);
int RunDump(const Command& command, int argc, char** argv);

// Prints the command's usage and help on stdout; returns 0.
int ShowHelp(const Command& command);

// Reads the command's words into line: -1 when the command goes on, else
// the status it ends with (2 after a usage error, 0 once --help is shown).
int ReadArguments(const Command& command, CommandLine& line, int argc, char** argv);
