// The bitmap stream header: what a translator writes before the pixels when
// it produces B_TRANSLATOR_BITMAP. On a stream every field is big-endian.
#pragma once

#include "../support/GraphicsDefs.h"
#include "../support/Rect.h"
#include "../support/SupportDefs.h"
#include "TranslationDefs.h"

struct TranslatorBitmap {
	uint32 magic;        // B_TRANSLATOR_BITMAP
	BRect bounds;
	uint32 rowBytes;
	color_space colors;
	uint32 dataSize;     // rowBytes * rows; the pixels follow the header
};

static_assert(sizeof(TranslatorBitmap) == 32, "the header is 32 bytes on a stream");

// Format codes of the sources the built-in translators read.
enum {
	B_PNG_FORMAT = 'PNG ',
	B_JPEG_FORMAT = 'JPEG',
	B_WEBP_FORMAT = 'WEBP',
	B_BMP_FORMAT = 'BMP ',
	B_AVIF_FORMAT = 'AVIF',
	B_HEIF_FORMAT = 'HEIF',
	B_JXL_FORMAT = 'JXL ',
};
