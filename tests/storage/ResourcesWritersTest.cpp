// Who may write a resource file, and what a writer leaves behind: one writer
// at a time across processes, readers always; no copy left by a writer that
// died; a change that cannot be made to last, or that would go to a file
// that lost its name, is a failed change.
#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

#include <set>

#include <storage/File.h>
#include <storage/detail/ResourceFile.h>
#include <storage/Resources.h>

#include "StorageTestSupport.h"

using namespace storage_test;
using platform::detail::ResourceFile;
using ResourceFileIO = platform::detail::DurableIO;
using platform::detail::StorageFault;

namespace {

void WriteSeed(const ScratchFolder& folder, const std::string& path, int count)
{
	WriteBytes(path, SeedBytes(folder, count));
}

// In another process: B_BUSY from a writer's SetTo (clobbering or not, and
// without erasing anything), and a reader that lists `listed` resources.
void ExpectBusyElsewhere(const std::string& path, int listed)
{
	ChildRun run = RunChild([&path, listed](int report) {
		BFile file(path.c_str(), B_READ_WRITE);
		BResources writer;
		Report(report, writer.SetTo(&file, false) == B_BUSY && writer.InitCheck() == B_BUSY);
		Report(report, writer.SetTo(&file, true) == B_BUSY);
		BFile readOnly(path.c_str(), B_READ_ONLY);
		BResources reader(&readOnly, false);
		Report(report, reader.InitCheck() == B_OK && reader.CountResources() == listed);
	});
	ASSERT_TRUE(WIFEXITED(run.status));
	EXPECT_EQ(std::vector<uint8>({1, 1, 1}), run.reported)
		<< "busy writer, busy clobbering writer, reader";
}

}  // namespace

TEST(ResourcesWriters, ASecondWriterIsBusyAndReadersAreNot)
{
	ScratchFolder folder(true);
	std::string path = folder.Child("held.rsrc");
	// One add short of the index growing, so that the holder's add rewrites.
	WriteSeed(folder, path, 117);
	const std::vector<uint8> seed = ReadBytes(path);

	BFile file(path.c_str(), B_READ_WRITE);
	BResources holder(&file, false);
	ASSERT_EQ(B_OK, holder.InitCheck());

	// Another object in this process is another writer too.
	BFile again(path.c_str(), B_READ_WRITE);
	BResources second;
	EXPECT_EQ(B_BUSY, second.SetTo(&again, false));
	EXPECT_EQ(B_BUSY, second.InitCheck());
	EXPECT_EQ(B_BUSY, second.SetTo(&again, true));
	EXPECT_EQ(seed, ReadBytes(path)) << "a refused clobber erased the file";
	ASSERT_NO_FATAL_FAILURE(ExpectBusyElsewhere(path, 117));

	// The rewrite puts a new file under the name; the lock came with it.
	ino_t before = InodeOf(path);
	ASSERT_EQ(B_OK, Add(holder, Unique(117)));
	ASSERT_NE(before, InodeOf(path)) << "the add was meant to rewrite the file";
	ASSERT_NO_FATAL_FAILURE(ExpectBusyElsewhere(path, 118));

	// Closing the caller's file changes nothing: the object holds its own.
	file.Unset();
	ASSERT_NO_FATAL_FAILURE(ExpectBusyElsewhere(path, 118));

	holder.Unset();
	ChildRun run = RunChild([&path](int report) {
		BFile file(path.c_str(), B_READ_WRITE);
		BResources writer(&file, false);
		Report(report, writer.InitCheck() == B_OK && Add(writer, Unique(118)) == B_OK);
	});
	EXPECT_EQ(std::vector<uint8>({1}), run.reported) << "a writer once the holder let go";
	ExpectExactLayout(ReadBytes(path), UniqueRange(0, 119));
}

// A file opened before another writer renamed a new file over it: the
// writer that locks it afterwards takes the file the name now leads to.
TEST(ResourcesWriters, AWriterTakesTheFileThatReplacedTheOneItOpened)
{
	ScratchFolder folder(true);
	std::string path = folder.Child("replaced.rsrc");
	WriteSeed(folder, path, 117);
	BFile early(path.c_str(), B_READ_WRITE);
	ASSERT_EQ(B_OK, early.InitCheck());
	{
		BFile file(path.c_str(), B_READ_WRITE);
		BResources first(&file, false);
		ASSERT_EQ(B_OK, Add(first, Unique(117)));
	}
	BResources late(&early, false);
	ASSERT_EQ(B_OK, late.InitCheck());
	EXPECT_EQ(118, late.CountResources());
	ASSERT_EQ(B_OK, Add(late, Unique(118)));
	late.Unset();
	ExpectExactLayout(ReadBytes(path), UniqueRange(0, 119));
}

// Two processes add at once, each opening the file for every add and trying
// again while the other holds it. The file crosses the index's growth, so
// some adds rewrite it. Every add reported as a success is in the file.
TEST(ResourcesWriters, TwoProcessesAddingAtOnceLoseNoReportedAdd)
{
	ScratchFolder folder(true);
	std::string path = folder.Child("shared.rsrc");
	constexpr int kSeed = 100;
	constexpr int kEach = 40;
	WriteSeed(folder, path, kSeed);

	int go[2];
	ASSERT_EQ(0, pipe(go));
	auto writer = [&path, &go](int first) {
		return [&path, &go, first](int report) {
			close(go[1]);
			uint8 start;
			if (read(go[0], &start, 1) != 0)
				_exit(4);
			for (int i = first; i < first + kEach; i++) {
				while (true) {
					BFile file(path.c_str(), B_READ_WRITE);
					BResources resources;
					status_t status = resources.SetTo(&file, false);
					if (status == B_BUSY) {
						sched_yield();
						continue;
					}
					if (status != B_OK)
						_exit(2);
					if (Add(resources, Unique(i)) != B_OK)
						_exit(3);
					Report(report, uint8(i - kSeed));
					break;
				}
			}
		};
	};
	// Both children wait on the same pipe; closing it starts them together.
	StartedChild startedFirst = StartChild(writer(kSeed));
	StartedChild startedSecond = StartChild(writer(kSeed + kEach));
	close(go[0]);
	close(go[1]);
	ChildRun first = FinishChild(startedFirst);
	ChildRun second = FinishChild(startedSecond);

	ASSERT_TRUE(WIFEXITED(first.status) && WEXITSTATUS(first.status) == 0) << first.status;
	ASSERT_TRUE(WIFEXITED(second.status) && WEXITSTATUS(second.status) == 0) << second.status;
	std::set<int> reported;
	for (uint8 i : first.reported)
		reported.insert(kSeed + i);
	for (uint8 i : second.reported)
		reported.insert(kSeed + i);
	ASSERT_EQ(size_t(2 * kEach), reported.size());

	BFile file(path.c_str(), B_READ_ONLY);
	BResources resources(&file, false);
	ASSERT_EQ(B_OK, resources.InitCheck());
	EXPECT_EQ(kSeed + 2 * kEach, resources.CountResources());
	for (int i = 0; i < kSeed + 2 * kEach; i++) {
		Expected e = Unique(i);
		size_t size = 0;
		const void* data = resources.LoadResource(e.type, e.id, &size);
		ASSERT_NE(nullptr, data) << "resource " << i << " is lost";
		EXPECT_TRUE(size == e.data.size() && SameBytes(data, e.data.data(), size)) << i;
	}
}

namespace {

class ResourcesLeftovers : public ::testing::TestWithParam<bool> {};

}  // namespace

// A writer killed at each step of a rewrite: once a writer opens the file
// again, no copy of it is left. Where unnamed copies are made, a copy has a
// name only for the moment between linking it and renaming it.
TEST_P(ResourcesLeftovers, NoCopyOutlivesTheNextWriter)
{
	const bool unnamed = GetParam();
	ScratchFolder folder(true);
	std::string path = folder.Child("rewrite.rsrc");
	const std::vector<uint8> seed = SeedBytes(folder, 117);
	// A copy that some other file's writer may be making: not this file's.
	std::string other = folder.Child(".rsrc-1-abcdef");
	WriteBytes(other, {1, 2, 3});

	WriteBytes(path, seed);
	ResourceFileIO::AllowUnnamedTemporaries(unnamed);
	ResourceFile::InjectFault(0, StorageFault::kNone);
	{
		BFile file(path.c_str(), B_READ_WRITE);
		BResources resources(&file, false);
		ASSERT_EQ(B_OK, Add(resources, Unique(117)));
	}
	int steps = ResourceFile::MutationCount();
	ASSERT_GT(steps, 0);

	int stepsLeavingACopy = 0;
	for (int step = 1; step <= steps; step++) {
		SCOPED_TRACE("kill at step " + std::to_string(step));
		WriteBytes(path, seed);
		ChildRun run = RunChild([&](int) {
			ResourceFileIO::AllowUnnamedTemporaries(unnamed);
			ResourceFile::InjectFault(step, StorageFault::kKill);
			BFile file(path.c_str(), B_READ_WRITE);
			BResources resources(&file, false);
			Add(resources, Unique(117));
		});
		ASSERT_TRUE(run.Killed());
		if (CountTemporaries(folder) > 1)
			stepsLeavingACopy++;
		ASSERT_GE(CheckPrefix(path, 117, 118), 117);
		{
			// A reader leaves them alone; the next writer removes them.
			BFile reader(path.c_str(), B_READ_ONLY);
			BResources listing(&reader, false);
			BFile file(path.c_str(), B_READ_WRITE);
			BResources writer(&file, false);
			ASSERT_EQ(B_OK, writer.InitCheck());
		}
		EXPECT_EQ(2, CountEntries(folder)) << "only the file and the other file's copy";
		EXPECT_TRUE(Exists(other));
		if (HasFailure())
			break;
	}
	ResourceFileIO::AllowUnnamedTemporaries(true);
	if (unnamed)
		EXPECT_LE(stepsLeavingACopy, 1);
	else
		EXPECT_GT(stepsLeavingACopy, 1) << "the kills were meant to leave named copies";
}

INSTANTIATE_TEST_SUITE_P(Copies, ResourcesLeftovers, ::testing::Values(true, false),
	[](const ::testing::TestParamInfo<bool>& info) {
		return std::string(info.param ? "Unnamed" : "Named");
	});

// The folder sync after the rename fails: the change is reported as failed,
// the object lists what the file now holds, and no later change is reported
// as lasting until a folder sync succeeds.
TEST(ResourcesFolderSync, AFailedSyncFailsTheChangeAndTheObjectFollowsTheFile)
{
	ScratchFolder folder(true);
	std::string path = folder.Child("sync.rsrc");
	WriteSeed(folder, path, 117);
	BFile file(path.c_str(), B_READ_WRITE);
	BResources resources(&file, false);
	ASSERT_EQ(B_OK, resources.InitCheck());

	// The rewrite's last change is the folder sync.
	ResourceFile::InjectFault(0, StorageFault::kNone);
	{
		std::string probe = folder.Child("probe.rsrc");
		WriteSeed(folder, probe, 117);
		BFile other(probe.c_str(), B_READ_WRITE);
		BResources counting(&other, false);
		ResourceFile::InjectFault(0, StorageFault::kNone);
		ASSERT_EQ(B_OK, Add(counting, Unique(117)));
		int steps = ResourceFile::MutationCount();
		counting.Unset();
		unlink(probe.c_str());
		ResourceFile::InjectFault(steps, StorageFault::kFail);
	}
	EXPECT_EQ(B_IO_ERROR, Add(resources, Unique(117)));
	ResourceFile::InjectFault(0, StorageFault::kNone);
	EXPECT_EQ(118, resources.CountResources());
	ExpectExactLayout(ReadBytes(path), UniqueRange(0, 118));

	// The next change syncs the folder first; when that fails, so does the change.
	std::vector<uint8> held = ReadBytes(path);
	ResourceFile::InjectFault(1, StorageFault::kFail);
	EXPECT_EQ(B_IO_ERROR, Add(resources, Unique(118)));
	ResourceFile::InjectFault(0, StorageFault::kNone);
	EXPECT_EQ(held, ReadBytes(path));
	EXPECT_EQ(118, resources.CountResources());

	EXPECT_EQ(B_OK, Add(resources, Unique(118)));
	resources.Unset();
	ExpectExactLayout(ReadBytes(path), UniqueRange(0, 119));
}

namespace {

struct NamelessCase {
	const char* what;
	int seedCount;
	std::function<status_t(BResources&)> change;
};

const NamelessCase kNameless[] = {
	{"add_in_place", 5, [](BResources& r) { return Add(r, Unique(5)); }},
	{"add_rewriting", 117, [](BResources& r) { return Add(r, Unique(117)); }},
	{"remove", 5, [](BResources& r) { return r.RemoveResourceAt(0); }},
	{"rename", 5, [](BResources& r) { return r.RenameResourceAt(1, 50, "x"); }},
};

class ResourcesNameless : public ::testing::TestWithParam<NamelessCase> {};

void PrintTo(const NamelessCase& c, std::ostream* out)
{
	*out << c.what;
}

}  // namespace

// The file was removed from its folder while open: a change to it fails and
// puts nothing anywhere.
TEST_P(ResourcesNameless, AChangeToARemovedFileFails)
{
	const NamelessCase& c = GetParam();
	ScratchFolder folder(true);
	std::string path = folder.Child("gone.rsrc");
	WriteSeed(folder, path, c.seedCount);
	BFile file(path.c_str(), B_READ_WRITE);
	BResources resources(&file, false);
	ASSERT_EQ(B_OK, resources.InitCheck());
	ASSERT_EQ(0, unlink(path.c_str()));
	EXPECT_EQ(B_ENTRY_NOT_FOUND, c.change(resources));
	EXPECT_EQ(c.seedCount, resources.CountResources());
	EXPECT_EQ(0, CountEntries(folder));
	resources.Unset();
	EXPECT_EQ(0, CountEntries(folder));
}

INSTANTIATE_TEST_SUITE_P(Cases, ResourcesNameless, ::testing::ValuesIn(kNameless),
	[](const ::testing::TestParamInfo<NamelessCase>& info) { return std::string(info.param.what); });

TEST(ResourcesNamelessOpen, AWriterIsNotTakenForAFileRemovedBeforeIt)
{
	ScratchFolder folder(true);
	std::string path = folder.Child("gone.rsrc");
	WriteSeed(folder, path, 3);
	BFile file(path.c_str(), B_READ_WRITE);
	ASSERT_EQ(0, unlink(path.c_str()));
	BResources resources;
	EXPECT_EQ(B_ENTRY_NOT_FOUND, resources.SetTo(&file, false));
	EXPECT_EQ(0, CountEntries(folder));
}
