// BNodeInfo keeps the file type in the user.mime_type attribute.
#include <sys/xattr.h>

#include <storage/File.h>
#include <storage/NodeInfo.h>

#include "StorageTestSupport.h"

using namespace storage_test;

// Sets a file's type through BNodeInfo and checks it from both sides: the raw attribute bytes by
// system call, and the text that GetType returns. The info object works on an open BFile, so the
// file is opened first and outlives it. Other tests cover a file with no type, objects never
// attached to a file, and a file system that cannot store attributes.
TEST(NodeInfo, TypeIsStoredWithoutTerminator)
{
	ScratchFolder folder;
	std::string path = folder.Child("typed");
	BFile file(path.c_str(), B_READ_WRITE | B_CREATE_FILE);
	BNodeInfo info(&file);
	ASSERT_EQ(B_OK, info.InitCheck());
	status_t status = info.SetType("application/x-be-resource");
	// Lack of attribute support on the scratch folder skips the test; any other failure still
	// fails it.
	if (status == B_UNSUPPORTED)
		GTEST_SKIP() << "the scratch folder's file system has no extended attributes";
	ASSERT_EQ(B_OK, status);

	char raw[64];
	ssize_t length = getxattr(path.c_str(), "user.mime_type", raw, sizeof(raw));
	ASSERT_EQ(ssize_t(strlen("application/x-be-resource")), length);
	EXPECT_EQ(0, memcmp(raw, "application/x-be-resource", size_t(length)));

	char type[B_MIME_TYPE_LENGTH];
	ASSERT_EQ(B_OK, info.GetType(type));
	EXPECT_STREQ("application/x-be-resource", type);

	// A value that another program stored with its terminator reads the same.
	ASSERT_EQ(0, setxattr(path.c_str(), "user.mime_type", "text/plain", 11, 0));
	ASSERT_EQ(B_OK, info.GetType(type));
	EXPECT_STREQ("text/plain", type);

	// With B_MIME_TYPE_LENGTH characters the terminator no longer fits a buffer of that size.
	std::string tooLong(B_MIME_TYPE_LENGTH, 'a');
	EXPECT_EQ(B_BAD_VALUE, info.SetType(tooLong.c_str()));
}

TEST(NodeInfo, MissingTypeAndUnsetObjects)
{
	ScratchFolder folder;
	BFile file(folder.Child("plain").c_str(), B_READ_WRITE | B_CREATE_FILE);
	BNodeInfo info(&file);
	char type[B_MIME_TYPE_LENGTH];
	EXPECT_NE(B_OK, info.GetType(type));
	BNodeInfo none;
	EXPECT_EQ(B_NO_INIT, none.SetType("a/b"));
	EXPECT_EQ(B_NO_INIT, none.GetType(type));
	BFile closed;
	// Attaching to an unopened file is a bad argument, while using an unattached object gives
	// B_NO_INIT.
	EXPECT_EQ(B_BAD_VALUE, none.SetTo(&closed));
	EXPECT_EQ(B_BAD_VALUE, none.SetTo(nullptr));
}

// ramfs keeps no user attributes; it is mounted in a child's private mount
// namespace so that nothing leaks out of the test.
TEST(NodeInfo, FileSystemWithoutAttributesFailsBothWays)
{
	ScratchFolder folder;
	std::string mountPoint = folder.Child("mnt");
	ASSERT_EQ(0, mkdir(mountPoint.c_str(), 0755));
	auto body = [&mountPoint] {
		BFile file((mountPoint + "/f").c_str(), B_READ_WRITE | B_CREATE_FILE);
		BNodeInfo info(&file);
		char type[B_MIME_TYPE_LENGTH];
		// Both results are taken before they are combined, so GetType is tried even if SetType
		// wrongly succeeds.
		bool setFails = info.SetType("application/x-be-resource") != B_OK;
		bool getFails = info.GetType(type) != B_OK;
		return setFails && getFails ? 0 : 1;
	};
	int exitCode = 0;
	ASSERT_NO_FATAL_FAILURE(RunWithPrivateMount(mountPoint, "ramfs", nullptr, body, &exitCode));
	if (exitCode == kCannotMount)
		GTEST_SKIP() << "no permission to mount a file system without attributes here";
	EXPECT_EQ(0, exitCode);
}
