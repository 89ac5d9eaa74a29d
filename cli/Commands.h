// The commands of tamsel-res. Each takes the words after its name and
// returns the exit status: 0 done, 1 failed (one line on stderr), 2 misused.
#pragma once

struct Command {
	const char* name;
	const char* usage;
	const char* help;
	int (*run)(const Command& command, int argc, char** argv);
};

int RunList(const Command& command, int argc, char** argv);
int RunAdd(const Command& command, int argc, char** argv);
int RunExtract(const Command& command, int argc, char** argv);
int RunRemove(const Command& command, int argc, char** argv);
int RunRename(const Command& command, int argc, char** argv);
int RunCheck(const Command& command, int argc, char** argv);
int RunThumbnail(const Command& command, int argc, char** argv);

// Prints the command's usage and help on stdout; returns 0.
int ShowHelp(const Command& command);
