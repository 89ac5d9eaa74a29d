// The shared fixtures: where they are, and the one check every test that
// needs one makes. A missing fixture fails the test with the path it looked
// for; a suite that skipped it would pass without having tested anything.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <sys/stat.h>

namespace fixtures {

// TAMSEL_FIXTURES in the environment overrides the folder the build names.
inline std::string Root()
{
	const char* root = getenv("TAMSEL_FIXTURES");
	return root != nullptr && root[0] != '\0' ? std::string(root) : std::string(TAMSEL_FIXTURES);
}

inline std::string Path(const std::string& relative)
{
	return Root() + "/" + relative;
}

inline bool Exists(const std::string& path)
{
	struct stat info;
	return stat(path.c_str(), &info) == 0;
}

// A failure for use where a value must be returned; false when missing.
inline bool Check(const std::string& path)
{
	if (Exists(path))
		return true;
	ADD_FAILURE() << "fixture missing: " << path;
	return false;
}

}  // namespace fixtures

// Ends the test (or the void helper) with a failure naming the path.
#define ASSERT_FIXTURE(path) \
	do { \
		const std::string fixturePath_ = (path); \
		if (!fixtures::Exists(fixturePath_)) \
			FAIL() << "fixture missing: " << fixturePath_; \
	} while (0)
