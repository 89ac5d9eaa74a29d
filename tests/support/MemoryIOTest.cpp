/*
 * Tests BMemoryIO, a stream over memory that the caller supplies and that it cannot enlarge. The
 * pointer type decides the access: const gives a read-only object, non-const a writable one, hence
 * the explicit casts. The length passed in is the upper limit, and SetSize and writes move the
 * current size within it. Several tests inspect the caller's own array to see what was really
 * stored.
 */
#include <support/MemoryIO.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>

TEST(MemoryIO, ReadsTheCallersBuffer)
{
	const char text[] = "abcdef";
	BMemoryIO io(static_cast<const void*>(text), 6);
	char buffer[8] = {};
	EXPECT_EQ(io.Read(buffer, 4), 4);
	// Only two of the four requested bytes are left; the zeros that buffer started with then end
	// the string.
	EXPECT_EQ(io.Read(buffer + 4, 4), 2);
	EXPECT_STREQ(buffer, "abcdef");
	EXPECT_EQ(io.Read(buffer, 4), 0);
	off_t size = 0;
	ASSERT_EQ(io.GetSize(&size), B_OK);
	EXPECT_EQ(size, 6);
}

TEST(MemoryIO, ReadOnlyRefusesWrites)
{
	const char text[] = "abc";
	BMemoryIO io(static_cast<const void*>(text), 3);
	EXPECT_EQ(io.Write("x", 1), B_NOT_ALLOWED);
	EXPECT_EQ(io.WriteAt(0, "x", 1), B_NOT_ALLOWED);
	EXPECT_EQ(io.SetSize(1), B_NOT_ALLOWED);
	EXPECT_STREQ(text, "abc");
	EXPECT_EQ(io.Position(), 0);
}

TEST(MemoryIO, WritesNeverGrowPastTheBuffer)
{
	char buffer[8];
	std::memset(buffer, '.', sizeof buffer);
	// The object is told of 6 of the 8 bytes, so the last two dots reveal a write beyond its
	// limit.
	BMemoryIO io(static_cast<void*>(buffer), 6);
	EXPECT_EQ(io.WriteAt(4, "wxyz", 4), 2);   // only two bytes fit
	EXPECT_EQ(std::string(buffer, 8), "....wx..");
	EXPECT_EQ(io.WriteAt(6, "q", 1), B_DEVICE_FULL);
	EXPECT_EQ(io.WriteAt(60, "q", 1), B_DEVICE_FULL);
	// WriteAt did not move the position, so this starts at 0 and stores six bytes before it fails.
	EXPECT_EQ(io.WriteExactly("123456789", 9), B_DEVICE_FULL);
	EXPECT_EQ(std::string(buffer, 8), "123456..");   // nothing beyond the given length
}

TEST(MemoryIO, SetSizeStaysWithinTheBuffer)
{
	char buffer[6] = {'a', 'b', 'c', 'd', 'e', 'f'};
	BMemoryIO io(static_cast<void*>(buffer), 6);
	ASSERT_EQ(io.SetSize(2), B_OK);
	char out[6];
	EXPECT_EQ(io.ReadAt(0, out, 6), 2);
	ASSERT_EQ(io.SetSize(4), B_OK);   // grows back, and the regained bytes read as zeros
	EXPECT_EQ(io.ReadAt(0, out, 6), 4);
	EXPECT_EQ(std::string(out, 4), std::string("ab\0\0", 4));
	EXPECT_EQ(io.SetSize(7), B_NOT_ALLOWED);
	EXPECT_EQ(io.SetSize(-1), B_BAD_VALUE);
}

TEST(MemoryIO, WriteAfterAGapZeroFillsIt)
{
	char buffer[6] = {'a', 'b', 'c', 'd', 'e', 'f'};
	BMemoryIO io(static_cast<void*>(buffer), 6);
	ASSERT_EQ(io.SetSize(1), B_OK);
	// The array began with letters, so offsets 1 to 3 read as zero only if the object cleared
	// them.
	ASSERT_EQ(io.WriteAt(4, "Z", 1), 1);
	off_t size = 0;
	io.GetSize(&size);
	EXPECT_EQ(size, 5);
	EXPECT_EQ(std::string(buffer, 5), std::string("a\0\0\0Z", 5));
}

TEST(MemoryIO, WriteExactlyFailsWhenTheBufferIsFull)
{
	char buffer[4];
	BMemoryIO io(static_cast<void*>(buffer), 4);
	EXPECT_EQ(io.WriteExactly("abcdef", 6), B_DEVICE_FULL);
	EXPECT_EQ(std::string(buffer, 4), "abcd");
}

TEST(MemoryIO, SeekAndNullBuffer)
{
	BMemoryIO io(static_cast<void*>(nullptr), 10);
	off_t size = -1;
	io.GetSize(&size);
	EXPECT_EQ(size, 0);   // no memory, no bytes
	char c;
	EXPECT_EQ(io.ReadAt(0, &c, 1), 0);
	EXPECT_EQ(io.WriteAt(0, &c, 1), B_DEVICE_FULL);
	EXPECT_EQ(io.Seek(-1, SEEK_SET), B_BAD_VALUE);
	// The refused seek left the position at 0, and moving past the end is allowed even with no
	// bytes at all.
	EXPECT_EQ(io.Seek(3, SEEK_CUR), 3);
}
