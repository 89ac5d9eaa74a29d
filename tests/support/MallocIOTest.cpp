/*
 * Drives BMallocIO, a byte stream over a memory buffer that grows on demand, through reads,
 * writes, seeks and size changes. Write and Read work at the position and advance it, while
 * WriteAt and ReadAt take an offset of their own. The position is independent of the data length
 * and may lie beyond it. Each test starts from an empty object and mostly judges the result by the
 * whole buffer.
 */
#include <support/MallocIO.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

std::string Contents(const BMallocIO& io)
{
	// The explicit length keeps zero bytes in the result, where a plain C string would stop at the
	// first one.
	return std::string(static_cast<const char*>(io.Buffer()), io.BufferLength());
}

}  // namespace

TEST(MallocIO, WriteAdvancesAndReadsBack)
{
	BMallocIO io;
	EXPECT_EQ(io.Write("hello", 5), 5);
	EXPECT_EQ(io.Write(" world", 6), 6);
	EXPECT_EQ(io.Position(), 11);
	EXPECT_EQ(Contents(io), "hello world");

	char buffer[16] = {};
	EXPECT_EQ(io.ReadAt(6, buffer, sizeof buffer), 5);
	EXPECT_STREQ(buffer, "world");
	EXPECT_EQ(io.Position(), 11);   // ReadAt leaves the position alone
}

TEST(MallocIO, WritePastEndZeroFillsTheGap)
{
	BMallocIO io;
	io.SetBlockSize(3);
	ASSERT_EQ(io.Write("ab", 2), 2);
	// The data ends at 2, so offsets 2 to 9 are the gap and the length becomes 11. That is no
	// multiple of the block size 3: the length counts bytes, not blocks.
	ASSERT_EQ(io.WriteAt(10, "z", 1), 1);
	EXPECT_EQ(io.BufferLength(), 11u);
	EXPECT_EQ(Contents(io), std::string("ab\0\0\0\0\0\0\0\0z", 11));
}

TEST(MallocIO, ReadAtOrPastEndGivesNothing)
{
	BMallocIO io;
	char c = 'x';
	EXPECT_EQ(io.ReadAt(0, &c, 1), 0);
	io.Write("abc", 3);
	EXPECT_EQ(io.ReadAt(3, &c, 1), 0);
	EXPECT_EQ(io.ReadAt(100, &c, 1), 0);
	EXPECT_EQ(io.ReadAt(-1, &c, 1), B_BAD_VALUE);
	EXPECT_EQ(io.Read(&c, 1), 0);   // position is at the end
}

TEST(MallocIO, SeekModes)
{
	BMallocIO io;
	io.Write("0123456789", 10);
	EXPECT_EQ(io.Seek(2, SEEK_SET), 2);
	EXPECT_EQ(io.Seek(3, SEEK_CUR), 5);
	EXPECT_EQ(io.Seek(-1, SEEK_END), 9);
	EXPECT_EQ(io.Seek(5, SEEK_END), 15);   // past the end is allowed, as in a file
	EXPECT_EQ(io.Seek(-20, SEEK_CUR), B_BAD_VALUE);
	EXPECT_EQ(io.Position(), 15);   // a refused seek keeps the position
	EXPECT_EQ(io.Seek(0, 99), B_BAD_VALUE);

	// Writing at a position past the end grows the buffer to reach it.
	EXPECT_EQ(io.Write("!", 1), 1);
	EXPECT_EQ(io.BufferLength(), 16u);
	// The gap covers offsets 10 to 14, and the new byte lands at 15, where the accepted seek left
	// the position.
	EXPECT_EQ(Contents(io).substr(10), std::string("\0\0\0\0\0!", 6));
}

TEST(MallocIO, SetSizeShrinksAndGrowsWithZeros)
{
	BMallocIO io;
	io.Write("abcdef", 6);
	ASSERT_EQ(io.SetSize(2), B_OK);
	EXPECT_EQ(Contents(io), "ab");
	EXPECT_EQ(io.Position(), 6);   // like a file, truncation does not move the position
	ASSERT_EQ(io.SetSize(5), B_OK);
	EXPECT_EQ(Contents(io), std::string("ab\0\0\0", 5));   // old bytes do not reappear
	off_t size = 0;
	ASSERT_EQ(io.GetSize(&size), B_OK);
	EXPECT_EQ(size, 5);
	EXPECT_EQ(io.SetSize(-1), B_BAD_VALUE);
	EXPECT_EQ(io.GetSize(nullptr), B_BAD_VALUE);
}

TEST(MallocIO, AbsurdSizesAreRefusedNotAttempted)
{
	BMallocIO io;
	char c = 'x';
	// This offset plus one byte still fits in off_t, so the refusal has to come from the size and
	// not from an overflowing sum.
	EXPECT_LT(io.WriteAt(std::numeric_limits<off_t>::max() - 1, &c, 1), 0);
	EXPECT_EQ(io.SetSize(std::numeric_limits<off_t>::max()), B_NO_MEMORY);
	EXPECT_EQ(io.BufferLength(), 0u);
	EXPECT_EQ(io.WriteAt(0, nullptr, 4), B_BAD_VALUE);
	EXPECT_EQ(io.WriteAt(0, &c, 0), 0);
}

TEST(MallocIO, ManySmallWritesKeepEveryByte)
{
	BMallocIO io;
	io.SetBlockSize(1);
	for (int i = 0; i < 5000; i++) {
		// A period of 251 does not line up with powers of two, so data moved by, say, 256 bytes
		// while the buffer grows would not match.
		char c = static_cast<char>(i % 251);
		ASSERT_EQ(io.Write(&c, 1), 1);
	}
	ASSERT_EQ(io.BufferLength(), 5000u);
	const char* data = static_cast<const char*>(io.Buffer());
	for (int i = 0; i < 5000; i++)
		ASSERT_EQ(data[i], static_cast<char>(i % 251)) << i;
}

TEST(MallocIO, ReadExactlyAndWriteExactly)
{
	BMallocIO io;
	ASSERT_EQ(io.WriteExactly("abcd", 4), B_OK);
	// The write left the position at 4, so reading back needs a rewind.
	io.Seek(0, SEEK_SET);
	char buffer[4];
	ASSERT_EQ(io.ReadExactly(buffer, 4), B_OK);
	EXPECT_EQ(std::memcmp(buffer, "abcd", 4), 0);
	io.Seek(2, SEEK_SET);
	EXPECT_EQ(io.ReadExactly(buffer, 4), B_BAD_DATA);   // only two bytes remain
}
