// Conversions between 32-bit values and text: typed resource IDs, four-
// character codes, and the platform's names of type codes.
#pragma once

#include <support/SupportDefs.h>

// Typed text to a 32-bit value: a decimal number (saturating at the limits of
// int32), or else up to four characters, optionally after an apostrophe.
int32 AlphaToLong(const char* text);

// The four characters of value into buffer (at least 5 bytes); the empty text
// for a negative value or one with no byte above '0'.
void Long2Str(int32 value, char* buffer);

// The platform's name of a known type code ("B_RAW_TYPE"), or its four
// characters; buffer holds at least 29 bytes.
void TypeString(uint32 type, char* buffer);
