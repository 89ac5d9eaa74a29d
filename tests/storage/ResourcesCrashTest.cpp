// Writers that die, and machines that lose power, in the middle of adds:
// what survives opens with the old set or the old set plus the new
// resources, keeps every add that was reported, leaves no copy behind once
// a writer opens it again, and takes its next add into the exact layout.
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <random>

#include <storage/File.h>
#include <storage/detail/ResourceFile.h>
#include <storage/Resources.h>

#include "StorageTestSupport.h"

using namespace storage_test;
using platform::detail::ResourceFile;
using platform::detail::StorageFault;

namespace {

// The child's side of a scenario: opens the file, adds [first, end) and
// reports each add that succeeded with one byte, then lets the file go.
void AddAndReport(const std::string& path, int first, int end, int report)
{
	BFile file(path.c_str(), B_READ_WRITE);
	BResources resources(&file, false);
	if (resources.InitCheck() != B_OK)
		_exit(2);
	for (int i = first; i < end; i++) {
		if (Add(resources, Unique(i)) == B_OK)
			Report(report, 1);
	}
}

// What must hold of a survivor: resources [0, k) with every reported add
// among them (the add under way may have made it too); once a writer has
// opened it, no copy beside it; its next add leaves the exact layout.
void CheckSurvivor(const ScratchFolder& folder, const std::string& path, int seedCount,
	int reported, bool sound)
{
	int held = CheckPrefix(path, seedCount + reported, seedCount + reported + 1, sound);
	ASSERT_GE(held, 0);
	{
		BFile file(path.c_str(), B_READ_WRITE);
		BResources resources(&file, false);
		ASSERT_EQ(B_OK, resources.InitCheck());
		EXPECT_EQ(1, CountEntries(folder)) << "a copy outlived the next writer's open";
		ASSERT_EQ(B_OK, Add(resources, Unique(held)));
	}
	ExpectExactLayout(ReadBytes(path), UniqueRange(0, held + 1));
}

// Steps (file changes) of a dry run of the scenario, and for each add the
// step it ended at and whether it wrote the file again.
struct DryRun {
	std::vector<int> endOfAdd;
	std::vector<bool> rewrote;
	int steps = 0;
};

DryRun Rehearse(const std::string& path, const std::vector<uint8>& seed, int first, int end)
{
	DryRun run;
	WriteBytes(path, seed);
	ResourceFile::InjectFault(0, StorageFault::kNone);
	{
		BFile file(path.c_str(), B_READ_WRITE);
		BResources resources(&file, false);
		for (int i = first; i < end; i++) {
			ino_t before = InodeOf(path);
			EXPECT_EQ(B_OK, Add(resources, Unique(i)));
			run.endOfAdd.push_back(ResourceFile::MutationCount());
			run.rewrote.push_back(InodeOf(path) != before);
		}
	}
	run.steps = ResourceFile::MutationCount();
	return run;
}

}  // namespace

// A writer killed at each step of an in-place add leaves bytes past the
// table; the next add writes over them, in place, into the exact layout.
TEST(ResourcesDeadBytes, TheNextAddGoesInPlaceOverThem)
{
	ScratchFolder folder(true);
	std::string path = folder.Child("dead.rsrc");
	const std::vector<uint8> seed = SeedBytes(folder, 10);
	DryRun dry = Rehearse(path, seed, 10, 11);
	ASSERT_FALSE(dry.rewrote[0]);

	int leftDeadBytes = 0;
	for (StorageFault fault : {StorageFault::kKill, StorageFault::kTornKill}) {
		for (int step = 1; step <= dry.endOfAdd[0]; step++) {
			SCOPED_TRACE("fault " + std::to_string(int(fault)) + " at step " + std::to_string(step));
			WriteBytes(path, seed);
			ChildRun run = RunChild([&](int report) {
				ResourceFile::InjectFault(step, fault);
				AddAndReport(path, 10, 11, report);
			});
			ASSERT_TRUE(run.Killed());
			std::vector<uint8> survivor = ReadBytes(path);
			int held = CheckPrefix(path, 10, 11);
			ASSERT_GE(held, 10);
			if (held == 10 && survivor.size() > seed.size())
				leftDeadBytes++;
			ino_t inode = InodeOf(path);
			{
				BFile file(path.c_str(), B_READ_WRITE);
				BResources resources(&file, false);
				ASSERT_EQ(B_OK, Add(resources, Unique(held)));
			}
			EXPECT_EQ(inode, InodeOf(path)) << "the add wrote the file again instead of in place";
			ExpectExactLayout(ReadBytes(path), UniqueRange(0, held + 1));
			if (HasFailure())
				return;
		}
	}
	EXPECT_GT(leftDeadBytes, 0) << "no kill left the bytes this test is about";
}

namespace {

struct KillCase {
	const char* what;
	int seedCount;
	Seed seed;
	unsigned randomSeed;
};

void PrintTo(const KillCase& c, std::ostream* out)
{
	*out << c.what;
}

class ResourcesFiftyAdds : public ::testing::TestWithParam<KillCase> {};

constexpr int kAdds = 50;
constexpr int kTrials = 24;

}  // namespace

// Kills at seeded random steps among all the changes of 50 adds; in the
// rewrite scenario every other kill falls inside an add that writes the file
// again (the first, on a file not laid out compactly, and the one that grows
// the index).
TEST_P(ResourcesFiftyAdds, KilledAtRandomSteps)
{
	const KillCase& c = GetParam();
	ScratchFolder folder(true);
	std::string path = folder.Child("fifty.rsrc");
	const std::vector<uint8> seed = MakeSeed(folder, c.seedCount, c.seed);
	DryRun dry = Rehearse(path, seed, c.seedCount, c.seedCount + kAdds);
	std::vector<int> rewrites;
	for (int i = 0; i < kAdds; i++) {
		if (dry.rewrote[size_t(i)])
			rewrites.push_back(i);
	}
	if (c.seed != Seed::kCompact && c.seed != Seed::kDeadBytes)
		ASSERT_FALSE(rewrites.empty());
	else
		ASSERT_TRUE(rewrites.empty());

	std::mt19937 random(c.randomSeed);
	for (int trial = 0; trial < kTrials; trial++) {
		int step;
		if (!rewrites.empty() && trial % 2 == 1) {
			int add = rewrites[random() % rewrites.size()];
			int from = add == 0 ? 1 : dry.endOfAdd[size_t(add) - 1] + 1;
			step = from + int(random() % unsigned(dry.endOfAdd[size_t(add)] - from + 1));
		} else {
			step = 1 + int(random() % unsigned(dry.steps));
		}
		StorageFault fault = trial % 3 == 2 ? StorageFault::kTornKill : StorageFault::kKill;
		SCOPED_TRACE("trial " + std::to_string(trial) + ": fault " + std::to_string(int(fault))
			+ " at step " + std::to_string(step) + " of " + std::to_string(dry.steps));
		WriteBytes(path, seed);
		ChildRun run = RunChild([&](int report) {
			ResourceFile::InjectFault(step, fault);
			AddAndReport(path, c.seedCount, c.seedCount + kAdds, report);
		});
		ASSERT_TRUE(run.Killed());
		ASSERT_NO_FATAL_FAILURE(CheckSurvivor(folder, path, c.seedCount, int(run.reported.size()),
			SoundSeed(c.seed)));
		if (HasFailure())
			return;
	}
}

// kill -9 from outside, once the writer has reported a seeded random number
// of adds: it lands wherever the writer then is.
TEST_P(ResourcesFiftyAdds, KilledFromOutside)
{
	const KillCase& c = GetParam();
	ScratchFolder folder(true);
	std::string path = folder.Child("fifty.rsrc");
	const std::vector<uint8> seed = MakeSeed(folder, c.seedCount, c.seed);
	std::mt19937 random(c.randomSeed + 1);
	for (int trial = 0; trial < kTrials; trial++) {
		size_t target = random() % kAdds;
		SCOPED_TRACE("trial " + std::to_string(trial) + ": kill after " + std::to_string(target));
		WriteBytes(path, seed);
		StartedChild child = StartChild([&](int report) {
			AddAndReport(path, c.seedCount, c.seedCount + kAdds, report);
		});
		ASSERT_GE(child.pid, 0);
		size_t reported = 0;
		uint8 byte;
		while (reported < target && read(child.pipe, &byte, 1) == 1)
			reported++;
		kill(child.pid, SIGKILL);
		ChildRun run = FinishChild(child);
		reported += run.reported.size();
		ASSERT_TRUE(run.Killed() || (WIFEXITED(run.status) && WEXITSTATUS(run.status) == 0));
		ASSERT_NO_FATAL_FAILURE(CheckSurvivor(folder, path, c.seedCount, int(reported), SoundSeed(c.seed)));
		if (HasFailure())
			return;
	}
}

INSTANTIATE_TEST_SUITE_P(Paths, ResourcesFiftyAdds,
	::testing::Values(KillCase{"in_place", 0, Seed::kCompact, 20261},
		KillCase{"in_place_after_dead_bytes", 30, Seed::kDeadBytes, 20262},
		KillCase{"rewrite", 90, Seed::kGap, 20263},
		// An info naming the entry past the last: an add in place would give
		// it the new entry, so the first add writes the file again.
		KillCase{"stray_info", 20, Seed::kStrayInfo, 20264},
		KillCase{"count_behind", 20, Seed::kCountBehind, 20265}),
	[](const ::testing::TestParamInfo<KillCase>& info) { return std::string(info.param.what); });

namespace {

struct PowerCase {
	const char* what;
	int seedCount;
	int adds;
	Seed seed;
};

void PrintTo(const PowerCase& c, std::ostream* out)
{
	*out << c.what;
}

class ResourcesPowerLoss : public ::testing::TestWithParam<PowerCase> {};

// Power cuts keep, besides what was synced, any of the last few unsynced
// changes to file data: a disk may write them in any order.
constexpr uint32 kKeptVariants = 8;

}  // namespace

// The power goes at each step, and once more after the writer is done: the
// file keeps the old set or the old set plus new resources, and every add
// that was reported.
TEST_P(ResourcesPowerLoss, EveryStepKeepsTheOldSetOrMoreAndEveryReportedAdd)
{
	const PowerCase& c = GetParam();
	ScratchFolder folder(true);
	std::string path = folder.Child("power.rsrc");
	const std::vector<uint8> seed = MakeSeed(folder, c.seedCount, c.seed);
	DryRun dry = Rehearse(path, seed, c.seedCount, c.seedCount + c.adds);
	ASSERT_GT(dry.steps, 0);

	for (int step = 1; step <= dry.steps + 1; step++) {
		for (uint32 kept = 0; kept < kKeptVariants; kept++) {
			SCOPED_TRACE("power lost at step " + std::to_string(step) + " of "
				+ std::to_string(dry.steps) + ", keeping unsynced changes " + std::to_string(kept));
			WriteBytes(path, seed);
			ChildRun run = RunChild([&](int report) {
				ResourceFile::InjectFault(step <= dry.steps ? step : INT32_MAX,
					StorageFault::kPowerLoss, kept);
				AddAndReport(path, c.seedCount, c.seedCount + c.adds, report);
				ResourceFile::CutPower();
			});
			ASSERT_TRUE(run.Killed());
			int reported = int(run.reported.size());
			int held = CheckPrefix(path, c.seedCount + reported, c.seedCount + reported + 1,
				SoundSeed(c.seed));
			ASSERT_GE(held, 0);
			ASSERT_EQ(1, CountEntries(folder)) << "a power cut left a second name";
			if (HasFailure())
				return;
		}
	}
}

INSTANTIATE_TEST_SUITE_P(Paths, ResourcesPowerLoss,
	::testing::Values(PowerCase{"in_place", 0, 3, Seed::kCompact},
		PowerCase{"in_place_large", 12, 2, Seed::kCompact},
		PowerCase{"index_grows", 116, 3, Seed::kCompact},
		PowerCase{"dead_bytes", 20, 2, Seed::kDeadBytes},
		PowerCase{"rewrite", 20, 2, Seed::kGap},
		PowerCase{"stray_info", 20, 2, Seed::kStrayInfo},
		PowerCase{"count_behind", 20, 2, Seed::kCountBehind}),
	[](const ::testing::TestParamInfo<PowerCase>& info) { return std::string(info.param.what); });

// ---- a second cut after the first ------------------------------------------------

namespace {

constexpr size_t kTablePointerAt = 4 + 0x44 + 30 * 4;
constexpr int kSeedCount = 10;

// The resource the second add brings, of a size of its own.
Expected SecondResource(size_t size)
{
	Expected e;
	e.type = 'SCND';
	e.id = 777;
	e.name = "second";
	e.named = true;
	e.data.resize(size);
	for (size_t b = 0; b < size; b++)
		e.data[b] = uint8(b * 13 + 5);
	return e;
}

// The file opens with the seed's resources, and with the second one after
// them or not at all; true when it is there.
bool ExpectOldOrNew(const std::string& path, const Expected& second)
{
	BFile file(path.c_str(), B_READ_ONLY);
	BResources resources(&file, false);
	EXPECT_EQ(B_OK, resources.InitCheck()) << "the file no longer opens";
	int32 count = resources.CountResources();
	EXPECT_TRUE(count == kSeedCount || count == kSeedCount + 1) << count << " resources";
	ExpectReadable(file, count);
	for (int i = 0; i < kSeedCount && i < count; i++) {
		Expected e = Unique(i);
		size_t size = 0;
		const void* data = resources.LoadResource(e.type, e.id, &size);
		EXPECT_TRUE(data != nullptr && size == e.data.size() && SameBytes(data, e.data.data(), size))
			<< "resource " << i;
	}
	if (count != kSeedCount + 1)
		return false;
	size_t size = 0;
	const void* data = resources.LoadResource(second.type, second.id, &size);
	EXPECT_NE(nullptr, data);
	EXPECT_EQ(second.data.size(), size);
	if (data != nullptr && size == second.data.size()) {
		EXPECT_TRUE(SameBytes(data, second.data.data(), size));
	}
	return true;
}

// Adds the second resource; one byte reported once it succeeded.
void AddSecond(const std::string& path, const Expected& second, int report)
{
	BFile file(path.c_str(), B_READ_WRITE);
	BResources resources(&file, false);
	if (resources.InitCheck() != B_OK)
		_exit(2);
	if (Add(resources, second) == B_OK)
		Report(report, 1);
}

struct SecondCutCase {
	const char* what;
	size_t secondSize;
};

void PrintTo(const SecondCutCase& c, std::ostream* out)
{
	*out << c.what;
}

class ResourcesSecondCut : public ::testing::TestWithParam<SecondCutCase> {};

// The file a writer killed in the middle of an in-place add of Unique(seed
// count) leaves once its index points at the old table's copy, past the
// dead bytes of the run: the first kill point that leaves the pointer moved.
std::vector<uint8> FirstCut(const std::string& path, const std::vector<uint8>& seed)
{
	const uint32 oldPointer = Word(seed, kTablePointerAt);
	for (int step = 1; step < 64; step++) {
		WriteBytes(path, seed);
		ChildRun run = RunChild([&](int report) {
			ResourceFile::InjectFault(step, StorageFault::kKill);
			AddAndReport(path, kSeedCount, kSeedCount + 1, report);
		});
		if (!run.Killed())
			break;
		std::vector<uint8> survivor = ReadBytes(path);
		if (Word(survivor, kTablePointerAt) != oldPointer)
			return survivor;
	}
	ADD_FAILURE() << "no kill left the index pointing at the copy";
	return {};
}

}  // namespace

// A first add killed once its index points at the old table's copy past
// dead bytes, then an add of another size killed, or cut off by the power,
// at each of its steps: the copy the second add makes lands elsewhere than
// the live table, and each moment's file has the old set or the new one.
TEST_P(ResourcesSecondCut, EveryStepOfTheNextAddKeepsTheOldSetOrTheNew)
{
	ScratchFolder folder(true);
	std::string path = folder.Child("cut.rsrc");
	const std::vector<uint8> seed = SeedBytes(folder, kSeedCount);
	const std::vector<uint8> cut = FirstCut(path, seed);
	ASSERT_FALSE(cut.empty());
	ASSERT_GT(uint64(Word(cut, kTablePointerAt)),
		Word(seed, kTablePointerAt) + Unique(kSeedCount).data.size())
		<< "the index should point past the first add's run";
	const Expected second = SecondResource(GetParam().secondSize);
	ASSERT_NE(second.data.size(), Unique(kSeedCount).data.size());

	WriteBytes(path, cut);
	ChildRun dry = RunChild([&](int report) {
		ResourceFile::InjectFault(0, StorageFault::kNone);
		AddSecond(path, second, report);
		Report(report, uint8(ResourceFile::MutationCount()));
	});
	ASSERT_EQ(2u, dry.reported.size());
	ASSERT_TRUE(ExpectOldOrNew(path, second));
	const int steps = dry.reported[1];
	ASSERT_GT(steps, 0);

	const StorageFault kFaults[] = {StorageFault::kKill, StorageFault::kTornKill,
		StorageFault::kPowerLoss};
	for (StorageFault fault : kFaults) {
		for (int step = 1; step <= steps + 1; step++) {
			for (uint32 kept = 0; kept < (fault == StorageFault::kPowerLoss ? 8u : 1u); kept++) {
				if (fault != StorageFault::kPowerLoss && step > steps)
					continue;
				SCOPED_TRACE("fault " + std::to_string(int(fault)) + " at step "
					+ std::to_string(step) + " of " + std::to_string(steps) + ", kept "
					+ std::to_string(kept));
				WriteBytes(path, cut);
				ChildRun run = RunChild([&](int report) {
					ResourceFile::InjectFault(step <= steps ? step : INT32_MAX, fault, kept);
					AddSecond(path, second, report);
					ResourceFile::CutPower();
				});
				ASSERT_TRUE(run.Killed());
				bool added = ExpectOldOrNew(path, second);
				if (!run.reported.empty()) {
					EXPECT_TRUE(added) << "a reported add did not last";
				}
				if (HasFailure())
					return;
			}
		}
	}
}

INSTANTIATE_TEST_SUITE_P(Sizes, ResourcesSecondCut,
	::testing::Values(SecondCutCase{"smaller", 3}, SecondCutCase{"larger", 9000}),
	[](const ::testing::TestParamInfo<SecondCutCase>& info) { return std::string(info.param.what); });

// ---- the repair after a failed add, cut by the power ---------------------------

namespace {

struct RepairCase {
	const char* what;
	Seed seed;
};

void PrintTo(const RepairCase& c, std::ostream* out)
{
	*out << c.what;
}

class ResourcesRepairCut : public ::testing::TestWithParam<RepairCase> {};

}  // namespace

// An in-place add that fails at any step puts back what it changed; the
// power lost at each step of that repair (and once after it) leaves the old
// set or the new one, never a file that does not open.
TEST_P(ResourcesRepairCut, APowerCutAtEveryStepOfTheRepairKeepsTheOldSetOrTheNew)
{
	ScratchFolder folder(true);
	std::string path = folder.Child("repair.rsrc");
	const std::vector<uint8> seed = MakeSeed(folder, kSeedCount, GetParam().seed);
	const Expected added = Unique(kSeedCount);

	// Steps of the add alone, and, for each failing step, of add and repair.
	auto failedRun = [&](int failAt) {
		WriteBytes(path, seed);
		BFile file(path.c_str(), B_READ_WRITE);
		BResources resources(&file, false);
		EXPECT_EQ(B_OK, resources.InitCheck());
		ResourceFile::InjectFault(failAt, failAt == 0 ? StorageFault::kNone : StorageFault::kFail);
		status_t status = Add(resources, added);
		int steps = ResourceFile::MutationCount();
		ResourceFile::InjectFault(0, StorageFault::kNone);
		EXPECT_EQ(failAt == 0, status == B_OK);
		return steps;
	};
	const int addSteps = failedRun(0);
	ASSERT_GT(addSteps, 0);
	int repairs = 0;
	for (int failAt = 1; failAt <= addSteps; failAt++) {
		const int end = failedRun(failAt);
		if (end > failAt)
			repairs++;
		for (int step = failAt + 1; step <= end + 1; step++) {
			for (uint32 kept = 0; kept < 8; kept++) {
				SCOPED_TRACE("failure at step " + std::to_string(failAt) + ", power lost at step "
					+ std::to_string(step) + " of " + std::to_string(end) + ", kept "
					+ std::to_string(kept));
				WriteBytes(path, seed);
				ChildRun run = RunChild([&](int report) {
					BFile file(path.c_str(), B_READ_WRITE);
					BResources resources(&file, false);
					ResourceFile::InjectFault(failAt, StorageFault::kFail);
					ResourceFile::InjectPowerLoss(step <= end ? step : INT32_MAX, kept);
					if (Add(resources, added) == B_OK)
						Report(report, 1);
					ResourceFile::CutPower();
				});
				ASSERT_TRUE(run.Killed());
				EXPECT_TRUE(run.reported.empty()) << "a failed add was reported";
				ASSERT_GE(CheckPrefix(path, kSeedCount, kSeedCount + 1), kSeedCount);
				if (HasFailure())
					return;
			}
		}
	}
	EXPECT_GT(repairs, 0) << "no failure led to a repair";
}

INSTANTIATE_TEST_SUITE_P(Seeds, ResourcesRepairCut,
	::testing::Values(RepairCase{"compact", Seed::kCompact},
		RepairCase{"dead_bytes", Seed::kDeadBytes}),
	[](const ::testing::TestParamInfo<RepairCase>& info) { return std::string(info.param.what); });
