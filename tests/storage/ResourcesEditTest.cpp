// Removing, replacing and renaming resources: the file is left in the exact
// layout for what remains, each change is durable, a process that dies
// during one leaves the old set or the new set, and a failed one changes
// nothing. Also the strict check of a file that is only read.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <csignal>
#include <functional>

#include <storage/File.h>
#include <storage/detail/ResourceFile.h>
#include <storage/Resources.h>

#include "StorageTestSupport.h"

using namespace storage_test;
using platform::detail::ResourceFile;
using platform::detail::StorageFault;

namespace {

// An unnamed resource is passed as a null name. A named one with an empty string still goes in as
// "", so the two stay distinct when the file is written.
const char* NameOf(const Expected& e)
{
	return e.named ? e.name.c_str() : nullptr;
}

// The ASSERT macros return from this helper alone, so callers wrap it in ASSERT_NO_FATAL_FAILURE
// to stop as well. The erase flag and the true given to BResources start the file afresh, whatever
// the path held before.
void MakeFile(const std::string& path, const std::vector<Expected>& resources)
{
	BFile file(path.c_str(), B_READ_WRITE | B_CREATE_FILE | B_ERASE_FILE);
	// Declared after the file, so it is destroyed first, while the BFile it works on still exists.
	// The other tests keep the same order.
	BResources target(&file, true);
	ASSERT_EQ(B_OK, target.InitCheck());
	for (const Expected& e : resources)
		ASSERT_EQ(B_OK, target.AddResource(e.type, e.id, e.data.data(), e.data.size(), NameOf(e)));
}

// What the object lists, data included.
std::vector<Expected> ListingOf(BResources& resources)
{
	std::vector<Expected> out;
	// The info is fetched by position but the data by type and id, so a listing is only meaningful
	// when no two resources share that pair.
	for (int32 i = 0; i < resources.CountResources(); i++) {
		Expected e;
		const char* name = nullptr;
		size_t length = 0;
		EXPECT_TRUE(resources.GetResourceInfo(i, &e.type, &e.id, &name, &length));
		// A std::string cannot be built from null, so no name becomes "". The named flag is not
		// filled in here, which is why SameListing leaves it out.
		e.name = name != nullptr ? name : "";
		e.data.resize(length);
		EXPECT_EQ(B_OK, resources.ReadResource(e.type, e.id, e.data.data(), 0, length));
		out.push_back(e);
	}
	return out;
}

// Names are compared as read back: an empty name and no name list alike.
bool SameListing(const std::vector<Expected>& a, const std::vector<Expected>& b)
{
	if (a.size() != b.size())
		return false;
	// Position counts: the same resources in another order are a different listing.
	for (size_t i = 0; i < a.size(); i++) {
		if (a[i].type != b[i].type || a[i].id != b[i].id || a[i].name != b[i].name
			|| a[i].data != b[i].data)
			return false;
	}
	return true;
}

std::string Describe(const std::vector<Expected>& listing)
{
	std::string out;
	for (const Expected& e : listing)
		out += std::to_string(e.id) + ":" + e.name + "(" + std::to_string(e.data.size()) + ") ";
	return out;
}

// One change stated twice: apply makes it on the real resources, expect makes it on a plain list
// that serves as the model. The tests compare the two, so both must describe the same edit.
struct EditCase {
	const char* what;
	int count;   // resources in the file before the change
	// Runs many times from the same starting bytes, and again on one object after a failure, so it
	// must hold no state and take the same steps each time. Otherwise a step number counted in one
	// run would mean another write in the next.
	std::function<status_t(BResources&)> apply;
	std::function<void(std::vector<Expected>&)> expect;
};

// The zero byte in the middle shows up any code that takes the data for a terminated string
// instead of using its size.
const std::vector<uint8> kNewData = {'n', 'e', 'w', 0, 1, 2, 3};

// Each count must cover the positions its lambdas use, such as 4 being the last of 5. Removing one
// of 118 leaves 117, the count from which the index_grows case of ResourcesFailedWrite adds one,
// so the same boundary is crossed downwards.
const EditCase kEdits[] = {
	{"remove_first", 5, [](BResources& r) { return r.RemoveResourceAt(0); },
		[](std::vector<Expected>& l) { l.erase(l.begin()); }},
	{"remove_last", 5, [](BResources& r) { return r.RemoveResourceAt(4); },
		[](std::vector<Expected>& l) { l.pop_back(); }},
	{"remove_only", 1, [](BResources& r) { return r.RemoveResourceAt(0); },
		[](std::vector<Expected>& l) { l.clear(); }},
	{"remove_by_type_and_id", 6,
		[](BResources& r) { return r.RemoveResource(Unique(3).type, 3); },
		[](std::vector<Expected>& l) { l.erase(l.begin() + 3); }},
	{"remove_shrinks_the_index", 118, [](BResources& r) { return r.RemoveResourceAt(50); },
		[](std::vector<Expected>& l) { l.erase(l.begin() + 50); }},
	{"replace_middle", 5,
		[](BResources& r) { return r.ReplaceResourceAt(2, kNewData.data(), kNewData.size(), "fresh"); },
		[](std::vector<Expected>& l) {
			l[2].data = kNewData;
			l[2].name = "fresh";
		}},
	{"replace_with_nothing_unnamed", 4,
		[](BResources& r) { return r.ReplaceResourceAt(1, nullptr, 0, nullptr); },
		[](std::vector<Expected>& l) {
			// The call passes a null name, so the model is marked unnamed and not just given an
			// empty name.
			l[1].data.clear();
			l[1].name.clear();
			l[1].named = false;
		}},
	{"rename_keeps_data", 5, [](BResources& r) { return r.RenameResourceAt(3, 77, "renamed"); },
		[](std::vector<Expected>& l) {
			l[3].id = 77;
			l[3].name = "renamed";
			// Set outright, so the model is right whether or not resource 3 had a name before.
			l[3].named = true;
		}},
	{"renumber_keeps_name", 5, [](BResources& r) { return r.RenameResourceAt(0, -9, nullptr); },
		[](std::vector<Expected>& l) { l[0].id = -9; }},
};

class ResourcesEdit : public ::testing::TestWithParam<EditCase> {};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// EditCase. Without it a failing case would be printed as raw bytes.
void PrintTo(const EditCase& c, std::ostream* out)
{
	*out << c.what;
}

// The file is exactly what writing the remaining resources anew gives, and
// both the open object and a fresh reader list them.
TEST_P(ResourcesEdit, LeavesTheExactLayoutOfWhatRemains)
{
	const EditCase& c = GetParam();
	ScratchFolder folder(true);
	std::string path = folder.Child("edit.rsrc");
	std::vector<Expected> expected = UniqueRange(0, c.count);
	ASSERT_NO_FATAL_FAILURE(MakeFile(path, expected));
	// Changed only after MakeFile has written the old set, since the one list serves first as the
	// content and then as the expectation.
	c.expect(expected);
	{
		BFile file(path.c_str(), B_READ_WRITE);
		BResources resources(&file, false);
		ASSERT_EQ(B_OK, c.apply(resources));
		EXPECT_TRUE(SameListing(expected, ListingOf(resources))) << Describe(ListingOf(resources));
	}
	ExpectExactLayout(ReadBytes(path), expected);
	// A new file and object, so this listing comes from the stored bytes and not from what the
	// editing object remembers.
	BFile file(path.c_str(), B_READ_ONLY);
	BResources reader(&file, false);
	EXPECT_TRUE(SameListing(expected, ListingOf(reader)));
}

// Every file change of the edit, in turn, kills the process (cleanly or
// halfway through a sector), or fails as a full disk would.
TEST_P(ResourcesEdit, ACrashOrFailureAtAnyStepLeavesTheOldOrTheNewSet)
{
	const EditCase& c = GetParam();
	ScratchFolder folder(true);
	std::string path = folder.Child("edit.rsrc");
	std::vector<Expected> before = UniqueRange(0, c.count);
	std::vector<Expected> after = before;
	c.expect(after);
	ASSERT_NO_FATAL_FAILURE(MakeFile(path, before));
	const std::vector<uint8> seed = ReadBytes(path);

	int steps = 0;
	{
		BFile file(path.c_str(), B_READ_WRITE);
		BResources resources(&file, false);
		// Set after opening, and the count is read before the scope ends, so the steps are those
		// of the change alone. The loops below arm their faults at the same point, which keeps
		// step numbers aligned.
		ResourceFile::InjectFault(0, StorageFault::kNone);
		ASSERT_EQ(B_OK, c.apply(resources));
		steps = ResourceFile::MutationCount();
	}
	ASSERT_GT(steps, 0);

	// Returns the number of entries in the folder; 1 means that edit.rsrc stands alone, with no
	// temporary file beside it.
	auto onlyTheFile = [&folder] {
		int entries = 0;
		for (auto& entry : std::filesystem::directory_iterator(folder.Path())) {
			(void)entry;
			entries++;
		}
		return entries;
	};
	for (StorageFault fault : {StorageFault::kKill, StorageFault::kTornKill}) {
		for (int step = 1; step <= steps; step++) {
			SCOPED_TRACE("fault " + std::to_string(int(fault)) + " at step " + std::to_string(step));
			// Each round starts from the same bytes, because the previous one may have left the
			// new set.
			WriteBytes(path, seed);
			// The fault is armed in the child's own copy of memory, so the parent can reopen the
			// file with no fault set.
			pid_t child = fork();
			ASSERT_GE(child, 0);
			if (child == 0) {
				BFile file(path.c_str(), B_READ_WRITE);
				BResources resources(&file, false);
				ResourceFile::InjectFault(step, fault);
				c.apply(resources);
				// Reached only if the fault did not fire; the parent then sees a normal exit
				// instead of SIGKILL and fails. _exit also keeps the child from running the
				// parent's test teardown.
				_exit(3);
			}
			int status = 0;
			ASSERT_EQ(child, waitpid(child, &status, 0));
			ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
			{
				// Opened for writing on purpose, since it is a writer that clears leftovers, and
				// closed again before the entries are counted.
				BFile file(path.c_str(), B_READ_WRITE);
				BResources resources(&file, false);
				ASSERT_EQ(B_OK, resources.InitCheck());
				std::vector<Expected> held = ListingOf(resources);
				EXPECT_TRUE(SameListing(held, before) || SameListing(held, after)) << Describe(held);
			}
			// The writer that opened it again removed what the dead one left.
			EXPECT_EQ(1, onlyTheFile());
			if (HasFailure())
				return;
		}
	}

	// The same steps again, but now the call returns an error and the process lives on, so the
	// object's own state can be checked against the file.
	for (int step = 1; step <= steps; step++) {
		SCOPED_TRACE("failure at step " + std::to_string(step));
		WriteBytes(path, seed);
		BFile file(path.c_str(), B_READ_WRITE);
		BResources resources(&file, false);
		ResourceFile::InjectFault(step, StorageFault::kFail);
		status_t status = c.apply(resources);
		// Disarmed before any check, so that the retry below runs without a fault.
		ResourceFile::InjectFault(0, StorageFault::kNone);
		EXPECT_NE(B_OK, status) << "a failed step was reported as success";
		EXPECT_EQ(1, onlyTheFile());
		if (ReadBytes(path) != seed) {
			// The folder sync after the rename failed: the object follows the file.
			ExpectExactLayout(ReadBytes(path), after);
			EXPECT_TRUE(SameListing(after, ListingOf(resources)));
		} else {
			EXPECT_TRUE(SameListing(before, ListingOf(resources)));
			// Repeating the edit on the same object shows that the failure left its list usable. A
			// removal applied only in memory the first time would now take a second resource.
			EXPECT_EQ(B_OK, c.apply(resources));
			EXPECT_TRUE(SameListing(after, ListingOf(resources)));
		}
		if (HasFailure())
			return;
	}
}

// The power goes at each step of the change, keeping any of the last few
// unsynced writes, and once more after it: the old set or the new one, and
// the new one whenever the change was reported.
TEST_P(ResourcesEdit, APowerCutAtAnyStepLeavesTheOldOrTheNewSet)
{
	const EditCase& c = GetParam();
	ScratchFolder folder(true);
	std::string path = folder.Child("edit.rsrc");
	std::vector<Expected> before = UniqueRange(0, c.count);
	std::vector<Expected> after = before;
	c.expect(after);
	ASSERT_NO_FATAL_FAILURE(MakeFile(path, before));
	const std::vector<uint8> seed = ReadBytes(path);

	int steps = 0;
	{
		// Set before opening here, and the count is read after the scope has closed, so the steps
		// include opening and releasing. The child below follows the same order.
		ResourceFile::InjectFault(0, StorageFault::kNone);
		BFile file(path.c_str(), B_READ_WRITE);
		BResources resources(&file, false);
		ASSERT_EQ(B_OK, c.apply(resources));
	}
	steps = ResourceFile::MutationCount();
	// The extra round cuts the power after everything is done. With 4 steps, rounds 1 to 4 stop at
	// that step, and round 5 arms INT32_MAX, which is never reached, so CutPower ends the child
	// instead.
	for (int step = 1; step <= steps + 1; step++) {
		for (uint32 kept = 0; kept < 8; kept++) {
			SCOPED_TRACE("power lost at step " + std::to_string(step) + ", keeping " + std::to_string(kept));
			WriteBytes(path, seed);
			ChildRun run = RunChild([&](int report) {
				ResourceFile::InjectFault(step <= steps ? step : INT32_MAX, StorageFault::kPowerLoss,
					kept);
				{
					BFile file(path.c_str(), B_READ_WRITE);
					BResources resources(&file, false);
					// Sent as soon as the change returns and before the objects are released, so a
					// cut during release still counts as one after a reported success.
					Report(report, c.apply(resources) == B_OK);
				}
				ResourceFile::CutPower();
			});
			ASSERT_TRUE(run.Killed());
			// A child that died before reporting leaves the list empty, and a failed change sends
			// 0. Both count as unreported, and then either set is accepted.
			bool reported = run.reported.size() == 1 && run.reported[0] == 1;
			// Read only, unlike the crash test, so no writer has opened the file again before the
			// entries are counted below.
			BFile file(path.c_str(), B_READ_ONLY);
			BResources resources(&file, false);
			ASSERT_EQ(B_OK, resources.InitCheck());
			std::vector<Expected> held = ListingOf(resources);
			if (reported)
				EXPECT_TRUE(SameListing(held, after)) << "a reported change was lost: " << Describe(held);
			else
				EXPECT_TRUE(SameListing(held, before) || SameListing(held, after)) << Describe(held);
			EXPECT_EQ(1, CountEntries(folder));
			if (HasFailure())
				return;
		}
	}
}

// The what strings become part of the test names, so they must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, ResourcesEdit, ::testing::ValuesIn(kEdits),
	[](const ::testing::TestParamInfo<EditCase>& info) { return std::string(info.param.what); });

}  // namespace

TEST(ResourcesEditRefusals, BadPositionsMissingResourcesAndReadOnlyFiles)
{
	ScratchFolder folder(true);
	std::string path = folder.Child("refuse.rsrc");
	ASSERT_NO_FATAL_FAILURE(MakeFile(path, UniqueRange(0, 3)));
	const std::vector<uint8> seed = ReadBytes(path);
	{
		BFile file(path.c_str(), B_READ_WRITE);
		BResources resources(&file, false);
		// Three resources make 0 to 2 valid, so -1 and 3 are the nearest positions outside on
		// either side.
		for (int32 index : {-1, 3, 1000}) {
			SCOPED_TRACE(index);
			EXPECT_EQ(B_BAD_INDEX, resources.RemoveResourceAt(index));
			EXPECT_EQ(B_BAD_INDEX, resources.ReplaceResourceAt(index, "x", 1, "x"));
			EXPECT_EQ(B_BAD_INDEX, resources.RenameResourceAt(index, 1, "x"));
		}
		EXPECT_EQ(B_ENTRY_NOT_FOUND, resources.RemoveResource('NONE', 0));
		// The type exists but the id does not, so a match on type alone is not enough.
		EXPECT_EQ(B_ENTRY_NOT_FOUND, resources.RemoveResource(Unique(1).type, 999));
		// Null data is refused only with a size: the replace_with_nothing_unnamed case passes null
		// with 0 and succeeds.
		EXPECT_EQ(B_BAD_VALUE, resources.ReplaceResourceAt(0, nullptr, 5, "x"));
		EXPECT_EQ(3, resources.CountResources());
	}
	EXPECT_EQ(seed, ReadBytes(path));

	BFile file(path.c_str(), B_READ_ONLY);
	BResources reader(&file, false);
	// Position 0 is valid in this file, so the refusal can only come from the way it was opened.
	EXPECT_EQ(B_NOT_ALLOWED, reader.RemoveResourceAt(0));
	EXPECT_EQ(B_NOT_ALLOWED, reader.ReplaceResourceAt(0, "x", 1, nullptr));
	EXPECT_EQ(B_NOT_ALLOWED, reader.RenameResourceAt(0, 5, nullptr));
	BResources unset;
	// An object never set to a file answers B_NO_INIT, not B_BAD_INDEX, although it has no
	// position 0 either.
	EXPECT_EQ(B_NO_INIT, unset.RemoveResourceAt(0));
	EXPECT_EQ(seed, ReadBytes(path));
}

// Removing the first of two resources with one type and id leaves the other.
TEST(ResourcesEditRefusals, RemoveTakesTheFirstOfTwoWithOneTypeAndId)
{
	ScratchFolder folder(true);
	std::string path = folder.Child("twins.rsrc");
	// Different names and data sizes make it visible in the layout which of the two was kept.
	std::vector<Expected> twins = {{'TWIN', 4, "first", true, {1}}, {'TWIN', 4, "second", true, {2, 2}}};
	ASSERT_NO_FATAL_FAILURE(MakeFile(path, twins));
	{
		BFile file(path.c_str(), B_READ_WRITE);
		BResources resources(&file, false);
		ASSERT_EQ(B_OK, resources.RemoveResource('TWIN', 4));
	}
	ExpectExactLayout(ReadBytes(path), {twins[1]});
}

namespace {

struct CheckCase {
	const char* what;
	std::function<void(std::vector<uint8>&)> edit;
	// Zero is also used where no exact offset is given, as in two_infos_one_entry; the loop tells
	// the real zeros apart by the case's name.
	uint64 faultOffset;   // in the file
	bool readerOpens;     // the lenient reader still takes it
};

// Offsets in the header count from the area, which starts 4 bytes into the file. A stored 1000
// therefore means file position 1004.
size_t TableAt(const std::vector<uint8>& file)
{
	return 4 + Word(file, 4 + 0xBC);
}

// Recomputes the table's checksum after an edit, so that the edit is the only fault left. The sum
// covers all but the last 8 bytes and is stored right after them: for a table of 100 bytes, it
// covers 0 to 91 and sits at 92.
void Reseal(std::vector<uint8>& file)
{
	size_t start = TableAt(file);
	size_t size = Word(file, 4 + 0xC0);
	PutWord(file, start + size - 8, Checksum(file.data() + start, size - 8));
}

}  // namespace

// Each fault is named at its own offset; a sound file is B_OK with its count.
TEST(ResourcesCheckFile, NamesTheFirstFaultAndItsOffset)
{
	ScratchFolder folder(true);
	std::string path = folder.Child("check.rsrc");
	ASSERT_NO_FATAL_FAILURE(MakeFile(path, UniqueRange(0, 3)));
	const std::vector<uint8> sound = ReadBytes(path);
	const size_t table = TableAt(sound);
	const size_t tableSize = Word(sound, 4 + 0xC0);
	// The first info of the table: type word, then id, index, name size.
	const size_t firstIndex = table + 8;
	const CheckCase cases[] = {
		{"empty", [](std::vector<uint8>& f) { f.clear(); }, 0, false},
		{"cut_in_header", [](std::vector<uint8>& f) { f.resize(100); }, 100, false},
		{"file_magic", [](std::vector<uint8>& f) { f[1] = 'X'; }, 0, false},
		{"area_magic", [](std::vector<uint8>& f) { f[4] ^= 1; }, 4, false},
		{"count", [](std::vector<uint8>& f) { PutWord(f, 8, 10001); }, 8, false},
		{"index_size", [](std::vector<uint8>& f) { PutWord(f, 4 + 0x48, 0xC00); }, 4 + 0x48, false},
		{"table_outside", [](std::vector<uint8>& f) { PutWord(f, 4 + 0xBC, 0x100000); }, 4 + 0xBC,
			false},
		{"checksum", [](std::vector<uint8>& f) { f[f.size() - 8] ^= 0x10; }, table + tableSize - 8,
			false},
		{"info_without_entry",
			[firstIndex](std::vector<uint8>& f) {
				// Three resources have no entry 9. The lenient reader still opens such a file, the
				// one case here where it and the check disagree.
				PutWord(f, firstIndex, 9);
				Reseal(f);
			},
			firstIndex, true},
		{"two_infos_one_entry",
			[firstIndex, &sound](std::vector<uint8>& f) {
				// The second info (same type run) takes the first one's index.
				size_t nameSize = size_t(sound[firstIndex + 4]) | size_t(sound[firstIndex + 5]) << 8;
				// Stepping back 4 gives the start of the first info, whose fixed part is 10 bytes:
				// id 4, index 4, name size 2. With a name size of 6, the second info starts 16
				// bytes after the first.
				size_t second = firstIndex - 4 + 10 + nameSize;
				if (Word(f, second) == 0xFFFFFFFF)
					second += 8 + 4;   // a new run: skip the separator and its type
				PutWord(f, second + 4, 1);
				Reseal(f);
			},
			0, false},
	};
	for (const CheckCase& c : cases) {
		SCOPED_TRACE(c.what);
		std::vector<uint8> bytes = sound;
		c.edit(bytes);
		WriteBytes(path, bytes);
		// Checking must work on a file without write permission. The mode is put back at the end
		// of the round so that the next case can be written.
		ASSERT_EQ(0, chmod(path.c_str(), 0444));
		BFile file(path.c_str(), B_READ_ONLY);
		ASSERT_EQ(B_OK, file.InitCheck());
		int32 count = -1;
		std::string fault;
		// Starts at -1, which no case expects, so an offset that was never set cannot pass.
		off_t offset = -1;
		EXPECT_EQ(B_BAD_DATA, BResources::CheckFile(&file, &count, &fault, &offset));
		EXPECT_FALSE(fault.empty());
		EXPECT_EQ(std::string::npos, fault.find('\n'));
		// Only two_infos_one_entry reaches the else branch, where it is enough that the fault lies
		// past the start of the table.
		if (c.faultOffset != 0 || std::string(c.what) == "empty" || std::string(c.what) == "file_magic")
			EXPECT_EQ(off_t(c.faultOffset), offset) << fault;
		else
			EXPECT_GT(offset, off_t(table)) << fault;
		BResources reader;
		EXPECT_EQ(c.readerOpens, reader.SetTo(&file, false) == B_OK);
		EXPECT_EQ(bytes, ReadBytes(path)) << "checking changed the file";
		ASSERT_EQ(0, chmod(path.c_str(), 0644));
	}

	WriteBytes(path, sound);
	BFile file(path.c_str(), B_READ_ONLY);
	int32 count = -1;
	// The fault text and offset are optional, but a null file is refused as B_BAD_VALUE.
	EXPECT_EQ(B_OK, BResources::CheckFile(&file, &count, nullptr, nullptr));
	EXPECT_EQ(3, count);
	EXPECT_EQ(B_BAD_VALUE, BResources::CheckFile(nullptr, &count, nullptr, nullptr));
}

TEST(ResourcesCheckFile, PlatformFilesPass)
{
	for (const char* name : {"rsrc/stopwatch.rsrc", "rsrc/begadu.rsrc", "rsrc/becasso.rsrc"}) {
		SCOPED_TRACE(name);
		std::string path = Fixture(name);
		// Checked first, so an absent fixture is not reported as a damaged one.
		ASSERT_TRUE(Exists(path)) << "fixture missing: " << path;
		BFile file(path.c_str(), B_READ_ONLY);
		BResources reader(&file, false);
		int32 count = -1;
		std::string fault;
		off_t offset = -1;
		EXPECT_EQ(B_OK, BResources::CheckFile(&file, &count, &fault, &offset)) << fault << " at " << offset;
		// The strict check and the lenient reader must agree on the count, so no fixed numbers are
		// needed for these files.
		EXPECT_EQ(reader.CountResources(), count);
	}
}
