// BFile: open modes, statuses, and refusing what is not a regular file.
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/un.h>

#include <storage/Directory.h>
#include <storage/File.h>
#include <storage/Resources.h>

#include "StorageTestSupport.h"
#include "Unprivileged.h"

using namespace storage_test;

// Opens paths in a fresh scratch folder under many mode flags and compares the resulting status
// with the exact code a caller should see. Inside a test the order matters: later blocks rely on
// the bytes, permissions or node kind that earlier steps left at the same path, and inner scopes
// end each open file before the next step looks at it. The tests share no files with one another.
// The mount test runs its body in a child process, so its checks come back as an exit code instead
// of as expectations.
TEST(File, OpenModes)
{
	ScratchFolder folder;
	std::string path = folder.Child("f");
	EXPECT_EQ(B_ENTRY_NOT_FOUND, BFile(path.c_str(), B_READ_ONLY).InitCheck());
	EXPECT_EQ(B_ENTRY_NOT_FOUND, BFile(path.c_str(), B_READ_WRITE).InitCheck());
	{
		BFile file(path.c_str(), B_READ_WRITE | B_CREATE_FILE);
		ASSERT_EQ(B_OK, file.InitCheck());
		EXPECT_TRUE(file.IsReadable());
		EXPECT_TRUE(file.IsWritable());
		EXPECT_EQ(5, file.Write("hello", 5));
	}
	EXPECT_EQ(B_FILE_EXISTS, BFile(path.c_str(), B_READ_WRITE | B_CREATE_FILE | B_FAIL_IF_EXISTS).InitCheck());
	// B_FAIL_IF_EXISTS counts even without B_CREATE_FILE, so an existing file is refused here too.
	EXPECT_EQ(B_FILE_EXISTS, BFile(path.c_str(), B_READ_WRITE | B_FAIL_IF_EXISTS).InitCheck());
	{
		// Creating does not erase.
		BFile file(path.c_str(), B_READ_WRITE | B_CREATE_FILE);
		off_t size;
		ASSERT_EQ(B_OK, file.GetSize(&size));
		EXPECT_EQ(5, size);
	}
	{
		// The write starts at the end without a Seek: 5 bytes of "hello" plus 3 make the 8 bytes
		// compared below.
		BFile file(path.c_str(), B_WRITE_ONLY | B_OPEN_AT_END);
		ASSERT_EQ(B_OK, file.InitCheck());
		EXPECT_FALSE(file.IsReadable());
		EXPECT_EQ(3, file.Write("!!!", 3));
	}
	EXPECT_EQ(std::vector<uint8>({'h', 'e', 'l', 'l', 'o', '!', '!', '!'}), ReadBytes(path));
	{
		BFile file(path.c_str(), B_READ_ONLY);
		ASSERT_EQ(B_OK, file.InitCheck());
		EXPECT_FALSE(file.IsWritable());
		EXPECT_LT(file.Write("x", 1), 0);
		// Zero-filled and one byte longer than the 3 bytes read, so the text stays terminated for
		// the string comparison.
		char buffer[4] = {};
		EXPECT_EQ(3, file.ReadAt(2, buffer, 3));
		EXPECT_STREQ("llo", buffer);
		// The file holds 8 bytes, so two before the end is position 6. The next Read asks for 4
		// bytes but gets the 2 that are left.
		EXPECT_EQ(6, file.Seek(-2, SEEK_END));
		EXPECT_EQ(6, file.Position());
		EXPECT_EQ(2, file.Read(buffer, 4));
		// Erasing needs write access, so the combination itself is refused.
		EXPECT_EQ(B_NOT_ALLOWED, BFile(path.c_str(), B_READ_ONLY | B_ERASE_FILE).InitCheck());
	}
	{
		BFile file(path.c_str(), B_READ_WRITE | B_ERASE_FILE);
		ASSERT_EQ(B_OK, file.InitCheck());
		// Starting at -1 means that the 0 expected below has to come from GetSize.
		off_t size = -1;
		ASSERT_EQ(B_OK, file.GetSize(&size));
		EXPECT_EQ(0, size);
		EXPECT_EQ(B_OK, file.SetSize(100));
		EXPECT_EQ(B_OK, file.Sync());
	}
	// A regular file used as a parent and a parent that does not exist are different failures with
	// different codes; B_CREATE_FILE makes the leaf only, not the folders above it.
	EXPECT_EQ(B_NOT_A_DIRECTORY, BFile((path + "/below").c_str(), B_READ_WRITE | B_CREATE_FILE).InitCheck());
	EXPECT_EQ(B_ENTRY_NOT_FOUND, BFile(folder.Child("no/such").c_str(), B_READ_WRITE | B_CREATE_FILE).InitCheck());
	// The cast picks the path constructor, since a bare nullptr would fit several pointer
	// overloads.
	EXPECT_EQ(B_BAD_VALUE, BFile(static_cast<const char*>(nullptr), B_READ_ONLY).InitCheck());
}

TEST(File, DescriptorsAreCloseOnExecAndCopiesAreIndependent)
{
	ScratchFolder folder;
	std::string path = folder.Child("f");
	BFile file(path.c_str(), B_READ_WRITE | B_CREATE_FILE);
	ASSERT_EQ(B_OK, file.InitCheck());
	// Close-on-exec belongs to the single descriptor and not to the open file, so the copy's
	// descriptor is checked again below.
	EXPECT_TRUE(fcntl(file.Descriptor(), F_GETFD) & FD_CLOEXEC);
	ASSERT_EQ(6, file.Write("abcdef", 6));

	BFile copy(file);
	ASSERT_EQ(B_OK, copy.InitCheck());
	EXPECT_NE(file.Descriptor(), copy.Descriptor());
	EXPECT_TRUE(fcntl(copy.Descriptor(), F_GETFD) & FD_CLOEXEC);
	EXPECT_EQ(file.OpenMode(), copy.OpenMode());
	// The original stands at 6 after its write. A descriptor made with plain dup() would share
	// that offset; the copy starts at 0, and reading 2 bytes through it leaves the original at 6.
	EXPECT_EQ(0, copy.Position());
	char buffer[3] = {};
	EXPECT_EQ(2, copy.Read(buffer, 2));
	EXPECT_STREQ("ab", buffer);
	EXPECT_EQ(6, file.Position());
	// Positions are separate but the file is the same: a byte written through the copy is read
	// back through the original.
	EXPECT_EQ(1, copy.WriteAt(0, "Z", 1));
	EXPECT_EQ(1, file.ReadAt(0, buffer, 1));
	EXPECT_EQ('Z', buffer[0]);

	BFile assigned;
	assigned = copy;
	EXPECT_EQ(B_OK, assigned.InitCheck());
	// Unsetting the first object must not close the file under the others; the assigned one still
	// reads 'b' at offset 1.
	file.Unset();
	EXPECT_EQ(B_NO_INIT, file.InitCheck());
	EXPECT_EQ(1, assigned.ReadAt(1, buffer, 1));
	EXPECT_EQ('b', buffer[0]);
}

namespace {

struct Refusal {
	const char* what;
	uint32 mode;
};

const Refusal kModes[] = {
	{"read", B_READ_ONLY},
	{"write", B_WRITE_ONLY},
	{"read and write", B_READ_WRITE},
	{"create", B_READ_WRITE | B_CREATE_FILE},
	{"erase", B_READ_WRITE | B_CREATE_FILE | B_ERASE_FILE},
};

}  // namespace

TEST(File, WhatIsNotARegularFileIsRefusedAtOnce)
{
	ScratchFolder folder;
	std::string fifo = folder.Child("fifo");
	ASSERT_EQ(0, mkfifo(fifo.c_str(), 0666));
	std::string socketPath = folder.Child("sock");
	int sock = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
	sockaddr_un address{};
	address.sun_family = AF_UNIX;
	// The structure starts zeroed and the copy stops one byte short of the array, so the path
	// stays terminated.
	strncpy(address.sun_path, socketPath.c_str(), sizeof(address.sun_path) - 1);
	// The socket is optional: where it cannot be made, the loop skips its check instead of failing
	// the test.
	bool haveSocket = sock >= 0 && bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;

	for (const Refusal& mode : kModes) {
		SCOPED_TRACE(mode.what);
		// A FIFO with no writer would block a plain open for reading.
		EXPECT_EQ(B_UNSUPPORTED_FILE_TYPE, BFile(fifo.c_str(), mode.mode).InitCheck());
		// A folder has a status of its own, apart from the one shared by FIFOs, devices and
		// sockets.
		EXPECT_EQ(B_IS_A_DIRECTORY, BFile(folder.Path().c_str(), mode.mode).InitCheck());
		EXPECT_EQ(B_UNSUPPORTED_FILE_TYPE, BFile("/dev/null", mode.mode).InitCheck());
		if (haveSocket) {
			EXPECT_EQ(B_UNSUPPORTED_FILE_TYPE, BFile(socketPath.c_str(), mode.mode).InitCheck());
		}
	}
	// Erasing was refused before it could touch anything.
	struct stat st;
	ASSERT_EQ(0, stat(fifo.c_str(), &st));
	EXPECT_TRUE(S_ISFIFO(st.st_mode));
	if (sock >= 0)
		close(sock);

	BResources resources;
	BFile notAFile(fifo.c_str(), B_READ_WRITE);
	// Resources cannot be attached to a file object that failed to open, whichever value the
	// second argument has.
	EXPECT_NE(B_OK, resources.SetTo(&notAFile, false));
	EXPECT_NE(B_OK, resources.SetTo(&notAFile, true));
}

TEST(File, ReadOnlyFilesAreNotOpenedForWriting)
{
	ScratchFolder folder;
	std::string path = folder.Child("ro");
	WriteBytes(path, {1, 2, 3});
	// Unlike the reading test below, this one does not use RUN_WITHOUT_FILE_OVERRIDES, so the
	// refusals are expected under whatever rights the test runs with.
	ASSERT_EQ(0, chmod(path.c_str(), 0444));
	EXPECT_EQ(B_PERMISSION_DENIED, BFile(path.c_str(), B_READ_WRITE).InitCheck());
	EXPECT_EQ(B_PERMISSION_DENIED, BFile(path.c_str(), B_WRITE_ONLY).InitCheck());
	EXPECT_EQ(B_PERMISSION_DENIED, BFile(path.c_str(), B_READ_WRITE | B_CREATE_FILE).InitCheck());
	EXPECT_EQ(B_OK, BFile(path.c_str(), B_READ_ONLY).InitCheck());
	// The refused opens, the one with B_CREATE_FILE included, left the three bytes as they were.
	EXPECT_EQ(std::vector<uint8>({1, 2, 3}), ReadBytes(path));

	ASSERT_EQ(0, chmod(path.c_str(), 0000));
	EXPECT_EQ(B_PERMISSION_DENIED, BFile(path.c_str(), B_READ_WRITE).InitCheck());
}

TEST(File, UnreadableFileIsNotOpenedForReading)
{
	RUN_WITHOUT_FILE_OVERRIDES();
	ScratchFolder folder;
	std::string path = folder.Child("unreadable");
	WriteBytes(path, {1, 2, 3});
	ASSERT_EQ(0, chmod(path.c_str(), 0000));
	// Clearing the mode bits does not stop a process that may override them, so the test first
	// makes sure that reading really is denied.
	ASSERT_TRUE(unprivileged::CannotRead(path));
	EXPECT_EQ(B_PERMISSION_DENIED, BFile(path.c_str(), B_READ_ONLY).InitCheck());
}

// A read-only mount, made in a private mount namespace of a child process so
// that nothing leaks out of the test. Needs the right to mount.
TEST(File, ReadOnlyMountIsAReadOnlyDevice)
{
	ScratchFolder folder;
	std::string mountPoint = folder.Child("mnt");
	ASSERT_EQ(0, mkdir(mountPoint.c_str(), 0755));
	auto body = [&mountPoint] {
		std::string path = mountPoint + "/file.rsrc";
		{
			// The inner scope matters: a file still open for writing would make the read-only
			// remount fail as busy.
			BFile file(path.c_str(), B_READ_WRITE | B_CREATE_FILE);
			BResources resources(&file, true);
			if (resources.InitCheck() != B_OK)
				return 1;
		}
		if (mount(nullptr, mountPoint.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) != 0)
			return kCannotMount;
		// Exit codes 1, 2 and 3 tell which stage failed: preparing the file, refusing the write,
		// or reading the resources.
		if (BFile(path.c_str(), B_READ_WRITE).InitCheck() != B_READ_ONLY_DEVICE)
			return 2;
		BFile reader(path.c_str(), B_READ_ONLY);
		BResources resources(&reader, false);
		return resources.InitCheck() == B_OK ? 0 : 3;
	};
	int exitCode = 0;
	// A fatal failure inside the helper returns from the helper only; this wrapper stops the test
	// as well.
	ASSERT_NO_FATAL_FAILURE(RunWithPrivateMount(mountPoint, "tmpfs", "size=1m", body, &exitCode));
	if (exitCode == kCannotMount)
		GTEST_SKIP() << "no permission to make a private read-only mount here";
	EXPECT_EQ(0, exitCode);
}

TEST(File, OpensByRefEntryAndFolder)
{
	ScratchFolder folder;
	WriteBytes(folder.Child("leaf"), {7});
	entry_ref ref(folder.Path(), "leaf");
	EXPECT_EQ(B_OK, BFile(&ref, B_READ_ONLY).InitCheck());
	BEntry entry(&ref);
	EXPECT_EQ(B_OK, BFile(&entry, B_READ_WRITE).InitCheck());
	BDirectory dir(folder.Path().c_str());
	BFile byFolder(&dir, "leaf", B_READ_ONLY);
	ASSERT_EQ(B_OK, byFolder.InitCheck());
	EXPECT_EQ(folder.Child("leaf"), byFolder.PathName());
	entry_ref empty;
	// A ref that was never filled in is a bad argument, not a missing entry.
	EXPECT_EQ(B_BAD_VALUE, BFile(&empty, B_READ_ONLY).InitCheck());
}
