/*
 * Checks WordChecksum, which adds up a byte sequence as big-endian 32-bit words modulo 2^32. A
 * table of labelled inputs fixes the expected sums, and two further tests vary where the bytes lie
 * in memory. A short tail counts as the number its own bytes form, with no zero padding on the
 * right.
 */
#include <support/detail/Checksum.h>

#include <gtest/gtest.h>

#include <vector>

using platform::detail::WordChecksum;

namespace {

struct ChecksumCase {
	const char* label;
	std::vector<uint8> bytes;
	uint32 expected;
};

class ChecksumTable : public testing::TestWithParam<ChecksumCase> {};

}  // namespace

TEST_P(ChecksumTable, SumsBigEndianWords)
{
	const ChecksumCase& c = GetParam();
	EXPECT_EQ(WordChecksum(c.bytes.data(), c.bytes.size()), c.expected) << c.label;
}

INSTANTIATE_TEST_SUITE_P(Words, ChecksumTable,
	testing::Values(
		ChecksumCase{"empty", {}, 0u},
		ChecksumCase{"one word, first byte most significant", {0x12, 0x34, 0x56, 0x78}, 0x12345678u},
		ChecksumCase{"two words", {0, 0, 0, 1, 0, 0, 0, 2}, 3u},
		ChecksumCase{"one short byte", {0xAB}, 0xABu},
		ChecksumCase{"two short bytes", {0xAB, 0xCD}, 0xABCDu},
		ChecksumCase{"three short bytes", {0x01, 0x02, 0x03}, 0x010203u},
		ChecksumCase{"word then short tail", {0, 0, 1, 0, 0x01, 0x02}, 0x100u + 0x0102u},
		ChecksumCase{"wraps modulo 2^32", {0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 2}, 1u},
		ChecksumCase{"type code as it lies on disk", {'T', 'W', 'A', 'R'}, 0x54574152u}));

TEST(Checksum, DoesNotReadPastTheEnd)
{
	// The tail bytes sit at the very end of an exactly sized heap block, so a
	// read past it shows up under AddressSanitizer.
	for (size_t length = 0; length < 12; length++) {
		std::vector<uint8> bytes(length, 0x01);
		uint32 expected = 0;
		for (size_t i = 0; i + 4 <= length; i += 4)
			expected += 0x01010101u;
		uint32 tail = 0;
		// Clearing the low two bits of length gives the start of the tail: for length 7, i runs
		// from 4 to 6 and tail becomes 0x010101.
		for (size_t i = length & ~size_t(3); i < length; i++)
			tail = tail << 8 | 0x01;
		EXPECT_EQ(WordChecksum(bytes.data(), bytes.size()), expected + tail) << length;
	}
}

TEST(Checksum, UnalignedStart)
{
	// The 0xEE puts the words at an odd address and would change the sum if it were read.
	alignas(4) uint8 buffer[9] = {0xEE, 0, 0, 0, 5, 0, 0, 0, 7};
	EXPECT_EQ(WordChecksum(buffer + 1, 8), 5u + 7u);
}
