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

enum class Seed { kCompact, kDeadBytes, kGap };

std::vector<uint8> MakeSeed(const ScratchFolder& folder, int count, Seed kind)
{
	std::vector<uint8> bytes = SeedBytes(folder, count);
	if (kind == Seed::kDeadBytes)
		bytes.insert(bytes.end(), 333, 0x5A);
	if (kind == Seed::kGap)
		bytes = WithGapBeforeData(bytes);
	return bytes;
}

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
