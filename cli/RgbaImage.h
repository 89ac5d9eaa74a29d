// An image as a PNG holds it: rows of red, green, blue, alpha bytes, with
// the readers of the archived bitmaps and pictures that become one.
#pragma once

#include <support/GraphicsDefs.h>
#include <support/Rect.h>
#include <support/SupportDefs.h>

#include <cstdio>
#include <string>
#include <vector>

class BBitmap;
class BMessage;

class RgbaImage {
public:
	RgbaImage() = default;
	RgbaImage(int32 width, int32 height);

	int32 Width() const { return fWidth; }
	int32 Height() const { return fHeight; }
	uint8* Row(int32 y) { return fPixels.data() + size_t(y) * size_t(fWidth) * 4; }
	const uint8* Row(int32 y) const { return fPixels.data() + size_t(y) * size_t(fWidth) * 4; }

	// The pixels of a bitmap in any colour space the platform's bitmaps know
	// but the colour-mapped one, whose colours live in the system palette.
	static bool FromBits(const void* bits, int32 bytesPerRow, color_space space, int32 width,
		int32 height, RgbaImage* image, std::string* reason);
	static bool FromBitmap(const BBitmap& bitmap, RgbaImage* image, std::string* reason);
	// A picture archive played back through the platform, as it draws it,
	// on a transparent ground the size of what it draws.
	static bool FromPictureArchive(const BMessage& archive, RgbaImage* image,
		std::string* reason);
	// The bitmap or picture an archive holds.
	static bool FromArchive(const BMessage& archive, RgbaImage* image, std::string* reason);

	// At most size x size, the shape kept; smaller images stay as they are.
	RgbaImage ScaledToFit(int32 size) const;

	// Writes a PNG with alpha. On failure, *error is the errno of the write
	// that failed, or 0 with libpng's reason in *reason.
	bool WritePng(FILE* out, std::string* reason = nullptr, int* error = nullptr) const;

private:
	int32 fWidth = 0;
	int32 fHeight = 0;
	std::vector<uint8> fPixels;
};

// The platform's name of a colour space ("B_RGBA32"), or its number in hex.
std::string ColorSpaceName(color_space space);
// Width and height of the area a picture archive's drawings cover, as the
// platform reads it; false when it is no sound picture archive or draws nothing.
bool PictureArchiveSize(const BMessage& archive, int32* width, int32* height);
