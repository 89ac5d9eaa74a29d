// Tests of what a user may not read or write. Root reads and writes any file
// through its capabilities (CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH,
// CAP_FOWNER), so a test that finds them in force runs itself again, in a
// child process started through setpriv without them, and reports how that
// run went. Whether access is denied is then checked by trying it.
#pragma once

#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

extern char** environ;

namespace unprivileged {

inline constexpr const char* kChildMark = "TAMSEL_WITHOUT_FILE_OVERRIDES";
inline constexpr const char* kCapabilities = "-dac_override,-dac_read_search,-fowner";

// True while this process may read and write files whatever their mode.
inline bool HasFileOverrides()
{
	std::ifstream status("/proc/self/status");
	std::string line;
	while (std::getline(status, line)) {
		if (line.rfind("CapEff:", 0) == 0) {
			unsigned long long effective = std::strtoull(line.c_str() + 7, nullptr, 16);
			// CAP_DAC_OVERRIDE 1, CAP_DAC_READ_SEARCH 2, CAP_FOWNER 3.
			return (effective & 0xeull) != 0;
		}
	}
	return false;
}

// Runs the current test in a child without the overrides; its output goes
// where this process's goes.
inline void RunChild()
{
	const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
	std::string filter = std::string("--gtest_filter=") + test->test_suite_name() + "."
		+ test->name();
	char self[4096];
	ssize_t length = readlink("/proc/self/exe", self, sizeof(self) - 1);
	ASSERT_GT(length, 0);
	self[length] = '\0';
	std::string caps = std::string("--inh-caps=") + kCapabilities;
	std::string bounding = std::string("--bounding-set=") + kCapabilities;
	std::vector<char*> argv = {const_cast<char*>("setpriv"), caps.data(), bounding.data(), self,
		filter.data(), nullptr};
	std::string mark = std::string(kChildMark) + "=1";
	std::vector<char*> env;
	for (char** e = environ; *e != nullptr; e++)
		env.push_back(*e);
	env.push_back(mark.data());
	env.push_back(nullptr);
	pid_t child = -1;
	ASSERT_EQ(posix_spawnp(&child, "setpriv", nullptr, nullptr, argv.data(), env.data()), 0)
		<< "setpriv (util-linux) is needed to run this test as a user would";
	int status = 0;
	ASSERT_EQ(waitpid(child, &status, 0), child);
	EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
		<< "the run without root's file overrides failed (its output is above)";
}

// True when the test may go on in this process.
inline bool RunHere()
{
	if (!HasFileOverrides())
		return true;
	if (getenv(kChildMark) != nullptr) {
		ADD_FAILURE() << "setpriv left the file overrides in force";
		return false;
	}
	RunChild();
	return false;
}

// Denials, checked by trying.
inline bool CannotRead(const std::string& path)
{
	if (DIR* dir = opendir(path.c_str())) {
		closedir(dir);
		return false;
	}
	if (errno == ENOTDIR) {
		int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK);
		if (fd >= 0) {
			close(fd);
			return false;
		}
	}
	return errno == EACCES;
}

inline bool CannotWrite(const std::string& path)
{
	DIR* dir = opendir(path.c_str());
	if (dir != nullptr) {
		closedir(dir);
		std::string probe = path + "/.write-probe";
		int fd = open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
		if (fd >= 0) {
			close(fd);
			unlink(probe.c_str());
			return false;
		}
		return errno == EACCES;
	}
	int fd = open(path.c_str(), O_WRONLY | O_NONBLOCK);
	if (fd >= 0) {
		close(fd);
		return false;
	}
	return errno == EACCES;
}

}  // namespace unprivileged

// Runs the rest of the test as a user would: here when this process has no
// file overrides, else in a child without them (and returns here).
#define RUN_WITHOUT_FILE_OVERRIDES() \
	do { \
		if (!unprivileged::RunHere()) \
			return; \
	} while (0)
