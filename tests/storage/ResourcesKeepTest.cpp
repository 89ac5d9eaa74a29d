// A change that writes the file again keeps the file the user has: its
// owner, group, mode, access control list and attributes, and every name
// that leads to it. Where a new file could not be that file, the change is
// written within the same file, and each moment of it, whatever ends the
// writer, leaves the old set or the new one.
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <climits>
#include <functional>

#include <storage/File.h>
#include <storage/ResourceBatch.h>
#include <storage/Resources.h>
#include <storage/detail/ResourceFile.h>

#include "StorageTestSupport.h"

using namespace storage_test;
using platform::detail::ResourceFile;
using platform::detail::StorageFault;

namespace {

constexpr int kSeedCount = 117;   // one more resource grows the index section
constexpr uid_t kNobody = 65534;

// An access control list in the kernel's form: the owner may read and
// write, user 1234 and everyone else may read.
std::vector<uint8> SampleAcl()
{
	std::vector<uint8> acl = {2, 0, 0, 0};
	auto entry = [&acl](uint16 tag, uint16 perm, uint32 id) {
		for (int i = 0; i < 2; i++)
			acl.push_back(uint8(tag >> (8 * i)));
		for (int i = 0; i < 2; i++)
			acl.push_back(uint8(perm >> (8 * i)));
		for (int i = 0; i < 4; i++)
			acl.push_back(uint8(id >> (8 * i)));
	};
	entry(0x01, 6, UINT32_MAX);
	entry(0x02, 4, 1234);
	entry(0x04, 4, UINT32_MAX);
	entry(0x10, 4, UINT32_MAX);
	entry(0x20, 4, UINT32_MAX);
	return acl;
}

std::string Attribute(const std::string& path, const char* name)
{
	std::vector<char> value(4096);
	ssize_t size = getxattr(path.c_str(), name, value.data(), value.size());
	return size < 0 ? std::string("<none>") : std::string(value.data(), size_t(size));
}

struct Traits {
	uid_t owner;
	gid_t group;
	mode_t mode;
	std::string acl;
	std::string user;
	std::string trusted;
	bool operator==(const Traits&) const = default;
};

Traits TraitsOf(const std::string& path)
{
	struct stat st = {};
	stat(path.c_str(), &st);
	return {st.st_uid, st.st_gid, st.st_mode & 07777, Attribute(path, "system.posix_acl_access"),
		Attribute(path, "user.tamsel.note"), Attribute(path, "trusted.tamsel.note")};
}

void PrintTo(const Traits& t, std::ostream* out)
{
	*out << "owner " << t.owner << ":" << t.group << " mode " << std::oct << t.mode << std::dec
		<< " acl " << t.acl.size() << " bytes, user '" << t.user << "', trusted '" << t.trusted
		<< "'";
}

// Gives the file an owner, group, mode, list and attributes that a new
// file would not have.
void Dress(const std::string& path)
{
	ASSERT_EQ(0, chown(path.c_str(), 1234, 4321));
	std::vector<uint8> acl = SampleAcl();
	ASSERT_EQ(0, setxattr(path.c_str(), "system.posix_acl_access", acl.data(), acl.size(), 0));
	ASSERT_EQ(0, chmod(path.c_str(), 0640));
	ASSERT_EQ(0, setxattr(path.c_str(), "user.tamsel.note", "kept", 4, 0));
	ASSERT_EQ(0, setxattr(path.c_str(), "trusted.tamsel.note", "also", 4, 0));
}

// A change that writes the file again, and what the file holds after it.
struct Rewriting {
	const char* what;
	std::function<status_t(BResources&)> change;
	std::function<std::vector<Expected>()> after;
};

std::vector<Expected> Seed()
{
	return UniqueRange(0, kSeedCount);
}

const Rewriting kRewritings[] = {
	{"add_growing_the_index",
		[](BResources& r) { return Add(r, Unique(kSeedCount)); },
		[] { return UniqueRange(0, kSeedCount + 1); }},
	{"remove", [](BResources& r) { return r.RemoveResourceAt(3); },
		[] {
			std::vector<Expected> out = Seed();
			out.erase(out.begin() + 3);
			return out;
		}},
	{"rename", [](BResources& r) { return r.RenameResourceAt(5, 5, "renamed"); },
		[] {
			std::vector<Expected> out = Seed();
			out[5].name = "renamed";
			out[5].named = true;
			return out;
		}},
	{"replace",
		[](BResources& r) {
			Expected e = MakeResource(900);
			return r.ReplaceResourceAt(7, e.data.data(), e.data.size(), "replaced");
		},
		[] {
			std::vector<Expected> out = Seed();
			out[7].data = MakeResource(900).data;
			out[7].name = "replaced";
			out[7].named = true;
			return out;
		}},
	{"batch",
		[](BResources& r) {
			BResourceBatch batch(&r);
			Expected e = MakeResource(900);
			if (status_t status = batch.ReplaceResourceAt(7, e.data.data(), e.data.size(), "replaced");
				status != B_OK)
				return status;
			Expected added = Unique(kSeedCount);
			if (status_t status = batch.AddResource(added.type, added.id, added.data.data(),
					added.data.size(), added.named ? added.name.c_str() : nullptr);
				status != B_OK)
				return status;
			return batch.Commit();
		},
		[] {
			std::vector<Expected> out = UniqueRange(0, kSeedCount + 1);
			out[7].data = MakeResource(900).data;
			out[7].name = "replaced";
			out[7].named = true;
			return out;
		}},
};

void PrintTo(const Rewriting& r, std::ostream* out)
{
	*out << r.what;
}

std::string RewritingName(const ::testing::TestParamInfo<Rewriting>& info)
{
	return info.param.what;
}

// The file opens, strictly, with exactly these resources.
void ExpectHolds(const std::string& path, const std::vector<Expected>& expected)
{
	BFile file(path.c_str(), B_READ_ONLY);
	BResources resources(&file, false);
	ASSERT_EQ(B_OK, resources.InitCheck()) << "the file no longer opens";
	std::string fault;
	off_t offset = 0;
	EXPECT_EQ(B_OK, BResources::CheckFile(&file, nullptr, &fault, &offset)) << fault << " at "
																		   << offset;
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
		std::vector<uint8> data(length);
		ASSERT_EQ(B_OK, resources.ReadResource(type, id, data.data(), 0, length));
		EXPECT_EQ(expected[i].data, data) << "data of resource " << i;
		if (::testing::Test::HasFailure())
			return;
	}
}

// *steps, when given, is set to the file changes the change made before
// the file is let go.
status_t Change(const std::string& path, const Rewriting& rewriting, int* steps = nullptr)
{
	BFile file(path.c_str(), B_READ_WRITE);
	BResources resources(&file, false);
	if (resources.InitCheck() != B_OK)
		return resources.InitCheck();
	status_t status = rewriting.change(resources);
	if (steps != nullptr)
		*steps = ResourceFile::MutationCount();
	return status;
}

class ResourcesKeep : public ::testing::TestWithParam<Rewriting> {};

}  // namespace

TEST_P(ResourcesKeep, OwnerModeListAndAttributesAreCarriedOver)
{
	ScratchFolder folder;
	std::string path = folder.Child("dressed.rsrc");
	WriteBytes(path, SeedBytes(folder, kSeedCount));
	ASSERT_NO_FATAL_FAILURE(Dress(path));
	const Traits before = TraitsOf(path);
	ASSERT_EQ(B_OK, Change(path, GetParam()));
	EXPECT_EQ(before, TraitsOf(path));
	ExpectExactLayout(ReadBytes(path), GetParam().after());
	EXPECT_EQ(1, CountEntries(folder));
}

TEST_P(ResourcesKeep, EveryNameLeadsToTheChangedFile)
{
	ScratchFolder folder;
	ScratchFolder elsewhere;
	std::string path = folder.Child("linked.rsrc");
	std::string other = elsewhere.Child("other-name.rsrc");
	WriteBytes(path, SeedBytes(folder, kSeedCount));
	ASSERT_NO_FATAL_FAILURE(Dress(path));
	ASSERT_EQ(0, link(path.c_str(), other.c_str()));
	const Traits before = TraitsOf(path);
	const ino_t inode = InodeOf(path);
	ASSERT_EQ(B_OK, Change(path, GetParam()));
	EXPECT_EQ(inode, InodeOf(path));
	EXPECT_EQ(inode, InodeOf(other));
	EXPECT_EQ(before, TraitsOf(path));
	ExpectExactLayout(ReadBytes(path), GetParam().after());
	EXPECT_EQ(1, CountEntries(folder));
}

INSTANTIATE_TEST_SUITE_P(Changes, ResourcesKeep, ::testing::ValuesIn(kRewritings), RewritingName);

// ---- a writer that may not do what root may ----------------------------------------

namespace {

// Runs body as nobody in a child; its exit code.
int AsNobody(const std::function<int()>& body)
{
	pid_t child = fork();
	if (child == 0) {
		if (setgroups(0, nullptr) != 0 || setgid(kNobody) != 0 || setuid(kNobody) != 0)
			_exit(90);
		_exit(body());
	}
	int status = 0;
	waitpid(child, &status, 0);
	return WIFEXITED(status) ? WEXITSTATUS(status) : 100 + WTERMSIG(status);
}

struct Stranger {
	const char* what;
	mode_t folderMode;   // the folder is root's
};

void PrintTo(const Stranger& s, std::ostream* out)
{
	*out << s.what;
}

class ResourcesStranger : public ::testing::TestWithParam<Stranger> {};

}  // namespace

// Root's file, which anyone may write, changed by another user: in a shared
// folder (a new file would be that user's) and in a folder only root may
// write (no new name can be made there). The file stays root's, with its
// mode, and holds the change.
TEST_P(ResourcesStranger, ChangesRootsFileWithinItself)
{
	ASSERT_EQ(0u, geteuid()) << "the test gives the file to root and the writer another user";
	ScratchFolder scratch;
	ASSERT_EQ(0, chmod(scratch.Path().c_str(), 0755));
	std::string folder = scratch.Child("shared");
	ASSERT_EQ(0, mkdir(folder.c_str(), 0700));
	ASSERT_EQ(0, chmod(folder.c_str(), GetParam().folderMode));
	std::string path = folder + "/root.rsrc";
	WriteBytes(path, SeedBytes(scratch, kSeedCount));
	ASSERT_EQ(0, chmod(path.c_str(), 0666));
	const Traits before = TraitsOf(path);
	const ino_t inode = InodeOf(path);
	for (const Rewriting& rewriting : kRewritings) {
		SCOPED_TRACE(rewriting.what);
		WriteBytes(path, SeedBytes(scratch, kSeedCount));
		EXPECT_EQ(0, AsNobody([&] { return Change(path, rewriting) == B_OK ? 0 : 1; }));
		EXPECT_EQ(before, TraitsOf(path));
		EXPECT_EQ(inode, InodeOf(path));
		ExpectExactLayout(ReadBytes(path), rewriting.after());
		EXPECT_EQ(1, int(std::distance(std::filesystem::directory_iterator(folder),
						 std::filesystem::directory_iterator())));
		if (HasFailure())
			return;
	}
	// A new file cannot be made there, and the folder is said to be why.
	if (GetParam().folderMode == 0755) {
		EXPECT_EQ(0, AsNobody([&] {
			return BResources::CreateFile((folder + "/new.rsrc").c_str()) == B_FOLDER_NOT_WRITABLE
				? 0 : 1;
		}));
	}
}

INSTANTIATE_TEST_SUITE_P(Folders, ResourcesStranger,
	::testing::Values(Stranger{"shared_folder", 01777}, Stranger{"folder_root_alone_writes", 0755}),
	[](const ::testing::TestParamInfo<Stranger>& info) { return std::string(info.param.what); });

// ---- faults while the file is written within itself ---------------------------------

namespace {

class ResourcesInPlaceFaults : public ::testing::TestWithParam<Rewriting> {
protected:
	void SetUp() override
	{
		fPath = fFolder.Child("linked.rsrc");
		fOther = fElsewhere.Child("other.rsrc");
		fSeed = SeedBytes(fFolder, kSeedCount);
	}

	// The seed under both names.
	void Reset()
	{
		unlink(fOther.c_str());
		for (auto& entry : std::filesystem::directory_iterator(fFolder.Path()))
			std::filesystem::remove(entry.path());
		WriteBytes(fPath, fSeed);
		ASSERT_EQ(0, link(fPath.c_str(), fOther.c_str()));
	}

	// The file changes of the whole run, or those of the change alone.
	int CountSteps(bool changeAlone = false)
	{
		Reset();
		ResourceFile::InjectFault(0, StorageFault::kNone);
		int steps = 0;
		EXPECT_EQ(B_OK, Change(fPath, GetParam(), &steps));
		return changeAlone ? steps : ResourceFile::MutationCount();
	}

	// The old set or the new one, under both names; the next writer takes an
	// add into the exact layout, nothing left of the journal.
	void CheckSurvivor(bool reported)
	{
		ASSERT_EQ(InodeOf(fPath), InodeOf(fOther)) << "the names lead to two files";
		// Changes that keep the count tell old from new by their content.
		std::vector<Expected> held;
		{
			BFile file(fPath.c_str(), B_READ_ONLY);
			BResources resources(&file, false);
			ASSERT_EQ(B_OK, resources.InitCheck()) << "the file no longer opens";
			bool isNew = resources.CountResources() == int32(GetParam().after().size());
			if (GetParam().after().size() == size_t(kSeedCount)) {
				const char* name5 = nullptr;
				const char* name7 = nullptr;
				resources.GetResourceInfo(5, nullptr, nullptr, &name5, nullptr);
				resources.GetResourceInfo(7, nullptr, nullptr, &name7, nullptr);
				isNew = (name5 != nullptr && std::string(name5) == "renamed")
					|| (name7 != nullptr && std::string(name7) == "replaced");
			}
			held = isNew ? GetParam().after() : Seed();
		}
		if (reported) {
			ASSERT_EQ(GetParam().after().size(), held.size());
		}
		ASSERT_NO_FATAL_FAILURE(ExpectHolds(fPath, held));
		{
			BFile file(fPath.c_str(), B_READ_WRITE);
			BResources resources(&file, false);
			ASSERT_EQ(B_OK, resources.InitCheck());
			held.push_back(Unique(5000));
			ASSERT_EQ(B_OK, Add(resources, held.back()));
		}
		ExpectExactLayout(ReadBytes(fPath), held);
		EXPECT_EQ(1, CountEntries(fFolder));
	}

	ScratchFolder fFolder{true};
	ScratchFolder fElsewhere{true};
	std::string fPath;
	std::string fOther;
	std::vector<uint8> fSeed;
};

}  // namespace

TEST_P(ResourcesInPlaceFaults, AKillOrAPowerCutAtEveryStepLeavesTheOldSetOrTheNew)
{
	int steps = CountSteps();
	ASSERT_GT(steps, 0);
	const StorageFault kFaults[] = {StorageFault::kKill, StorageFault::kTornKill,
		StorageFault::kPowerLoss};
	for (StorageFault fault : kFaults) {
		bool power = fault == StorageFault::kPowerLoss;
		for (int step = 1; step <= steps + (power ? 1 : 0); step++) {
			for (uint32 kept = 0; kept < (power ? 4u : 1u); kept++) {
				SCOPED_TRACE("fault " + std::to_string(int(fault)) + " at step " + std::to_string(step)
					+ " of " + std::to_string(steps) + ", kept " + std::to_string(kept));
				ASSERT_NO_FATAL_FAILURE(Reset());
				ChildRun run = RunChild([&](int report) {
					ResourceFile::InjectFault(step <= steps ? step : INT32_MAX, fault, kept);
					if (Change(fPath, GetParam()) == B_OK)
						Report(report, 1);
					ResourceFile::CutPower();
				});
				ASSERT_TRUE(run.Killed());
				ASSERT_NO_FATAL_FAILURE(CheckSurvivor(!run.reported.empty()));
				if (HasFailure())
					return;
			}
		}
	}
}

// A failure at any step leaves the file byte for byte as it was, or, once
// the commit is past, holding the new set.
TEST_P(ResourcesInPlaceFaults, AFailureAtEveryStepLeavesTheFileAsItWasOrTheNewSet)
{
	int steps = CountSteps(true);
	ASSERT_GT(steps, 0);
	for (int step = 1; step <= steps; step++) {
		SCOPED_TRACE("failure at step " + std::to_string(step) + " of " + std::to_string(steps));
		ASSERT_NO_FATAL_FAILURE(Reset());
		bool changed = false;
		{
			BFile file(fPath.c_str(), B_READ_WRITE);
			BResources resources(&file, false);
			ASSERT_EQ(B_OK, resources.InitCheck());
			ResourceFile::InjectFault(step, StorageFault::kFail);
			status_t status = GetParam().change(resources);
			ResourceFile::InjectFault(0, StorageFault::kNone);
			EXPECT_NE(B_OK, status) << "a failed step was reported as success";
			changed = resources.CountResources() != kSeedCount || ReadBytes(fPath) != fSeed;
			// Past the commit, the same object lists the new set and takes
			// the next change, finishing what the failure left first.
			if (changed) {
				EXPECT_EQ(int32(GetParam().after().size()), resources.CountResources());
				ASSERT_EQ(B_OK, Add(resources, Unique(6000)));
			} else {
				EXPECT_EQ(fSeed, ReadBytes(fPath));
			}
		}
		if (changed) {
			std::vector<Expected> expected = GetParam().after();
			expected.push_back(Unique(6000));
			ExpectExactLayout(ReadBytes(fPath), expected);
		}
		if (HasFailure())
			return;
	}
}

INSTANTIATE_TEST_SUITE_P(Changes, ResourcesInPlaceFaults, ::testing::ValuesIn(kRewritings),
	RewritingName);
