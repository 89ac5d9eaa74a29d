/*
 * Runs conversions between text and 32-bit codes over tables of inputs and expected results. Each
 * table row becomes a test case of its own through a parameterized suite, so a new row is all a
 * new case needs. The table tests that write text fill their buffer with 'x' first, so a missing
 * terminator shows up as trailing garbage. Separate tests cover null input, the sign of character
 * codes and how many bytes are written, and the last one chains AlphaToLong into Long2Str to show
 * which IDs survive the way there and back.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "codes/Codes.h"

namespace {

// The value is kept unsigned so that it can be written as a bit pattern: -5 is 0xFFFFFFFB, and the
// test casts the result to match.
struct AlphaCase {
	const char* text;
	uint32 value;
};

// Text that starts as a number gives that number; other text packs up to four bytes, the first one
// highest, with zeros after: "ab" is 0x61620000. An opening quote is skipped, but a closing one
// counts when it falls among the four, so 'ab' in quotes ends in 0x27. A byte of 0x80 or above
// ends the packing.
const AlphaCase kAlphaCases[] = {
	{"128", 128},
	{"-5", 0xFFFFFFFB},
	{"12ab", 12},
	{"0x10", 0},
	{"ICON", 0x49434F4E},
	{"'ICON'", 0x49434F4E},
	{"ICONS", 0x49434F4E},
	{"ab", 0x61620000},
	{"'ab'", 0x61622700},
	{" ab", 0x20616200},
	{"'12'", 0x31322700},
	{"", 0},
	{"   ", 0},
	{" \t\n", 0},
	{"'", 0},
	{"a\xC3\xA9", 0x61000000},
	{"\xC3\xA9", 0},
	{"-", 0x2D000000},
	{"-x", 0x2D780000},
	// Leading white space before a number is skipped, a plus sign accepted.
	{"  42", 42},
	{"+7", 7},
	{"+", 0x2B000000},
	{"- 5", 0x2D203500},
	{"0", 0},
	{"007", 7},
	// Decimal text beyond int32 saturates at the nearest limit.
	{"2147483647", 0x7FFFFFFF},
	{"2147483648", 0x7FFFFFFF},
	{"99999999999999999999999", 0x7FFFFFFF},
	{"-2147483648", 0x80000000},
	{"-2147483649", 0x80000000},
	{"-99999999999999999999999", 0x80000000},
};

class AlphaToLongTest : public testing::TestWithParam<AlphaCase> {};

TEST_P(AlphaToLongTest, GivesTheValueOfTheText)
{
	const AlphaCase& c = GetParam();
	EXPECT_EQ(static_cast<uint32>(AlphaToLong(c.text)), c.value) << "text \"" << c.text << "\"";
}

INSTANTIATE_TEST_SUITE_P(Table, AlphaToLongTest, testing::ValuesIn(kAlphaCases));

TEST(AlphaToLong, NullTextIsZero)
{
	EXPECT_EQ(AlphaToLong(nullptr), 0);
}

TEST(AlphaToLong, CharacterPathIsNeverNegative)
{
	// Every printable first byte that does not start a number.
	for (int c = 0x21; c < 0x7F; c++) {
		// Only digits are left out. The signs stay in, because the 0x7F after them is no digit and
		// they are taken as characters.
		if ((c >= '0' && c <= '9'))
			continue;
		// With a quote first, the four bytes after it are packed: 0x7F7E7A71, which still has its
		// sign bit clear.
		const char text[] = {static_cast<char>(c), '\x7F', '~', 'z', 'q', '\0'};
		EXPECT_GE(AlphaToLong(text), 0) << "first byte " << c;
	}
}

struct LongCase {
	uint32 value;
	const char* text;
};

// Text comes out when the value is not negative and at least one byte is above '0' (0x30):
// 0x30303031 passes through its last byte, 0x30303030 does not. 0xC1424344 is negative and gives
// nothing despite its letters. The comparison stops at a zero byte, so 0x41004243 reads as "A".
const LongCase kLongCases[] = {
	{0x49434F4E, "ICON"},
	{0x52415754, "RAWT"},
	{0x41000000, "A"},
	{0x41004243, "A"},
	{0x20414243, " ABC"},
	{0x30303031, "0001"},
	{0x30303030, ""},
	{0, ""},
	{1, ""},
	{48, ""},
	{128, ""},
	{0x00414243, ""},
	{0xFFFFFFFF, ""},
	{0x80000000, ""},
	{0xC1424344, ""},
	// Low bytes pass through unchanged when another byte is above '0'.
	{0x31010203, "1\x01\x02\x03"},
	{0x7F2F3031, "\x7F/01"},
	{0x41FF4243, "A\xFF" "BC"},
	// A byte of 0x80 or above is negative as a signed character, so it never
	// passes the test on its own.
	{0x30303080, ""},
	{0x20FF2020, ""},
};

class Long2StrTest : public testing::TestWithParam<LongCase> {};

TEST_P(Long2StrTest, GivesTheFourCharacters)
{
	const LongCase& c = GetParam();
	char buffer[256];
	memset(buffer, 'x', sizeof buffer);
	Long2Str(static_cast<int32>(c.value), buffer);
	EXPECT_STREQ(buffer, c.text) << std::hex << "value 0x" << c.value;
}

INSTANTIATE_TEST_SUITE_P(Table, Long2StrTest, testing::ValuesIn(kLongCases));

TEST(Long2Str, WritesAtMostFiveBytes)
{
	char buffer[8];
	memset(buffer, 'x', sizeof buffer);
	Long2Str(0x41424344, buffer);
	// The explicit length of 5 brings the terminator into the comparison; the 'x' after it shows
	// that nothing further was written.
	EXPECT_EQ(std::string(buffer, 5), std::string("ABCD\0", 5));
	EXPECT_EQ(buffer[5], 'x');
}

// A code without a name of its own falls back to its four characters, as 'ICON' does, or to an
// empty string where those give no text.
struct TypeCase {
	uint32 code;
	const char* name;
};

// The whole table, and codes outside it.
const TypeCase kTypeCases[] = {
	{'ANYT', "B_ANY_TYPE"},
	{'BMCG', "B_MEDIA_PARAMETER_GROUP_TYPE"},
	{'BMCT', "B_MEDIA_PARAMETER_TYPE"},
	{'BMCW', "B_MEDIA_PARAMETER_WEB_TYPE"},
	{'BOOL', "B_BOOL_TYPE"},
	{'BPNT', "B_POINT_TYPE"},
	{'BYTE', "B_INT8_TYPE"},
	{'CHAR', "B_CHAR_TYPE"},
	{'CLRB', "B_COLOR_8_BIT_TYPE"},
	{'CSTR', "B_STRING_TYPE"},
	{'DBLE', "B_DOUBLE_TYPE"},
	{'FLOT', "B_FLOAT_TYPE"},
	{'GRYB', "B_GRAYSCALE_8_BIT_TYPE"},
	{'LLNG', "B_INT64_TYPE"},
	{'LONG', "B_INT32_TYPE"},
	{'MIME', "B_MIME_TYPE"},
	{'MNOB', "B_MONOCHROME_1_BIT_TYPE"},
	{'MSGG', "B_MESSAGE_TYPE"},
	{'MSNG', "B_MESSENGER_TYPE"},
	{'OFFT', "B_OFF_T_TYPE"},
	{'OPTR', "B_OBJECT_TYPE"},
	{'PATN', "B_PATTERN_TYPE"},
	{'PNTR', "B_POINTER_TYPE"},
	{'RAWT', "B_RAW_TYPE"},
	{'RECT', "B_RECT_TYPE"},
	{'RGBB', "B_RGB_32_BIT_TYPE"},
	{'RGBC', "B_RGB_COLOR_TYPE"},
	{'RREF', "B_REF_TYPE"},
	{'SHRT', "B_INT16_TYPE"},
	{'SIZT', "B_SIZE_T_TYPE"},
	{'SSZT', "B_SSIZE_T_TYPE"},
	{'TEXT', "B_ASCII_TYPE"},
	{'TIME', "B_TIME_TYPE"},
	{'UBYT', "B_UINT8_TYPE"},
	{'ULLG', "B_UINT64_TYPE"},
	{'ULNG', "B_UINT32_TYPE"},
	{'USHT', "B_UINT16_TYPE"},
	{'ICON', "ICON"},
	{'BBMP', "BBMP"},
	{0, ""},
	{0x80000000, ""},
	{0xFF414243, ""},
	{0x30303030, ""},
};

class TypeStringTest : public testing::TestWithParam<TypeCase> {};

TEST_P(TypeStringTest, GivesTheName)
{
	const TypeCase& c = GetParam();
	char buffer[256];
	memset(buffer, 'x', sizeof buffer);
	TypeString(c.code, buffer);
	EXPECT_STREQ(buffer, c.name);
}

INSTANTIATE_TEST_SUITE_P(Table, TypeStringTest, testing::ValuesIn(kTypeCases));

TEST(TypeString, LongestNameFitsTwentyNineBytes)
{
	// The name's 28 characters and the terminator fill this buffer exactly, so a longer name in
	// the table needs larger buffers in callers that rely on 29.
	char buffer[29];
	TypeString('BMCG', buffer);
	EXPECT_EQ(strlen(buffer), 28u);
}

// A four-letter ID comes back as itself; negative or small ones as nothing.
TEST(Codes, TypedIdsRoundTrip)
{
	char buffer[256];
	for (const char* id : {"ICON", "abcd", "Z9z9", "'RAWT'"}) {
		Long2Str(AlphaToLong(id), buffer);
		// A quoted ID comes back without its quotes, so the four characters after the first are
		// expected.
		const std::string expected = id[0] == '\'' ? std::string(id + 1, 4) : id;
		EXPECT_EQ(buffer, expected) << id;
	}
	// The first two are negative. 16777215 is 0x00FFFFFF, with a zero first byte and the rest
	// negative as signed characters; 0 and 12 have no byte above '0'.
	for (const char* id : {"-1", "-2000000000", "16777215", "0", "12"}) {
		Long2Str(AlphaToLong(id), buffer);
		EXPECT_STREQ(buffer, "") << id;
	}
}

}  // namespace
