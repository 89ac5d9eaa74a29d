// Runs a command, as a build would, in a folder of the benchmark's: one
// process from spawn to exit, its peak resident memory (the kernel's
// high-water mark, as wait4 gives it) read back when asked for.
#pragma once

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <string>
#include <vector>

extern char** environ;

// True when the command ran in folder and exited with status 0. words[0] is
// looked up on PATH when it holds no slash.
inline bool SpawnIn(const std::string& folder, const std::vector<std::string>& words,
	long* peakKiB = nullptr)
{
	std::vector<char*> argv;
	for (const std::string& word : words)
		argv.push_back(const_cast<char*>(word.c_str()));
	argv.push_back(nullptr);
	posix_spawn_file_actions_t actions;
	posix_spawn_file_actions_init(&actions);
	posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
	pid_t child;
	int spawned = posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ);
	posix_spawn_file_actions_destroy(&actions);
	if (spawned != 0)
		return false;
	int status = 0;
	struct rusage usage = {};
	if (wait4(child, &status, 0, &usage) != child)
		return false;
	if (peakKiB != nullptr)
		*peakKiB = usage.ru_maxrss;
	return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}
