/*
 * Turns typed text into 32-bit values, and values back into four characters or type names.
 * AlphaToLong tries a decimal number first and only then packs characters, first one in the
 * highest byte; Long2Str unpacks in the same order, and TypeString falls back on it for codes
 * missing from the table. The output functions are not told the buffer's size, so callers must
 * provide the room.
 */
#include "codes/Codes.h"

#include <cstdint>
#include <cstring>

namespace {

struct TypeName {
	uint32 code;
	const char* name;
};

// The longest name, B_MEDIA_PARAMETER_GROUP_TYPE, takes 29 bytes with its terminator. A longer one
// would overrun buffers sized for TypeString.
const TypeName kTypeNames[] = {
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
};

// The white space that "%ld" skips, independent of the current locale.
bool IsSpace(char c)
{
	return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool IsDigit(char c)
{
	return c >= '0' && c <= '9';
}

// Reads a decimal number as "%ld" does; false when none is there. Values
// beyond int32 stop at its nearest limit.
bool ScanDecimal(const char* text, int32* value)
{
	while (IsSpace(*text))
		text++;
	const bool negative = *text == '-';
	if (*text == '-' || *text == '+')
		text++;
	if (!IsDigit(*text))
		return false;
	// Held in 64 bits because the negative limit, 2147483648, does not fit in int32. Stopping
	// there also keeps the multiplication by ten from overflowing, however many digits follow.
	const int64_t limit = negative ? -int64_t(INT32_MIN) : INT32_MAX;
	int64_t magnitude = 0;
	for (; IsDigit(*text); text++) {
		magnitude = magnitude * 10 + (*text - '0');
		if (magnitude > limit)
			magnitude = limit;   // keep reading the digits, but no further up
	}
	*value = static_cast<int32>(negative ? -magnitude : magnitude);
	return true;
}

bool IsBlank(const char* text)
{
	while (IsSpace(*text))
		text++;
	return *text == '\0';
}

}  // namespace

int32 AlphaToLong(const char* text)
{
	if (text == nullptr)
		return 0;
	int32 value = 0;
	// Leading digits win over characters: "12ab" gives 12, not a code.
	if (ScanDecimal(text, &value))
		return value;
	if (IsBlank(text))
		return 0;
	if (*text == '\'')
		text++;
	uint32 result = 0;
	for (int i = 0; i < 4; i++) {
		// Read as signed, so the terminator and bytes from 0x80 up both end the code. Places not
		// reached stay zero: "AB" gives 0x41420000.
		const signed char c = static_cast<signed char>(text[i]);
		if (c <= 0)
			break;
		result |= static_cast<uint32>(c) << (24 - 8 * i);
	}
	return static_cast<int32>(result);
}

void Long2Str(int32 value, char* buffer)
{
	buffer[0] = '\0';
	if (value < 0)
		return;
	const uint32 bits = static_cast<uint32>(value);
	const unsigned char bytes[4] = {
		static_cast<unsigned char>(bits >> 24), static_cast<unsigned char>(bits >> 16),
		static_cast<unsigned char>(bits >> 8), static_cast<unsigned char>(bits)};
	// Each byte is compared as a signed character: 0x80 to 0xFF are negative
	// and so never count as a character above '0'.
	bool printable = false;
	// Small numbers have no such byte and give the empty text: 1 is the bytes 0, 0, 0, 1.
	for (unsigned char b : bytes)
		printable = printable || static_cast<signed char>(b) > '0';
	if (!printable)
		return;
	memcpy(buffer, bytes, 4);
	buffer[4] = '\0';
}

void TypeString(uint32 type, char* buffer)
{
	for (const TypeName& entry : kTypeNames) {
		if (entry.code == type) {
			strcpy(buffer, entry.name);
			return;
		}
	}
	Long2Str(static_cast<int32>(type), buffer);
}
