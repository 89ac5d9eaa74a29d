// A batch of additions and replacements: what it leaves is what the same
// changes made one by one leave, byte for byte; a batch that fails or is
// dropped leaves the file as it was; a batch is one durable step, whose
// syncs do not grow with its size, whatever moment a crash or a power cut
// comes at.
#include <unistd.h>

#include <climits>
#include <functional>

#include <storage/File.h>
#include <storage/ResourceBatch.h>
#include <storage/Resources.h>
#include <storage/detail/ResourceFile.h>
#include <support/GatheredData.h>

#include "StorageTestSupport.h"

using namespace storage_test;
using platform::detail::ResourceFile;
using platform::detail::StorageFault;

namespace {

// One change of a scenario: an add of Unique(resource), or, when replace is
// not -1, the replacement of the file's resource at that index by
// Replacement(resource).
struct Step {
	int resource;
	int replace = -1;
};

Expected Replacement(int i)
{
	Expected e = MakeResource(i + 1000);
	e.name = "new " + std::to_string(i);
	e.named = i % 2 == 0;
	if (!e.named)
		e.name.clear();
	return e;
}

// Adds of [seedCount, seedCount + adds), with the seed's resources in
// replaced given new data on the way: the first before any add, the others
// spread among the adds.
std::vector<Step> MakeSteps(int seedCount, int adds, const std::vector<int>& replaced)
{
	std::vector<Step> steps;
	size_t next = 0;
	for (int i = 0; i < adds; i++) {
		if (next < replaced.size() && i >= int(next) * adds / int(replaced.size())) {
			steps.push_back({replaced[next], replaced[next]});
			next++;
		}
		steps.push_back({seedCount + i});
	}
	for (; next < replaced.size(); next++)
		steps.push_back({replaced[next], replaced[next]});
	return steps;
}

// What the file holds after the steps.
std::vector<Expected> Outcome(int seedCount, const std::vector<Step>& steps)
{
	std::vector<Expected> out = UniqueRange(0, seedCount);
	for (const Step& step : steps) {
		if (step.replace < 0) {
			out.push_back(Unique(step.resource));
			continue;
		}
		Expected e = Replacement(step.resource);
		e.type = out[size_t(step.replace)].type;
		e.id = out[size_t(step.replace)].id;
		out[size_t(step.replace)] = e;
	}
	return out;
}

const char* NameOf(const Expected& e)
{
	return e.named ? e.name.c_str() : nullptr;
}

status_t OneByOne(BResources& resources, const Step& step)
{
	if (step.replace < 0)
		return Add(resources, Unique(step.resource));
	Expected e = Replacement(step.resource);
	return resources.ReplaceResourceAt(step.replace, e.data.data(), e.data.size(), NameOf(e));
}

// Every other change goes through the gathering form.
status_t Batched(BResourceBatch& batch, const Step& step, int position)
{
	Expected e = step.replace < 0 ? Unique(step.resource) : Replacement(step.resource);
	if (position % 2 == 1) {
		BGatheredData gathered;
		size_t half = e.data.size() / 2;
		gathered.Append(e.data.data(), half);
		gathered.AppendReference(e.data.data() + half, e.data.size() - half);
		return step.replace < 0 ? batch.AddResource(e.type, e.id, &gathered, NameOf(e))
								: batch.ReplaceResourceAt(step.replace, &gathered, NameOf(e));
	}
	return step.replace < 0
		? batch.AddResource(e.type, e.id, e.data.data(), e.data.size(), NameOf(e))
		: batch.ReplaceResourceAt(step.replace, e.data.data(), e.data.size(), NameOf(e));
}

// The child's side of a fault scenario: the batch, committed; reports one
// byte once the commit returned B_OK.
void BatchAndReport(const std::string& path, const std::vector<Step>& steps, int report)
{
	BFile file(path.c_str(), B_READ_WRITE);
	BResources resources(&file, false);
	if (resources.InitCheck() != B_OK)
		_exit(2);
	BResourceBatch batch(&resources);
	for (size_t i = 0; i < steps.size(); i++) {
		if (Batched(batch, steps[i], int(i)) != B_OK)
			return;
	}
	if (batch.Commit() == B_OK)
		Report(report, 1);
}

// The file opens, with exactly these resources.
void ExpectHolds(const std::string& path, const std::vector<Expected>& expected)
{
	BFile file(path.c_str(), B_READ_ONLY);
	BResources resources(&file, false);
	ASSERT_EQ(B_OK, resources.InitCheck()) << "the file no longer opens";
	ASSERT_EQ(int32(expected.size()), resources.CountResources());
	for (size_t i = 0; i < expected.size(); i++) {
		type_code type;
		int32 id;
		const char* name;
		size_t length;
		ASSERT_TRUE(resources.GetResourceInfo(int32(i), &type, &id, &name, &length));
		EXPECT_EQ(expected[i].type, type) << "resource " << i;
		EXPECT_EQ(expected[i].id, id) << "resource " << i;
		EXPECT_STREQ(expected[i].name.c_str(), name) << "resource " << i;
		ASSERT_EQ(expected[i].data.size(), length) << "resource " << i;
		// Every id is unique, so the lookup finds this one.
		std::vector<uint8> data(length);
		ASSERT_EQ(B_OK, resources.ReadResource(type, id, data.data(), 0, length));
		EXPECT_EQ(expected[i].data, data) << "data of resource " << i;
		if (::testing::Test::HasFailure())
			return;
	}
}

// ---- byte identity --------------------------------------------------------------

struct IdentityCase {
	const char* what;
	int seedCount;
	int adds;
	std::vector<int> replaced;
	Seed seed = Seed::kCompact;
};

void PrintTo(const IdentityCase& c, std::ostream* out)
{
	*out << c.what;
}

class ResourcesBatchIdentity : public ::testing::TestWithParam<IdentityCase> {};

}  // namespace

TEST_P(ResourcesBatchIdentity, LeavesWhatOneByOneLeaves)
{
	const IdentityCase& c = GetParam();
	ScratchFolder folder(true);
	const std::vector<uint8> seed = MakeSeed(folder, c.seedCount, c.seed);
	const std::vector<Step> steps = MakeSteps(c.seedCount, c.adds, c.replaced);
	const std::vector<Expected> outcome = Outcome(c.seedCount, steps);

	std::string single = folder.Child("single.rsrc");
	WriteBytes(single, seed);
	ino_t singleInode = InodeOf(single);
	{
		BFile file(single.c_str(), B_READ_WRITE);
		BResources resources(&file, false);
		ASSERT_EQ(B_OK, resources.InitCheck());
		for (const Step& step : steps)
			ASSERT_EQ(B_OK, OneByOne(resources, step));
	}

	std::string batched = folder.Child("batched.rsrc");
	WriteBytes(batched, seed);
	ino_t batchedInode = InodeOf(batched);
	{
		BFile file(batched.c_str(), B_READ_WRITE);
		BResources resources(&file, false);
		ASSERT_EQ(B_OK, resources.InitCheck());
		BResourceBatch batch(&resources);
		ASSERT_EQ(B_OK, batch.InitCheck());
		for (size_t i = 0; i < steps.size(); i++)
			ASSERT_EQ(B_OK, Batched(batch, steps[i], int(i)));
		EXPECT_EQ(int32(steps.size()), batch.CountChanges());
		EXPECT_EQ(c.seedCount, resources.CountResources()) << "changed before the commit";
		// A reader still finds the old set; the spooled data lies past the table.
		ASSERT_NO_FATAL_FAILURE(ExpectHolds(batched, UniqueRange(0, c.seedCount)));
		ASSERT_EQ(B_OK, batch.Commit());
		EXPECT_EQ(0, batch.CountChanges());
		ASSERT_EQ(int32(outcome.size()), resources.CountResources());
		// The object reads the new resources back before the file is let go.
		for (size_t i = c.seedCount; i < outcome.size(); i += 37) {
			size_t size = 0;
			const void* data = resources.LoadResource(outcome[i].type, outcome[i].id, &size);
			ASSERT_NE(nullptr, data);
			ASSERT_EQ(outcome[i].data.size(), size);
			EXPECT_TRUE(SameBytes(data, outcome[i].data.data(), size)) << "resource " << i;
		}
	}
	std::vector<uint8> bytes = ReadBytes(batched);
	EXPECT_TRUE(bytes == ReadBytes(single)) << "the batch's file differs from one by one's";
	ExpectExactLayout(bytes, outcome);
	EXPECT_EQ(InodeOf(single) == singleInode, InodeOf(batched) == batchedInode)
		<< "one of the two went in place, the other wrote the file again";
	EXPECT_EQ(2, CountEntries(folder)) << "a copy or a spool was left beside the files";
}

INSTANTIATE_TEST_SUITE_P(Sizes, ResourcesBatchIdentity,
	::testing::Values(IdentityCase{"empty_plus_1", 0, 1, {}},
		IdentityCase{"empty_plus_116", 0, 116, {}}, IdentityCase{"empty_plus_117", 0, 117, {}},
		IdentityCase{"empty_plus_118", 0, 118, {}}, IdentityCase{"empty_plus_300", 0, 300, {}},
		IdentityCase{"five_plus_1", 5, 1, {}}, IdentityCase{"five_plus_111", 5, 111, {}},
		IdentityCase{"five_plus_112", 5, 112, {}}, IdentityCase{"five_plus_116", 5, 116, {}},
		IdentityCase{"five_plus_300", 5, 300, {}}, IdentityCase{"full_plus_1", 116, 1, {}},
		IdentityCase{"full_plus_2", 116, 2, {}}, IdentityCase{"full_plus_117", 116, 117, {}},
		IdentityCase{"full_plus_300", 116, 300, {}},
		IdentityCase{"dead_bytes_plus_3", 20, 3, {}, Seed::kDeadBytes},
		IdentityCase{"dead_bytes_plus_200", 20, 200, {}, Seed::kDeadBytes},
		IdentityCase{"gap_plus_3", 20, 3, {}, Seed::kGap},
		IdentityCase{"replace_only", 5, 0, {3}},
		IdentityCase{"five_plus_1_replacing_2", 5, 1, {0, 4}},
		IdentityCase{"five_plus_118_replacing_3", 5, 118, {2, 0, 4}},
		IdentityCase{"full_plus_1_replacing_1", 116, 1, {60}},
		IdentityCase{"full_plus_300_replacing_4", 116, 300, {115, 1, 0, 77}},
		IdentityCase{"gap_plus_3_replacing_1", 20, 3, {7}, Seed::kGap}),
	[](const ::testing::TestParamInfo<IdentityCase>& info) { return std::string(info.param.what); });

// ---- refusals and dropped batches -------------------------------------------------

TEST(ResourcesBatch, ARefusedChangeEndsTheBatchAndLeavesTheFileAsItWas)
{
	ScratchFolder folder(true);
	std::string path = folder.Child("refused.rsrc");
	const std::vector<uint8> seed = SeedBytes(folder, 5);
	Expected e = Replacement(2);
	struct Refusal {
		const char* what;
		status_t expected;
		std::function<status_t(BResourceBatch&)> call;
	};
	const Refusal refusals[] = {
		{"the same index twice", B_BAD_VALUE,
			[&](BResourceBatch& batch) {
				return batch.ReplaceResourceAt(2, e.data.data(), e.data.size(), "again");
			}},
		// Positions count in the file as it was when the batch began.
		{"an index the batch added", B_BAD_INDEX,
			[&](BResourceBatch& batch) { return batch.ReplaceResourceAt(5, "z", 1, "z"); }},
		{"no data", B_BAD_VALUE,
			[&](BResourceBatch& batch) { return batch.AddResource('RAWT', 9, nullptr, 4); }},
		{"a name too long", B_NAME_TOO_LONG,
			[&](BResourceBatch& batch) {
				std::string name(70000, 'n');
				return batch.AddResource('RAWT', 9, "x", 1, name.c_str());
			}},
	};
	for (const Refusal& refusal : refusals) {
		SCOPED_TRACE(refusal.what);
		WriteBytes(path, seed);
		{
			BFile file(path.c_str(), B_READ_WRITE);
			BResources resources(&file, false);
			BResourceBatch batch(&resources);
			ASSERT_EQ(B_OK, batch.InitCheck());
			ASSERT_EQ(B_OK, batch.ReplaceResourceAt(2, e.data.data(), e.data.size(), "one"));
			std::vector<uint8> large(200000, 0x33);
			ASSERT_EQ(B_OK, batch.AddResource('RAWT', 77, large.data(), large.size(), "large"));
			EXPECT_EQ(refusal.expected, refusal.call(batch));
			EXPECT_EQ(seed, ReadBytes(path)) << "the refusal left the spooled data";
			EXPECT_EQ(refusal.expected, batch.AddResource('RAWT', 78, "y", 1, "y"));
			EXPECT_EQ(refusal.expected, batch.Commit()) << "the batch went on after a refusal";
			EXPECT_EQ(5, resources.CountResources());
		}
		EXPECT_EQ(seed, ReadBytes(path));
		EXPECT_EQ(1, CountEntries(folder));
		if (HasFailure())
			return;
	}
}

// After a commit the same batch begins again on the file as it now is.
TEST(ResourcesBatch, ACommittedBatchTakesTheNextChanges)
{
	ScratchFolder folder(true);
	std::string path = folder.Child("again.rsrc");
	WriteBytes(path, SeedBytes(folder, 3));
	{
		BFile file(path.c_str(), B_READ_WRITE);
		BResources resources(&file, false);
		BResourceBatch batch(&resources);
		for (int round = 0; round < 3; round++) {
			SCOPED_TRACE("round " + std::to_string(round));
			for (int i = 3 + 60 * round; i < 3 + 60 * (round + 1); i++) {
				Expected e = Unique(i);
				ASSERT_EQ(B_OK, batch.AddResource(e.type, e.id, e.data.data(), e.data.size(), NameOf(e)));
			}
			ASSERT_EQ(B_OK, batch.Commit());
			EXPECT_EQ(0, batch.CountChanges());
			EXPECT_EQ(3 + 60 * (round + 1), resources.CountResources());
		}
	}
	ExpectExactLayout(ReadBytes(path), UniqueRange(0, 183));
}

TEST(ResourcesBatch, AReadOnlyFileIsNotAllowed)
{
	ScratchFolder folder(true);
	std::string path = folder.Child("read-only.rsrc");
	WriteBytes(path, SeedBytes(folder, 3));
	BFile file(path.c_str(), B_READ_ONLY);
	BResources resources(&file, false);
	ASSERT_EQ(B_OK, resources.InitCheck());
	BResourceBatch batch(&resources);
	EXPECT_EQ(B_NOT_ALLOWED, batch.InitCheck());
	EXPECT_EQ(B_NOT_ALLOWED, batch.AddResource('RAWT', 1, "x", 1, "x"));
	EXPECT_EQ(B_NOT_ALLOWED, batch.ReplaceResourceAt(0, "x", 1, "x"));
	EXPECT_EQ(B_NOT_ALLOWED, batch.Commit());
	EXPECT_EQ(0, batch.CountChanges());

	BResources unset;
	BResourceBatch none(&unset);
	EXPECT_EQ(B_NOT_ALLOWED, none.InitCheck());
}

namespace {

struct DropCase {
	const char* what;
	int seedCount;
	int adds;
	std::vector<int> replaced;
	Seed seed;
	bool destroyOnly;   // the batch goes out of scope without Abandon
};

void PrintTo(const DropCase& c, std::ostream* out)
{
	*out << c.what;
}

class ResourcesBatchDropped : public ::testing::TestWithParam<DropCase> {};

}  // namespace

TEST_P(ResourcesBatchDropped, LeavesTheFileAsItWas)
{
	const DropCase& c = GetParam();
	ScratchFolder folder(true);
	std::string path = folder.Child("dropped.rsrc");
	const std::vector<uint8> seed = MakeSeed(folder, c.seedCount, c.seed);
	const std::vector<Step> steps = MakeSteps(c.seedCount, c.adds, c.replaced);
	WriteBytes(path, seed);
	{
		BFile file(path.c_str(), B_READ_WRITE);
		BResources resources(&file, false);
		{
			BResourceBatch batch(&resources);
			for (size_t i = 0; i < steps.size(); i++)
				ASSERT_EQ(B_OK, Batched(batch, steps[i], int(i)));
			if (!c.destroyOnly) {
				batch.Abandon();
				EXPECT_EQ(0, batch.CountChanges());
				EXPECT_NE(B_OK, batch.AddResource('RAWT', 1, "x", 1, "x"));
				EXPECT_NE(B_OK, batch.Commit());
			}
		}
		EXPECT_EQ(seed, ReadBytes(path));
		EXPECT_EQ(c.seedCount, resources.CountResources());
		// The file takes changes again as before.
		ASSERT_EQ(B_OK, Add(resources, Unique(c.seedCount)));
	}
	ExpectExactLayout(ReadBytes(path), UniqueRange(0, c.seedCount + 1));
	EXPECT_EQ(1, CountEntries(folder));
}

INSTANTIATE_TEST_SUITE_P(Cases, ResourcesBatchDropped,
	::testing::Values(DropCase{"abandoned_in_place", 5, 4, {}, Seed::kCompact, false},
		DropCase{"destroyed_in_place", 5, 4, {}, Seed::kCompact, true},
		DropCase{"abandoned_growing", 100, 40, {}, Seed::kCompact, false},
		DropCase{"abandoned_with_replacement", 5, 2, {1}, Seed::kDeadBytes, false},
		DropCase{"destroyed_gap", 5, 2, {}, Seed::kGap, true}),
	[](const ::testing::TestParamInfo<DropCase>& info) { return std::string(info.param.what); });

// ---- faults at every step ----------------------------------------------------------

namespace {

struct FaultCase {
	const char* what;
	int seedCount;
	int adds;
	std::vector<int> replaced;
	Seed seed;
};

void PrintTo(const FaultCase& c, std::ostream* out)
{
	*out << c.what;
}

const FaultCase kFaultCases[] = {
	{"in_place", 5, 3, {}, Seed::kCompact},
	{"in_place_over_dead_bytes", 5, 2, {}, Seed::kDeadBytes},
	{"index_grows", 115, 4, {}, Seed::kCompact},
	{"replacing", 5, 2, {1}, Seed::kCompact},
	{"rewrite", 5, 2, {}, Seed::kGap},
};

std::string CaseName(const ::testing::TestParamInfo<FaultCase>& info)
{
	return info.param.what;
}

class ResourcesBatchFaults : public ::testing::TestWithParam<FaultCase> {
protected:
	void SetUp() override
	{
		const FaultCase& c = GetParam();
		fPath = fFolder.Child("batch.rsrc");
		fSeed = MakeSeed(fFolder, c.seedCount, c.seed);
		fSteps = MakeSteps(c.seedCount, c.adds, c.replaced);
		fOld = UniqueRange(0, c.seedCount);
		fNew = Outcome(c.seedCount, fSteps);
	}

	// The file changes of the child's whole run: open, batch, commit, release.
	int CountSteps()
	{
		WriteBytes(fPath, fSeed);
		ResourceFile::InjectFault(0, StorageFault::kNone);
		ChildRun run = RunChild([&](int report) { BatchAndReport(fPath, fSteps, report); });
		EXPECT_EQ(1u, run.reported.size());
		// The count is the child's; the same run here gives it too.
		WriteBytes(fPath, fSeed);
		ResourceFile::InjectFault(0, StorageFault::kNone);
		int pipe[2];
		EXPECT_EQ(0, ::pipe(pipe));
		BatchAndReport(fPath, fSteps, pipe[1]);
		close(pipe[0]);
		close(pipe[1]);
		return ResourceFile::MutationCount();
	}

	// The survivor holds the old set or every change (every change once the
	// commit was reported); its next writer leaves nothing beside it and
	// takes one more add into the exact layout.
	void CheckSurvivor(bool reported)
	{
		std::vector<Expected> held;
		{
			BFile file(fPath.c_str(), B_READ_ONLY);
			BResources resources(&file, false);
			ASSERT_EQ(B_OK, resources.InitCheck()) << "the file no longer opens";
			held = resources.CountResources() == int32(fNew.size()) ? fNew : fOld;
			// What the reader passes over, the strict check refuses: there
			// is none of it.
			std::string fault;
			off_t offset = 0;
			EXPECT_EQ(B_OK, BResources::CheckFile(&file, nullptr, &fault, &offset))
				<< fault << " at " << offset;
			ExpectReadable(file, resources.CountResources());
		}
		if (reported) {
			ASSERT_EQ(fNew.size(), held.size()) << "a reported commit did not last";
		}
		ASSERT_NO_FATAL_FAILURE(ExpectHolds(fPath, held));
		{
			BFile file(fPath.c_str(), B_READ_WRITE);
			BResources resources(&file, false);
			ASSERT_EQ(B_OK, resources.InitCheck());
			EXPECT_EQ(1, CountEntries(fFolder)) << "a copy outlived the next writer's open";
			held.push_back(Unique(5000));
			ASSERT_EQ(B_OK, Add(resources, held.back()));
		}
		ExpectExactLayout(ReadBytes(fPath), held);
	}

	ScratchFolder fFolder{true};
	std::string fPath;
	std::vector<uint8> fSeed;
	std::vector<Step> fSteps;
	std::vector<Expected> fOld;
	std::vector<Expected> fNew;
};

constexpr uint32 kKeptVariants = 8;

}  // namespace

TEST_P(ResourcesBatchFaults, AKillAtEveryStepLeavesTheOldSetOrEveryChange)
{
	int steps = CountSteps();
	ASSERT_GT(steps, 0);
	for (StorageFault fault : {StorageFault::kKill, StorageFault::kTornKill}) {
		for (int step = 1; step <= steps; step++) {
			SCOPED_TRACE("fault " + std::to_string(int(fault)) + " at step " + std::to_string(step)
				+ " of " + std::to_string(steps));
			WriteBytes(fPath, fSeed);
			ChildRun run = RunChild([&](int report) {
				ResourceFile::InjectFault(step, fault);
				BatchAndReport(fPath, fSteps, report);
			});
			ASSERT_TRUE(run.Killed());
			ASSERT_NO_FATAL_FAILURE(CheckSurvivor(!run.reported.empty()));
			if (HasFailure())
				return;
		}
	}
}

TEST_P(ResourcesBatchFaults, APowerCutAtEveryStepLeavesTheOldSetOrEveryChange)
{
	int steps = CountSteps();
	ASSERT_GT(steps, 0);
	for (int step = 1; step <= steps + 1; step++) {
		for (uint32 kept = 0; kept < kKeptVariants; kept++) {
			SCOPED_TRACE("power lost at step " + std::to_string(step) + " of "
				+ std::to_string(steps) + ", keeping unsynced changes " + std::to_string(kept));
			WriteBytes(fPath, fSeed);
			ChildRun run = RunChild([&](int report) {
				ResourceFile::InjectFault(step <= steps ? step : INT32_MAX, StorageFault::kPowerLoss,
					kept);
				BatchAndReport(fPath, fSteps, report);
				ResourceFile::CutPower();
			});
			ASSERT_TRUE(run.Killed());
			ASSERT_EQ(1, CountEntries(fFolder)) << "a power cut left a second name";
			ASSERT_NO_FATAL_FAILURE(CheckSurvivor(!run.reported.empty()));
			if (HasFailure())
				return;
		}
	}
}

// A full disk at any step, an add's write among them, fails the batch with
// the file as it was, byte for byte; only a folder sync that fails once the
// new file holds the name leaves every change, which the object then lists.
TEST_P(ResourcesBatchFaults, AFailureAtEveryStepLeavesTheFileAsItWas)
{
	const FaultCase& c = GetParam();
	auto run = [&](BResources& resources) {
		BResourceBatch batch(&resources);
		for (size_t i = 0; i < fSteps.size(); i++) {
			if (status_t status = Batched(batch, fSteps[i], int(i)); status != B_OK)
				return status;
		}
		return batch.Commit();
	};
	WriteBytes(fPath, fSeed);
	int steps = 0;
	{
		BFile file(fPath.c_str(), B_READ_WRITE);
		BResources resources(&file, false);
		ResourceFile::InjectFault(0, StorageFault::kNone);
		ASSERT_EQ(B_OK, run(resources));
		steps = ResourceFile::MutationCount();
	}
	ASSERT_GT(steps, 0);

	int syncFailures = 0;
	for (int step = 1; step <= steps; step++) {
		SCOPED_TRACE("failure at step " + std::to_string(step) + " of " + std::to_string(steps));
		WriteBytes(fPath, fSeed);
		BFile file(fPath.c_str(), B_READ_WRITE);
		BResources resources(&file, false);
		ASSERT_EQ(B_OK, resources.InitCheck());
		ResourceFile::InjectFault(step, StorageFault::kFail);
		status_t status = run(resources);
		ResourceFile::InjectFault(0, StorageFault::kNone);
		EXPECT_NE(B_OK, status) << "a failed step was reported as success";
		EXPECT_EQ(1, CountEntries(fFolder));
		if (ReadBytes(fPath) != fSeed) {
			EXPECT_EQ(int32(fNew.size()), resources.CountResources());
			ExpectExactLayout(ReadBytes(fPath), fNew);
			syncFailures++;
		} else {
			EXPECT_EQ(c.seedCount, resources.CountResources());
			// Once the disk has room again a new batch of the same object succeeds.
			ASSERT_EQ(B_OK, run(resources));
		}
		resources.Unset();
		ExpectExactLayout(ReadBytes(fPath), fNew);
		if (HasFailure())
			return;
	}
	EXPECT_LE(syncFailures, 1);
}

INSTANTIATE_TEST_SUITE_P(Cases, ResourcesBatchFaults, ::testing::ValuesIn(kFaultCases), CaseName);

// ---- syncs ------------------------------------------------------------------------

namespace {

// The syncs one add costs on a file of seedCount resources.
int SyncsOfOneAdd(const ScratchFolder& folder, int seedCount)
{
	std::string path = folder.Child("one.rsrc");
	WriteBytes(path, SeedBytes(folder, seedCount));
	BFile file(path.c_str(), B_READ_WRITE);
	BResources resources(&file, false);
	ResourceFile::InjectFault(0, StorageFault::kNone);
	EXPECT_EQ(B_OK, Add(resources, Unique(seedCount)));
	int syncs = ResourceFile::SyncCount();
	resources.Unset();
	unlink(path.c_str());
	return syncs;
}

}  // namespace

// In place, a commit syncs as often as one add in place; written again, as
// often as one add that writes the file again; however many it holds.
TEST(ResourcesBatch, ACommitSyncsNoMoreThanOneAdd)
{
	ScratchFolder folder(true);
	const int inPlace = SyncsOfOneAdd(folder, 5);
	const int rewrite = SyncsOfOneAdd(folder, 117);
	ASSERT_GT(inPlace, 0);
	ASSERT_GT(rewrite, 0);
	struct Case {
		int seedCount;
		int adds;
		int replaced;
		bool inPlace;
	};
	const Case cases[] = {{5, 1, -1, true}, {5, 50, -1, true}, {5, 112, -1, true},
		{5, 113, -1, false}, {5, 1000, -1, false}, {5, 3000, 2, false}, {117, 1, -1, false}};
	std::string path = folder.Child("syncs.rsrc");
	for (const Case& c : cases) {
		SCOPED_TRACE(std::to_string(c.adds) + " adds onto " + std::to_string(c.seedCount));
		WriteBytes(path, SeedBytes(folder, c.seedCount));
		BFile file(path.c_str(), B_READ_WRITE);
		BResources resources(&file, false);
		BResourceBatch batch(&resources);
		for (int i = 0; i < c.adds; i++) {
			std::string name = "r" + std::to_string(i);
			ASSERT_EQ(B_OK, batch.AddResource('RAWT', 100 + i, name.data(), name.size(), name.c_str()));
		}
		if (c.replaced >= 0) {
			ASSERT_EQ(B_OK, batch.ReplaceResourceAt(c.replaced, "new", 3, "new"));
		}
		ResourceFile::InjectFault(0, StorageFault::kNone);
		ASSERT_EQ(B_OK, batch.Commit());
		EXPECT_EQ(c.inPlace ? inPlace : rewrite, ResourceFile::SyncCount());
		EXPECT_EQ(c.seedCount + c.adds, resources.CountResources());
	}
}
