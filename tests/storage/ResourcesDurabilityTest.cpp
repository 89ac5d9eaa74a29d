// A resource file survives a process that dies at any moment of a change,
// and a change that fails leaves the file as it was.
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include <storage/File.h>
#include <storage/detail/ResourceFile.h>
#include <storage/Resources.h>

#include "StorageTestSupport.h"

using namespace storage_test;
using platform::detail::ResourceFile;
using platform::detail::StorageFault;

namespace {

// Opens the file and adds resources [first, end), then releases it.
// Returns 0 when every step succeeded.
int AddRange(const std::string& path, int first, int end)
{
	BFile file(path.c_str(), B_READ_WRITE);
	BResources resources;
	if (resources.SetTo(&file, false) != B_OK)
		return 1;
	for (const Expected& e : UniqueRange(first, end)) {
		if (Add(resources, e) != B_OK)
			return 2;
	}
	return 0;
}

int CountSteps(const ScratchFolder& folder, const std::vector<uint8>& seed, int first, int end)
{
	std::string path = folder.Child("count.rsrc");
	WriteBytes(path, seed);
	ResourceFile::InjectFault(0, StorageFault::kNone);
	EXPECT_EQ(0, AddRange(path, first, end));
	int steps = ResourceFile::MutationCount();
	unlink(path.c_str());
	return steps;
}

void RemoveLeftovers(const ScratchFolder& folder)
{
	for (auto& entry : std::filesystem::directory_iterator(folder.Path()))
		std::filesystem::remove(entry.path());
}

struct CrashCase {
	const char* what;
	int seedCount;
	int addEnd;
	bool junkAtEnd;   // dead bytes after the table, as an add that died leaves them
	bool gap = false;   // a file not in the compact layout, so the first add rewrites it
};

void PrintTo(const CrashCase& c, std::ostream* out)
{
	*out << c.what;
}

class ResourcesCrash : public ::testing::TestWithParam<CrashCase> {};

TEST_P(ResourcesCrash, EveryMomentLeavesAReadablePrefix)
{
	const CrashCase& c = GetParam();
	ScratchFolder folder(true);
	std::vector<uint8> seed = SeedBytes(folder, c.seedCount);
	if (c.junkAtEnd)
		seed.insert(seed.end(), 333, 0x5A);
	if (c.gap)
		seed = WithGapBeforeData(seed);
	int steps = CountSteps(folder, seed, c.seedCount, c.addEnd);
	ASSERT_GT(steps, 0);

	std::string path = folder.Child("crash.rsrc");
	for (StorageFault fault : {StorageFault::kKill, StorageFault::kTornKill}) {
		for (int step = 1; step <= steps; step++) {
			SCOPED_TRACE("fault " + std::to_string(int(fault)) + " at step " + std::to_string(step));
			RemoveLeftovers(folder);
			WriteBytes(path, seed);
			pid_t child = fork();
			ASSERT_GE(child, 0);
			if (child == 0) {
				ResourceFile::InjectFault(step, fault);
				_exit(AddRange(path, c.seedCount, c.addEnd) == 0 ? 0 : 3);
			}
			int status = 0;
			ASSERT_EQ(child, waitpid(child, &status, 0));
			ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
				<< "the child was meant to die at this step";
			int held = CheckPrefix(path, c.seedCount, c.addEnd);
			ASSERT_GE(held, 0);

			// The survivor takes one more resource and is left compact.
			{
				BFile file(path.c_str(), B_READ_WRITE);
				BResources resources(&file, false);
				ASSERT_EQ(B_OK, Add(resources, Unique(held)));
			}
			ExpectExactLayout(ReadBytes(path), UniqueRange(0, held + 1));
			if (HasFailure())
				return;
		}
	}
}

INSTANTIATE_TEST_SUITE_P(Cases, ResourcesCrash,
	::testing::Values(CrashCase{"small", 0, 3, false}, CrashCase{"index grows", 115, 120, false},
		CrashCase{"dead bytes", 20, 22, true}, CrashCase{"rewrite", 20, 22, false, true}),
	[](const ::testing::TestParamInfo<CrashCase>& info) {
		std::string name = info.param.what;
		for (char& ch : name)
			if (ch == ' ')
				ch = '_';
		return name;
	});

struct FailCase {
	const char* what;
	int seedCount;
	bool junkAtEnd;
	bool gap = false;
};

void PrintTo(const FailCase& c, std::ostream* out)
{
	*out << c.what;
}

class ResourcesFailedWrite : public ::testing::TestWithParam<FailCase> {};

TEST_P(ResourcesFailedWrite, LeavesTheFileAsItWas)
{
	const FailCase& c = GetParam();
	ScratchFolder folder(true);
	std::vector<uint8> seed = SeedBytes(folder, c.seedCount);
	if (c.junkAtEnd)
		seed.insert(seed.end(), 100, 0x11);
	if (c.gap)
		seed = WithGapBeforeData(seed);
	std::string path = folder.Child("fail.rsrc");
	Expected added = Unique(c.seedCount);

	// Steps of the add alone, without opening and releasing.
	WriteBytes(path, seed);
	int steps;
	{
		BFile file(path.c_str(), B_READ_WRITE);
		BResources resources(&file, false);
		ResourceFile::InjectFault(0, StorageFault::kNone);
		ASSERT_EQ(B_OK, Add(resources, added));
		steps = ResourceFile::MutationCount();
	}
	ASSERT_GT(steps, 0);

	int failures = 0;
	int syncFailures = 0;
	for (int step = 1; step <= steps; step++) {
		SCOPED_TRACE("failure at step " + std::to_string(step));
		RemoveLeftovers(folder);
		WriteBytes(path, seed);
		BFile file(path.c_str(), B_READ_WRITE);
		BResources resources(&file, false);
		ASSERT_EQ(B_OK, resources.InitCheck());
		ResourceFile::InjectFault(step, StorageFault::kFail);
		status_t status = Add(resources, added);
		ResourceFile::InjectFault(0, StorageFault::kNone);
		if (status != B_OK) {
			failures++;
			// Nothing stray is left beside it either.
			int entries = 0;
			for (auto& entry : std::filesystem::directory_iterator(folder.Path())) {
				(void)entry;
				entries++;
			}
			EXPECT_EQ(1, entries);
			if (ReadBytes(path) != seed) {
				// Only a failed folder sync after the rename fails once the new
				// file holds the name: the object then lists what the file holds.
				EXPECT_EQ(c.seedCount + 1, resources.CountResources());
				ExpectExactLayout(ReadBytes(path), UniqueRange(0, c.seedCount + 1));
				syncFailures++;
			} else {
				EXPECT_EQ(c.seedCount, resources.CountResources());
				// Once the disk has room again the same object carries on.
				ASSERT_EQ(B_OK, Add(resources, added));
			}
		}
		resources.Unset();
		ExpectExactLayout(ReadBytes(path), UniqueRange(0, c.seedCount + 1));
		if (HasFailure())
			return;
	}
	// Every step's failure fails the add, the folder sync's too.
	EXPECT_EQ(steps, failures);
	EXPECT_LE(syncFailures, 1);
}

INSTANTIATE_TEST_SUITE_P(Cases, ResourcesFailedWrite,
	::testing::Values(FailCase{"append", 10, false}, FailCase{"index_grows", 117, false},
		FailCase{"dead_bytes", 5, true}, FailCase{"rewrite", 5, false, true}),
	[](const ::testing::TestParamInfo<FailCase>& info) { return std::string(info.param.what); });

}  // namespace

// A real full disk: a small file system mounted in a child's private mount
// namespace. (A file system cannot be made read-only while a file on it is
// open for writing, so that case is only met when opening.)
TEST(ResourcesRealFailures, FullFileSystemLeavesTheFileAsItWas)
{
	ScratchFolder folder;
	std::string mountPoint = folder.Child("mnt");
	ASSERT_EQ(0, mkdir(mountPoint.c_str(), 0755));
	auto body = [&mountPoint] {
		std::string path = mountPoint + "/full.rsrc";
		BFile file(path.c_str(), B_READ_WRITE | B_CREATE_FILE);
		BResources resources(&file, true);
		std::vector<uint8> block(40000, 0x42);
		int added = 0;
		std::vector<uint8> before;
		status_t status = B_OK;
		while (added < 100) {
			before = ReadBytes(path);
			status = resources.AddResource('FULL', added, block.data(), block.size(), "block");
			if (status != B_OK)
				break;
			added++;
		}
		if (status != B_DEVICE_FULL || added == 0)
			return 1;
		if (ReadBytes(path) != before || resources.CountResources() != added)
			return 2;
		// Something small still fits.
		if (resources.AddResource('SMAL', 1, "ok", 2, "small") != B_OK)
			return 3;
		resources.Unset();
		BFile reader(path.c_str(), B_READ_ONLY);
		BResources reread(&reader, false);
		return reread.CountResources() == added + 1 ? 0 : 6;
	};
	int exitCode = 0;
	ASSERT_NO_FATAL_FAILURE(RunWithPrivateMount(mountPoint, "tmpfs", "size=256k", body, &exitCode));
	if (exitCode == kCannotMount)
		GTEST_SKIP() << "no permission to mount a small file system here";
	EXPECT_EQ(0, exitCode) << "see the exit codes in the test";
}
