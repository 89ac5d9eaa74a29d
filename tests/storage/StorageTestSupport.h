// Helpers shared by the storage tests: scratch folders, whole-file reads and
// an independent check of the exact resource file layout.
#pragma once

#include <gtest/gtest.h>

#include "Fixtures.h"

#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <storage/File.h>
#include <storage/Resources.h>
#include <support/SupportDefs.h>

namespace storage_test {

// A folder that disappears with the test. Under /dev/shm when there is one,
// since syncing there costs nothing and the crash tests sync a lot.
class ScratchFolder {
public:
	explicit ScratchFolder(bool preferMemory = false)
	{
		std::string root = preferMemory && access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
		std::string pattern = root + "/tamsel-storage-XXXXXX";
		std::vector<char> buffer(pattern.begin(), pattern.end());
		buffer.push_back('\0');
		if (mkdtemp(buffer.data()) != nullptr)
			fPath = buffer.data();
	}
	~ScratchFolder()
	{
		if (fPath.empty())
			return;
		std::error_code ignored;
		std::filesystem::permissions(fPath, std::filesystem::perms::owner_all,
			std::filesystem::perm_options::add, ignored);
		std::filesystem::remove_all(fPath, ignored);
	}
	const std::string& Path() const { return fPath; }
	std::string Child(const std::string& name) const { return fPath + "/" + name; }

private:
	std::string fPath;
};

inline std::vector<uint8> ReadBytes(const std::string& path)
{
	std::ifstream in(path, std::ios::binary);
	return std::vector<uint8>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline void WriteBytes(const std::string& path, const std::vector<uint8>& bytes)
{
	std::ofstream out(path, std::ios::binary | std::ios::trunc);
	out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

inline std::string Fixture(const std::string& relative)
{
	return fixtures::Path(relative);
}

inline bool Exists(const std::string& path)
{
	struct stat st;
	return stat(path.c_str(), &st) == 0;
}

// The exit code of a child that lacks the right to mount what a test needs.
constexpr int kCannotMount = 77;

// Runs body in a child process with a private mount namespace and a fresh
// file system of this type at mountPoint, so that nothing leaks out of the
// test. body returns the child's exit code (kCannotMount when it finds it may
// not go on); the child's exit code is put in *exitCode.
template <typename Body>
void RunWithPrivateMount(const std::string& mountPoint, const char* type, const char* options,
	Body body, int* exitCode)
{
	pid_t child = fork();
	ASSERT_GE(child, 0);
	if (child == 0) {
		if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0
			|| mount("tamsel", mountPoint.c_str(), type, 0, options) != 0)
			_exit(kCannotMount);
		_exit(body());
	}
	int status = 0;
	ASSERT_EQ(child, waitpid(child, &status, 0));
	ASSERT_TRUE(WIFEXITED(status));
	*exitCode = WEXITSTATUS(status);
}

// memcmp that accepts the null data of empty vectors.
inline bool SameBytes(const void* a, const void* b, size_t length)
{
	return length == 0 || memcmp(a, b, length) == 0;
}

inline uint32 Word(const std::vector<uint8>& bytes, size_t at)
{
	return uint32(bytes[at]) | uint32(bytes[at + 1]) << 8 | uint32(bytes[at + 2]) << 16
		| uint32(bytes[at + 3]) << 24;
}

inline void PutWord(std::vector<uint8>& bytes, size_t at, uint32 value)
{
	for (int i = 0; i < 4; i++)
		bytes[at + size_t(i)] = uint8(value >> (8 * i));
}

// One resource as a test expects to find it.
struct Expected {
	type_code type = 0;
	int32 id = 0;
	std::string name;
	bool named = false;
	std::vector<uint8> data;
};

// Deterministic data for resource number i: sizes vary, some are empty.
inline Expected MakeResource(int i)
{
	static const type_code kTypes[] = {'RAWT', 'RAWT', 'BBMP', 'MICN', 'RAWT'};
	Expected e;
	e.type = kTypes[i % 5];
	e.id = (i % 7 == 3) ? e.type == 'BBMP' ? 5 : -i : i;   // some duplicates and negatives
	e.named = i % 6 != 4;
	e.name = e.named ? (i % 9 == 0 ? std::string() : "resource " + std::to_string(i)) : "";
	size_t size = (i % 8 == 2) ? 0 : size_t((i * 37) % 300 + (i % 13 == 0 ? 5000 : 1));
	e.data.resize(size);
	for (size_t b = 0; b < size; b++)
		e.data[b] = uint8((b * 31 + size_t(i) * 7) & 0xFF);
	return e;
}


// Resource i with an id of its own, so that each one's data can be looked up.
inline Expected Unique(int i)
{
	Expected e = MakeResource(i);
	e.id = i;
	return e;
}

inline std::vector<Expected> UniqueRange(int first, int end)
{
	std::vector<Expected> out;
	for (int i = first; i < end; i++)
		out.push_back(Unique(i));
	return out;
}

inline status_t Add(BResources& resources, const Expected& e)
{
	return resources.AddResource(e.type, e.id, e.data.data(), e.data.size(),
		e.named ? e.name.c_str() : nullptr);
}

// The readable check finds nothing lost or misplaced, and the count the
// reader lists: what a change leaves at most on its way (entries past the
// count, the old table's copy past the new one) is what the reader passes
// over.
inline void ExpectReadable(const BFile& file, int32 count)
{
	std::vector<BResources::CheckFinding> faults;
	int32 checked = -1;
	EXPECT_EQ(B_OK,
		BResources::CheckFile(&file, BResources::B_CHECK_READABLE, &checked, &faults, nullptr));
	for (const BResources::CheckFinding& found : faults)
		ADD_FAILURE() << "readable check: " << found.reason << " at " << found.offset;
	EXPECT_EQ(count, checked);
}

// Checks that the file opens and holds resources [0, k) for some k in
// [least, most], each with its own data; returns k, or -1 on a failed check.
// sound: the file started out as one the check passes (a seed with a
// fault of its own keeps it until the change writes the file again).
inline int CheckPrefix(const std::string& path, int least, int most, bool sound = true)
{
	BFile file(path.c_str(), B_READ_ONLY);
	BResources resources;
	EXPECT_EQ(B_OK, resources.SetTo(&file, false)) << "the file no longer opens";
	if (resources.InitCheck() != B_OK)
		return -1;
	// Every moment of a change leaves what the strict check passes too.
	std::string fault;
	off_t offset = 0;
	if (sound) {
		EXPECT_EQ(B_OK, BResources::CheckFile(&file, nullptr, &fault, &offset))
			<< fault << " at " << offset;
		ExpectReadable(file, resources.CountResources());
	}
	int count = resources.CountResources();
	EXPECT_GE(count, least);
	EXPECT_LE(count, most);
	for (int i = 0; i < count; i++) {
		Expected e = Unique(i);
		type_code type;
		int32 id;
		const char* name;
		size_t length;
		EXPECT_TRUE(resources.GetResourceInfo(i, &type, &id, &name, &length));
		EXPECT_EQ(e.type, type);
		EXPECT_EQ(e.id, id);
		EXPECT_STREQ(e.name.c_str(), name);
		size_t size = 0;
		const void* data = resources.LoadResource(e.type, e.id, &size);
		EXPECT_NE(nullptr, data);
		EXPECT_EQ(e.data.size(), size);
		if (data != nullptr && size == e.data.size()) {
			EXPECT_TRUE(SameBytes(data, e.data.data(), size)) << "data of resource " << i;
		}
		if (::testing::Test::HasFailure())
			return -1;
	}
	return count;
}


// The bytes of a file holding resources [0, count), as this kit writes it.
inline std::vector<uint8> SeedBytes(const ScratchFolder& folder, int count)
{
	std::string path = folder.Child("seed.rsrc");
	{
		BFile file(path.c_str(), B_READ_WRITE | B_CREATE_FILE | B_ERASE_FILE);
		BResources resources(&file, true);
		for (const Expected& e : UniqueRange(0, count))
			Add(resources, e);
	}
	std::vector<uint8> bytes = ReadBytes(path);
	unlink(path.c_str());
	return bytes;
}

// The same resources with 16 bytes between the unknown section and the data:
// a sound file, but not laid out as this kit lays it out, so that the first
// change writes it again whole.
inline std::vector<uint8> WithGapBeforeData(std::vector<uint8> bytes)
{
	const size_t count = Word(bytes, 8);
	const size_t indexSize = (132 + 12 * count + 0x5FF) / 0x600 * 0x600;
	const size_t dataStart = 4 + 0x44 + indexSize + 0x168;
	bytes.insert(bytes.begin() + std::ptrdiff_t(dataStart), 16, 0x77);
	for (size_t i = 0; i < count; i++) {
		size_t entry = 4 + 0x44 + 132 + 12 * i;
		PutWord(bytes, entry, Word(bytes, entry) + 16);
	}
	PutWord(bytes, 4 + 0xBC, Word(bytes, 4 + 0xBC) + 16);
	return bytes;
}

inline uint32 Checksum(const uint8* data, size_t length);

// The same resources with one more info, of type 'STRY', naming the index
// entry just past the last one, which the index does not hold: the reader
// passes over it, but an add that wrote that entry in place would give it a
// resource.
inline std::vector<uint8> WithStrayInfo(std::vector<uint8> bytes)
{
	const size_t count = Word(bytes, 8);
	const size_t table = 4 + Word(bytes, 4 + 0xBC);
	const size_t tableSize = Word(bytes, 4 + 0xC0);
	bytes.resize(table + tableSize - 8);
	std::vector<uint8> run(4 + 10 + 8);
	PutWord(run, 0, 'STRY');
	PutWord(run, 4, 9);
	PutWord(run, 8, uint32(count + 1));
	PutWord(run, 14, 0xFFFFFFFF);
	PutWord(run, 18, 0xFFFFFFFF);
	bytes.insert(bytes.end(), run.begin(), run.end());
	uint32 checksum = Checksum(bytes.data() + table, bytes.size() - table);
	bytes.resize(bytes.size() + 8, 0);
	PutWord(bytes, bytes.size() - 8, checksum);
	PutWord(bytes, 4 + 0xC0, uint32(bytes.size() - table));
	return bytes;
}

// The same with the header's count one short: the last resource lies past
// the count, live because an info names it (as in files the platform made).
inline std::vector<uint8> WithCountBehind(std::vector<uint8> bytes)
{
	PutWord(bytes, 8, Word(bytes, 8) - 1);
	return bytes;
}

// The seed a scenario starts from: the kit's own layout, the same with the
// bytes of a change that did not finish after it, with a gap before the
// data, with an info that names no entry, or with the count behind the
// entries.
enum class Seed { kCompact, kDeadBytes, kGap, kStrayInfo, kCountBehind };

inline std::vector<uint8> MakeSeed(const ScratchFolder& folder, int count, Seed kind)
{
	std::vector<uint8> bytes = SeedBytes(folder, count);
	if (kind == Seed::kDeadBytes)
		bytes.insert(bytes.end(), 333, 0x5A);
	if (kind == Seed::kGap)
		bytes = WithGapBeforeData(bytes);
	if (kind == Seed::kStrayInfo)
		bytes = WithStrayInfo(bytes);
	if (kind == Seed::kCountBehind)
		bytes = WithCountBehind(bytes);
	return bytes;
}

// Whether the strict check passes the seed itself.
inline bool SoundSeed(Seed kind)
{
	return kind != Seed::kStrayInfo;
}

// A child process that reports through a pipe: body gets the pipe's write
// end. Collects everything the child wrote until it ended.
struct ChildRun {
	std::vector<uint8> reported;
	int status = 0;
	bool Killed() const { return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL; }
};

struct StartedChild {
	pid_t pid = -1;
	int pipe = -1;
};

template <typename Body>
StartedChild StartChild(Body body)
{
	StartedChild started;
	int fds[2];
	if (pipe(fds) != 0) {
		ADD_FAILURE() << "no pipe";
		return started;
	}
	pid_t child = fork();
	if (child < 0) {
		ADD_FAILURE() << "no fork";
		return started;
	}
	if (child == 0) {
		close(fds[0]);
		body(fds[1]);
		_exit(0);
	}
	close(fds[1]);
	started.pid = child;
	started.pipe = fds[0];
	return started;
}

// Reads what the child reports until it ends, then reaps it.
inline ChildRun FinishChild(StartedChild started)
{
	ChildRun run;
	if (started.pid < 0)
		return run;
	uint8 buffer[256];
	ssize_t got;
	while ((got = read(started.pipe, buffer, sizeof(buffer))) != 0) {
		if (got < 0 && errno == EINTR)
			continue;
		if (got < 0)
			break;
		run.reported.insert(run.reported.end(), buffer, buffer + got);
	}
	close(started.pipe);
	while (waitpid(started.pid, &run.status, 0) < 0 && errno == EINTR) {
	}
	return run;
}

template <typename Body>
ChildRun RunChild(Body body)
{
	return FinishChild(StartChild(body));
}

inline void Report(int fd, uint8 byte)
{
	while (write(fd, &byte, 1) < 0 && errno == EINTR) {
	}
}

// Names in the folder that a rewrite's copy would have.
inline int CountTemporaries(const ScratchFolder& folder)
{
	int count = 0;
	for (auto& entry : std::filesystem::directory_iterator(folder.Path())) {
		if (entry.path().filename().string().rfind(".rsrc-", 0) == 0)
			count++;
	}
	return count;
}

inline int CountEntries(const ScratchFolder& folder)
{
	int count = 0;
	for (auto& entry : std::filesystem::directory_iterator(folder.Path())) {
		(void)entry;
		count++;
	}
	return count;
}

inline ino_t InodeOf(const std::string& path)
{
	struct stat st;
	return stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

inline uint32 Checksum(const uint8* data, size_t length)
{
	uint32 sum = 0;
	for (size_t i = 0; i < length; i += 4) {
		uint32 word = 0;
		for (size_t j = i; j < length && j < i + 4; j++)
			word = word << 8 | data[j];
		sum += word;
	}
	return sum;
}

inline uint32 Filler(size_t baseOffset)
{
	static const uint32 kPattern[3] = {0xFFFFFFFF, 0x3E9, 0};
	return kPattern[(baseOffset / 4) % 3];
}

// Checks, byte by byte and without the kit, that the file is exactly the
// layout the platform writes for these resources: header, index section with
// filler, unknown section, data back to back, info table in runs, checksum.
inline void ExpectExactLayout(const std::vector<uint8>& file, const std::vector<Expected>& resources)
{
	const size_t count = resources.size();
	const size_t indexSize = (132 + 12 * count + 0x5FF) / 0x600 * 0x600;
	const size_t dataStart = 0x44 + indexSize + 0x168;
	ASSERT_GE(file.size(), 4 + dataStart);
	ASSERT_EQ(0, memcmp(file.data(), "RS\0\0", 4));
	auto at = [&](size_t base) { return Word(file, 4 + base); };
	EXPECT_EQ(0x444F1000u, at(0));
	EXPECT_EQ(count, at(4));
	EXPECT_EQ(0x44u, at(8));
	EXPECT_EQ(0x44 + indexSize, at(12));
	for (size_t o = 16; o < 0x44; o += 4)
		EXPECT_EQ(0u, at(o)) << "header word at " << o;
	EXPECT_EQ(0x44u, at(0x44));
	EXPECT_EQ(indexSize, at(0x48));
	EXPECT_EQ(0x44 + indexSize, at(0x50));
	EXPECT_EQ(0x168u, at(0x54));

	size_t dataAt = dataStart;
	for (size_t i = 0; i < count; i++) {
		size_t entry = 0x44 + 132 + 12 * i;
		EXPECT_EQ(dataAt, at(entry)) << "resource " << i;
		EXPECT_EQ(resources[i].data.size(), at(entry + 4)) << "resource " << i;
		EXPECT_EQ(0u, at(entry + 8));
		ASSERT_LE(4 + dataAt + resources[i].data.size(), file.size());
		EXPECT_TRUE(SameBytes(file.data() + 4 + dataAt, resources[i].data.data(), resources[i].data.size()))
			<< "data of resource " << i;
		dataAt += resources[i].data.size();
	}
	// Every word of the index and unknown sections that holds nothing else is filler.
	for (size_t o = 0x44; o < dataStart; o += 4) {
		bool field = o == 0x44 || o == 0x48 || o == 0x50 || o == 0x54 || o == 0xBC || o == 0xC0
			|| (o >= 0x44 + 132 && o < 0x44 + 132 + 12 * count);
		if (!field) {
			ASSERT_EQ(Filler(o), at(o)) << "filler at base offset " << o;
		}
	}

	std::vector<uint8> table;
	auto put = [&table](uint32 v) {
		for (int i = 0; i < 4; i++)
			table.push_back(uint8(v >> (8 * i)));
	};
	for (size_t i = 0; i < count; i++) {
		if (i == 0 || resources[i - 1].type != resources[i].type)
			put(resources[i].type);
		put(uint32(resources[i].id));
		put(uint32(i + 1));
		uint16 nameSize = resources[i].named ? uint16(resources[i].name.size() + 1) : 0;
		table.push_back(uint8(nameSize));
		table.push_back(uint8(nameSize >> 8));
		if (nameSize) {
			table.insert(table.end(), resources[i].name.begin(), resources[i].name.end());
			table.push_back(0);
		}
		if (i + 1 == count || resources[i + 1].type != resources[i].type) {
			put(0xFFFFFFFF);
			put(0xFFFFFFFF);
		}
	}
	if (count == 0) {
		put(0xFFFFFFFF);
		put(0xFFFFFFFF);
	}
	put(Checksum(table.data(), table.size()));
	put(0);
	EXPECT_EQ(dataAt, at(0xBC)) << "info table right after the data";
	EXPECT_EQ(table.size(), at(0xC0));
	ASSERT_EQ(4 + dataAt + table.size(), file.size()) << "nothing after the info table";
	EXPECT_EQ(0, memcmp(file.data() + 4 + dataAt, table.data(), table.size())) << "info table bytes";
}

// ---- files of the PowerPC era ----------------------------------------------------

constexpr size_t kLegacyBase = 40;

// The layout's words in the order asked for.
inline void PutOrdered(std::vector<uint8>& bytes, size_t at, uint32 value, bool big)
{
	for (int i = 0; i < 4; i++)
		bytes[at + size_t(i)] = uint8(value >> (big ? 24 - 8 * i : 8 * i));
}

// The x86 file this kit writes, turned into one of the PowerPC era: the
// 40-byte header and the same area with every word of the header, index and
// info table in the order asked for. The data stays byte for byte.
inline std::vector<uint8> ToLegacy(const std::vector<uint8>& x86, bool big)
{
	std::vector<uint8> area(x86.begin() + 4, x86.end());
	const size_t count = Word(area, 4);
	const size_t dataStart = 0x44 + (132 + 12 * count + 0x5FF) / 0x600 * 0x600 + 0x168;
	const size_t table = Word(area, 0x44 + 120);
	const size_t tableSize = Word(area, 0x44 + 124);
	std::vector<uint8> out(area);
	for (size_t at = 0; at < dataStart; at += 4)
		PutOrdered(out, at, Word(area, at), big);
	// The table: type, then (id, index, name size, name) infos, runs closed
	// by the separator, which reads the same in either order.
	size_t at = table;
	const size_t end = table + tableSize - 8;
	while (at < end) {
		PutOrdered(out, at, Word(area, at), big);
		at += 4;
		while (Word(area, at) != 0xFFFFFFFF || Word(area, at + 4) != 0xFFFFFFFF) {
			PutOrdered(out, at, Word(area, at), big);
			PutOrdered(out, at + 4, Word(area, at + 4), big);
			uint16 nameSize = uint16(area[at + 8] | area[at + 9] << 8);
			out[at + 8] = uint8(big ? nameSize >> 8 : nameSize);
			out[at + 9] = uint8(big ? nameSize : nameSize >> 8);
			at += 10 + nameSize;
		}
		at += 8;
	}
	PutOrdered(out, end, Checksum(out.data() + table, end - table), big);
	static const char kMagic[] = "Joy!resf";
	std::vector<uint8> file(kMagic, kMagic + 8);
	file.resize(kLegacyBase + out.size(), 0);
	std::copy(out.begin(), out.end(), file.begin() + kLegacyBase);
	return file;
}

}  // namespace storage_test
