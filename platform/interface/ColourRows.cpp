/*
 * Converts pixel rows from several colour spaces to blue, green, red, alpha bytes. RowsToRGBA32
 * steps through the rows by the two strides and leaves each one to RowToRGBA32, which picks the
 * conversion by colour space. ReadsColourSpace lists the spaces that have a conversion, so a space
 * added to one switch must be added to the other.
 */
#include "ColourRows.h"

#include <cstring>

namespace platform::detail {

namespace {

// Repeats the top bits at the bottom so that the full range is reached: 31 gives 248 | 7 = 255,
// where the shift alone would stop at 248.
uint8 Expand5(uint32 v)
{
	return static_cast<uint8>((v << 3) | (v >> 2));
}

uint8 Expand6(uint32 v)
{
	return static_cast<uint8>((v << 2) | (v >> 4));
}

}  // namespace

bool ReadsColourSpace(color_space space)
{
	switch (space) {
		case B_RGB32:
		case B_RGBA32:
		case B_RGB24:
		case B_RGB16:
		case B_RGB15:
		case B_RGBA15:
		case B_GRAY8:
		case B_GRAY1:
			return true;
		default:
			return false;
	}
}

void RowToRGBA32(const uint8* in, color_space space, int32 width, uint8* out)
{
	if (space == B_RGBA32) {
		memcpy(out, in, size_t(width) * 4);
		return;
	}
	for (int32 x = 0; x < width; x++, out += 4) {
		switch (space) {
			case B_RGB32:
				memcpy(out, in + size_t(x) * 4, 3);
				out[3] = 255;
				break;
			case B_RGB24:
				memcpy(out, in + size_t(x) * 3, 3);
				out[3] = 255;
				break;
			case B_RGB16: {
				// The low byte comes first: bytes 0x00, 0xF8 make 0xF800, whose red field is 31,
				// so the output is 0, 0, 255, 255.
				uint32 v = in[x * 2] | (uint32(in[x * 2 + 1]) << 8);
				out[0] = Expand5(v & 31);
				out[1] = Expand6((v >> 5) & 63);
				out[2] = Expand5((v >> 11) & 31);
				out[3] = 255;
				break;
			}
			case B_RGB15:
			case B_RGBA15: {
				uint32 v = in[x * 2] | (uint32(in[x * 2 + 1]) << 8);
				out[0] = Expand5(v & 31);
				out[1] = Expand5((v >> 5) & 31);
				out[2] = Expand5((v >> 10) & 31);
				out[3] = space == B_RGB15 || (v & 0x8000) != 0 ? 255 : 0;
				break;
			}
			case B_GRAY8:
				out[0] = out[1] = out[2] = in[x];
				out[3] = 255;
				break;
			case B_GRAY1: {
				// Most significant bit first; a set bit is black.
				bool set = (in[x / 8] & (0x80 >> (x % 8))) != 0;
				out[0] = out[1] = out[2] = set ? 0 : 255;
				out[3] = 255;
				break;
			}
			default:
				// A space without a conversion gives transparent black, so out is still fully
				// written.
				memset(out, 0, 4);
				break;
		}
	}
}

void RowsToRGBA32(const uint8* in, int32 inBytesPerRow, color_space space, int32 width,
	int32 height, uint8* out, int32 outBytesPerRow)
{
	for (int32 y = 0; y < height; y++) {
		// Widened before multiplying, so that the offset of a late row in a large bitmap does not
		// overflow int32.
		RowToRGBA32(in + size_t(y) * size_t(inBytesPerRow), space, width,
			out + size_t(y) * size_t(outBytesPerRow));
	}
}

}  // namespace platform::detail
