// Turns an R5 flattened message written on a big-endian machine into the
// little-endian form the reader takes. Both forms have the same layout and
// the same sizes; only the header words, the field framing and the values of
// the fixed-size numeric types differ, so the conversion rewrites bytes where
// they lie. Nested messages in the big-endian form are converted too, so that
// a message read from an old file is the same message, byte for byte when
// flattened again, as one written here.
#pragma once

#include "../../support/SupportDefs.h"

namespace platform::detail {

class MessageByteOrder {
public:
	// The first four bytes of an R5 message written big-endian.
	static bool IsBigEndianR5(const char* magic);

	// Converts the big-endian R5 message in the first size bytes of data in
	// place. Fails, leaving data as it was, when the message's own framing is
	// not sound; the reader then refuses it as it would refuse the same fault
	// in the little-endian form. A nested message whose framing is not sound
	// keeps its bytes, as a little-endian one would, and fails only when it
	// is looked up.
	static status_t ToLittleEndian(char* data, size_t size);
};

}  // namespace platform::detail
