// A new resource file is there whole, or not at all, whatever moment the
// writer dies or the power goes; once reported, it lasts. A writer never
// takes a file whose index holds what its listing leaves out. Names keep
// their whole length up to the layout's bound.
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <functional>

#include <storage/File.h>
#include <storage/ResourceBatch.h>
#include <storage/Resources.h>
#include <storage/detail/DurableIO.h>
#include <storage/detail/PowerLossModel.h>
#include <storage/detail/ResourceFile.h>

#include "StorageTestSupport.h"

using namespace storage_test;
using platform::detail::DurableIO;
using platform::detail::PowerLossModel;
using platform::detail::ResourceFile;
using platform::detail::StorageFault;

namespace {

// What a name in the folder may be after a crash: nothing, or the empty
// resource file. *present tells which.
void ExpectNothingOrEmpty(const std::string& path, bool* present)
{
	*present = Exists(path);
	if (!*present)
		return;
	ExpectExactLayout(ReadBytes(path), {});
}

// Ways of making a new resource file, each one reporting a byte once done.
struct Maker {
	const char* what;
	std::function<status_t(const std::string& folder, const std::string& path)> make;
};

const Maker kMakers[] = {
	{"create", [](const std::string&, const std::string& path) {
		 return BResources::CreateFile(path.c_str());
	 }},
	{"create_with_named_temporaries",
		[](const std::string&, const std::string& path) {
			DurableIO::AllowUnnamedTemporaries(false);
			return BResources::CreateFile(path.c_str());
		}},
	// New Resource's road: the name is made first, then the file clobbered.
	// The model is told the name is new, as it has not been synced yet.
	{"clobber_a_new_name",
		[](const std::string& folder, const std::string& path) {
			PowerLossModel::NoteFolderChange(folder);
			BFile file(path.c_str(), B_READ_WRITE | B_CREATE_FILE);
			BResources resources;
			return resources.SetTo(&file, true);
		}},
};

void PrintTo(const Maker& maker, std::ostream* out)
{
	*out << maker.what;
}

class ResourcesCreate : public ::testing::TestWithParam<Maker> {
protected:
	int CountSteps()
	{
		ScratchFolder folder(true);
		std::string path = folder.Child("new.rsrc");
		ChildRun run = RunChild([&](int report) {
			ResourceFile::InjectFault(0, StorageFault::kNone);
			if (GetParam().make(folder.Path(), path) != B_OK)
				_exit(3);
			Report(report, uint8(ResourceFile::MutationCount()));
		});
		EXPECT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 0);
		EXPECT_EQ(1u, run.reported.size());
		return run.reported.empty() ? 0 : run.reported[0];
	}
};

constexpr uint32 kKeptVariants = 8;

}  // namespace

// New Resource's road makes the name before the file, as the window's
// steps say; only the power cut is asked of it.
class ResourcesCreateKilled : public ResourcesCreate {};

TEST_P(ResourcesCreateKilled, AKillAtEveryStepLeavesNothingOrTheEmptyFile)
{
	int steps = CountSteps();
	ASSERT_GT(steps, 0);
	for (StorageFault fault : {StorageFault::kKill, StorageFault::kTornKill}) {
		for (int step = 1; step <= steps; step++) {
			SCOPED_TRACE("fault " + std::to_string(int(fault)) + " at step " + std::to_string(step)
				+ " of " + std::to_string(steps));
			ScratchFolder folder(true);
			std::string path = folder.Child("new.rsrc");
			ChildRun run = RunChild([&](int report) {
				ResourceFile::InjectFault(step, fault);
				if (GetParam().make(folder.Path(), path) == B_OK)
					Report(report, 1);
			});
			ASSERT_TRUE(run.Killed());
			bool present = false;
			ASSERT_NO_FATAL_FAILURE(ExpectNothingOrEmpty(path, &present));
			// Only the folder's sync, the last step, comes after the name.
			EXPECT_EQ(present, step == steps) << "the name came before the file was whole";
			// An add made after the crash finds what it needs.
			if (!present) {
				ASSERT_EQ(B_OK, BResources::CreateFile(path.c_str()));
			}
			{
				BFile file(path.c_str(), B_READ_WRITE);
				BResources resources(&file, false);
				ASSERT_EQ(B_OK, resources.InitCheck());
				ASSERT_EQ(B_OK, Add(resources, Unique(0)));
			}
			ExpectExactLayout(ReadBytes(path), UniqueRange(0, 1));
			if (HasFailure())
				return;
		}
	}
}

// A file reported as made is there after a power cut, whatever the disk
// kept of what was not synced; one not reported is there whole or not at all.
TEST_P(ResourcesCreate, APowerCutAtEveryStepLeavesNothingOrTheEmptyFile)
{
	int steps = CountSteps();
	ASSERT_GT(steps, 0);
	for (int step = 1; step <= steps + 1; step++) {
		for (uint32 kept = 0; kept < kKeptVariants; kept++) {
			SCOPED_TRACE("power lost at step " + std::to_string(step) + " of "
				+ std::to_string(steps) + ", keeping unsynced changes " + std::to_string(kept));
			ScratchFolder folder(true);
			std::string path = folder.Child("new.rsrc");
			ChildRun run = RunChild([&](int report) {
				ResourceFile::InjectFault(step <= steps ? step : INT32_MAX, StorageFault::kPowerLoss,
					kept);
				if (GetParam().make(folder.Path(), path) == B_OK)
					Report(report, 1);
				ResourceFile::CutPower();
			});
			ASSERT_TRUE(run.Killed());
			bool present = false;
			ASSERT_NO_FATAL_FAILURE(ExpectNothingOrEmpty(path, &present));
			if (!run.reported.empty()) {
				EXPECT_TRUE(present) << "a file reported as made was gone after the power cut";
			}
			EXPECT_EQ(present ? 1 : 0, CountEntries(folder)) << "a temporary outlived the cut";
			if (HasFailure())
				return;
		}
	}
}

std::string MakerName(const ::testing::TestParamInfo<Maker>& info)
{
	return info.param.what;
}

INSTANTIATE_TEST_SUITE_P(Roads, ResourcesCreate, ::testing::ValuesIn(kMakers), MakerName);
INSTANTIATE_TEST_SUITE_P(Roads, ResourcesCreateKilled, ::testing::Values(kMakers[0], kMakers[1]),
	MakerName);

// A name that is taken, even by a link to nothing, is left as it was.
TEST(ResourcesCreateRefusals, ANameTakenIsLeftAlone)
{
	ScratchFolder folder;
	std::string path = folder.Child("taken.rsrc");
	const std::vector<uint8> seed = SeedBytes(folder, 3);
	WriteBytes(path, seed);
	EXPECT_EQ(B_FILE_EXISTS, BResources::CreateFile(path.c_str()));
	EXPECT_EQ(seed, ReadBytes(path));

	std::string dangling = folder.Child("dangling.rsrc");
	ASSERT_EQ(0, symlink(folder.Child("nowhere.rsrc").c_str(), dangling.c_str()));
	EXPECT_EQ(B_FILE_EXISTS, BResources::CreateFile(dangling.c_str()));
	EXPECT_FALSE(Exists(folder.Child("nowhere.rsrc")));
	EXPECT_EQ(2, CountEntries(folder)) << "a temporary was left beside them";

	EXPECT_EQ(B_ENTRY_NOT_FOUND, BResources::CreateFile(folder.Child("no/such.rsrc").c_str()));
	EXPECT_EQ(B_BAD_VALUE, BResources::CreateFile(""));
}

// The new file's mode is what the process's mask gives any new file.
TEST(ResourcesCreateRefusals, TheNewFileTakesTheMask)
{
	ScratchFolder folder;
	std::string path = folder.Child("masked.rsrc");
	mode_t old = umask(027);
	status_t status = BResources::CreateFile(path.c_str());
	umask(old);
	ASSERT_EQ(B_OK, status);
	struct stat st;
	ASSERT_EQ(0, stat(path.c_str(), &st));
	EXPECT_EQ(0640u, st.st_mode & 07777);
}

// ---- files whose index holds what the listing leaves out -------------------------

namespace {

constexpr size_t kTablePointerAt = 4 + 0x44 + 30 * 4;

struct Damage {
	const char* what;
	std::function<void(std::vector<uint8>&)> change;
	int32 listed;
	int32 lost;
};

void PrintTo(const Damage& damage, std::ostream* out)
{
	*out << damage.what;
}

const Damage kDamages[] = {
	// The info table said to be empty: the reader lists nothing. The third
	// resource is empty: its entry holds no data to lose.
	{"no_info_table", [](std::vector<uint8>& f) { PutWord(f, kTablePointerAt + 4, 0); }, 0, 3},
	// An entry in the middle made filler: the reader stops at it. Of the two
	// after it, the empty one loses nothing.
	{"index_ends_early",
		[](std::vector<uint8>& f) {
			size_t at = 0x44 + 132 + 12;
			for (size_t i = 0; i < 12; i += 4)
				PutWord(f, 4 + at + i, Filler(at + i));
		},
		1, 1},
};

class ResourcesDamaged : public ::testing::TestWithParam<Damage> {};

}  // namespace

// A reader lists what it can; a writer is refused, with the number of
// resources a change would drop, and the file is left byte for byte.
TEST_P(ResourcesDamaged, AreReadButNotWritten)
{
	ScratchFolder folder(true);
	std::string path = folder.Child("damaged.rsrc");
	std::vector<uint8> bytes = SeedBytes(folder, 4);
	GetParam().change(bytes);
	WriteBytes(path, bytes);
	{
		BFile file(path.c_str(), B_READ_ONLY);
		BResources resources(&file, false);
		EXPECT_EQ(B_OK, resources.InitCheck());
		EXPECT_EQ(GetParam().listed, resources.CountResources());
	}
	BFile file(path.c_str(), B_READ_WRITE);
	BResources resources(&file, false);
	EXPECT_EQ(B_FILE_DAMAGED, resources.InitCheck());
	EXPECT_EQ(GetParam().lost, resources.CountLeftOut());
	EXPECT_EQ(B_NO_INIT, Add(resources, Unique(4)));
	BResourceBatch batch(&resources);
	EXPECT_NE(B_OK, batch.InitCheck());
	resources.Unset();
	EXPECT_EQ(0, resources.CountLeftOut());
	EXPECT_EQ(bytes, ReadBytes(path));
	// Clobbering is asked for: it makes the file empty.
	ASSERT_EQ(B_OK, resources.SetTo(&file, true));
	EXPECT_EQ(0, resources.CountResources());
}

INSTANTIATE_TEST_SUITE_P(Cases, ResourcesDamaged, ::testing::ValuesIn(kDamages),
	[](const ::testing::TestParamInfo<Damage>& info) { return std::string(info.param.what); });

// ---- names at the layout's bound -------------------------------------------------

namespace {

struct NameWrite {
	const char* what;
	std::function<status_t(BResources&, const char* name)> write;
	int32 index;   // where the named resource is afterwards
};

void PrintTo(const NameWrite& write, std::ostream* out)
{
	*out << write.what;
}

const NameWrite kNameWrites[] = {
	{"add", [](BResources& r, const char* name) { return r.AddResource('RAWT', 9, "ab", 2, name); },
		2},
	{"replace", [](BResources& r, const char* name) {
		 return r.ReplaceResourceAt(1, "ab", 2, name);
	 }, 1},
	{"rename", [](BResources& r, const char* name) { return r.RenameResourceAt(0, 7, name); }, 0},
	{"batch_add",
		[](BResources& r, const char* name) {
			BResourceBatch batch(&r);
			if (status_t status = batch.AddResource('RAWT', 9, "ab", 2, name); status != B_OK)
				return status;
			return batch.Commit();
		},
		2},
};

class ResourcesLongestName : public ::testing::TestWithParam<NameWrite> {};

}  // namespace

// A name's size, with its end byte, is 16 bits: 65,534 bytes is the longest
// that fits; one more would wrap its size to 0 and read back empty.
TEST_P(ResourcesLongestName, IsStoredWholeAndOneMoreIsRefused)
{
	ScratchFolder folder(true);
	std::string path = folder.Child("names.rsrc");
	const std::vector<uint8> seed = SeedBytes(folder, 2);
	const std::string longest(65534, 'n');
	const std::string tooLong(65535, 'n');

	WriteBytes(path, seed);
	{
		BFile file(path.c_str(), B_READ_WRITE);
		BResources resources(&file, false);
		ASSERT_EQ(B_OK, resources.InitCheck());
		EXPECT_EQ(B_NAME_TOO_LONG, GetParam().write(resources, tooLong.c_str()));
	}
	EXPECT_EQ(seed, ReadBytes(path));
	{
		BFile file(path.c_str(), B_READ_WRITE);
		BResources resources(&file, false);
		ASSERT_EQ(B_OK, GetParam().write(resources, longest.c_str()));
	}
	BFile file(path.c_str(), B_READ_ONLY);
	BResources resources(&file, false);
	const char* name = nullptr;
	ASSERT_TRUE(resources.GetResourceInfo(GetParam().index, nullptr, nullptr, &name, nullptr));
	EXPECT_EQ(longest, std::string(name));
	int32 count = 0;
	EXPECT_EQ(B_OK, BResources::CheckFile(&file, &count, nullptr, nullptr));
}

INSTANTIATE_TEST_SUITE_P(Writers, ResourcesLongestName, ::testing::ValuesIn(kNameWrites),
	[](const ::testing::TestParamInfo<NameWrite>& info) { return std::string(info.param.what); });
