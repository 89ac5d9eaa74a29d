/*
 * Turns archived bitmaps and pictures into rows of red, green, blue, alpha bytes, shrinks them and
 * writes them as PNG. FromArchive chooses by the archive's class: a picture is drawn into an
 * off-screen bitmap, a bitmap is unarchived, and both pass through FromBitmap to FromBits, where
 * the channels are reordered. The readers set *image only once nothing can fail any more; on
 * failure they return false with *reason set. WritePng shares one PngWriting with its libpng
 * callbacks, which carry a failure back to it by a long jump.
 */
#include "RgbaImage.h"

#include <app/Message.h>
#include <interface/Bitmap.h>
#include <interface/Picture.h>
#include <interface/View.h>

#include <png.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <memory>

namespace {

// The whole pixels a picture's drawings cover, from the platform's own
// reading of it; false when it draws nothing, or more than a PNG holds.
bool DrawnArea(const BPicture& picture, BRect* area)
{
	BRect bounds = picture.Bounds();
	if (!bounds.IsValid())
		return false;
	// Rounded outwards, so that partly covered edge pixels count: 0.5 to 31.2 becomes 0 to 32,
	// which is 33 pixels because both edges of a BRect are inside it.
	BRect whole(std::floor(bounds.left), std::floor(bounds.top), std::ceil(bounds.right),
		std::ceil(bounds.bottom));
	if (!std::isfinite(whole.left) || !std::isfinite(whole.top) || !std::isfinite(whole.right)
		|| !std::isfinite(whole.bottom) || whole.Width() + 1 > 65535
		|| whole.Height() + 1 > 65535)
		return false;
	*area = whole;
	return true;
}

}  // namespace

// All zero bytes, so a new image is fully transparent. The factors are widened before they are
// multiplied, since a large image's byte count does not fit in an int32.
RgbaImage::RgbaImage(int32 width, int32 height)
	: fWidth(width), fHeight(height), fPixels(size_t(width) * size_t(height) * 4, 0)
{
}

// The number stands in for a colour space not listed here, so that a reason text can still tell
// which one it was.
std::string ColorSpaceName(color_space space)
{
	switch (space) {
		case B_RGB32: return "B_RGB32";
		case B_RGBA32: return "B_RGBA32";
		case B_RGB24: return "B_RGB24";
		case B_RGB16: return "B_RGB16";
		case B_RGB15: return "B_RGB15";
		case B_RGBA15: return "B_RGBA15";
		case B_CMAP8: return "B_CMAP8";
		case B_GRAY8: return "B_GRAY8";
		case B_GRAY1: return "B_GRAY1";
		default: {
			char text[16];
			snprintf(text, sizeof(text), "0x%04X", static_cast<unsigned>(space));
			return text;
		}
	}
}

// bits must hold height rows of bytesPerRow bytes each; the length is not passed in. Rows may be
// longer than their pixels need, and the padding is skipped.
bool RgbaImage::FromBits(const void* bits, int32 bytesPerRow, color_space space, int32 width,
	int32 height, RgbaImage* image, std::string* reason)
{
	if (space == B_CMAP8) {
		*reason = "a colour-mapped bitmap needs the platform's system palette, "
			"which Tamsel does not carry";
		return false;
	}
	int32 minimum = BBitmap::BytesPerRowFor(space, width);
	if (minimum < 0 || bytesPerRow < minimum || height <= 0) {
		*reason = "a bitmap in colour space " + ColorSpaceName(space) + " cannot be read";
		return false;
	}
	// The platform reads every other colour space into blue, green, red,
	// alpha, as B_RGBA32 holds them; a PNG takes red first.
	const auto* base = static_cast<const uint8*>(bits);
	int32 stride = bytesPerRow;
	std::unique_ptr<BBitmap> converted;
	if (space != B_RGB32 && space != B_RGBA32) {
		converted = std::make_unique<BBitmap>(BRect(0, 0, width - 1, height - 1), 0, B_RGBA32);
		// The byte count is worked out in 64 bits and capped at INT32_MAX, because the product
		// could overflow the int32 that ImportBits takes.
		if (converted->InitCheck() != B_OK
			|| converted->ImportBits(bits, static_cast<int32>(std::min<int64>(
					int64(bytesPerRow) * height, INT32_MAX)), bytesPerRow, 0, space) != B_OK) {
			*reason = "a bitmap in colour space " + ColorSpaceName(space) + " cannot be read";
			return false;
		}
		base = static_cast<const uint8*>(converted->Bits());
		stride = converted->BytesPerRow();
	}
	// The fourth byte of B_RGB32 is not alpha, so it is ignored and the pixel made fully opaque.
	bool opaque = space == B_RGB32;
	*image = RgbaImage(width, height);
	for (int32 y = 0; y < height; y++) {
		const uint8* in = base + size_t(y) * size_t(stride);
		uint8* out = image->Row(y);
		for (int32 x = 0; x < width; x++, in += 4, out += 4) {
			out[0] = in[2];
			out[1] = in[1];
			out[2] = in[0];
			out[3] = opaque ? 255 : in[3];
		}
	}
	return true;
}

bool RgbaImage::FromBitmap(const BBitmap& bitmap, RgbaImage* image, std::string* reason)
{
	BRect bounds = bitmap.Bounds();
	return FromBits(bitmap.Bits(), bitmap.BytesPerRow(), bitmap.ColorSpace(),
		bounds.IntegerWidth() + 1, bounds.IntegerHeight() + 1, image, reason);
}

// Measures through the same DrawnArea as FromPictureArchive, so the size agrees with the image
// that one makes, without drawing anything.
bool PictureArchiveSize(const BMessage& archive, int32* width, int32* height)
{
	BPicture picture(&archive);
	BRect area;
	if (picture.InitCheck() != B_OK || !DrawnArea(picture, &area))
		return false;
	*width = area.IntegerWidth() + 1;
	*height = area.IntegerHeight() + 1;
	return true;
}

bool RgbaImage::FromPictureArchive(const BMessage& archive, RgbaImage* image,
	std::string* reason)
{
	BPicture picture(&archive);
	if (picture.InitCheck() != B_OK) {
		*reason = "a picture that cannot be read";
		return false;
	}
	BRect area;
	if (!DrawnArea(picture, &area)) {
		*reason = "a picture that draws no bitmap";
		return false;
	}
	// Played back as the platform draws it, into a bitmap that starts
	// transparent: the ground shows wherever the picture draws nothing.
	BBitmap canvas(BRect(0, 0, area.Width(), area.Height()), B_BITMAP_ACCEPTS_VIEWS, B_RGBA32);
	if (!canvas.IsValid()) {
		*reason = "a picture too large to draw";
		return false;
	}
	BView* view = new BView(canvas.Bounds(), "playback", B_FOLLOW_NONE, 0);
	canvas.AddChild(view);   // the canvas owns it from here
	if (!canvas.Lock()) {
		*reason = "a picture that cannot be drawn";
		return false;
	}
	// No background is painted on the view; otherwise its colour would fill the places the picture
	// leaves empty.
	view->SetViewColor(B_TRANSPARENT_COLOR);
	view->SetDrawingMode(B_OP_COPY);
	// Shifts the drawn area to the canvas origin: an area from (10, 20) to (41, 51) is drawn at
	// (-10, -20) on a canvas of 32 x 32 pixels.
	view->DrawPicture(&picture, BPoint(-area.left, -area.top));
	// Waits until the drawing has been carried out; the bits are read right after.
	view->Sync();
	canvas.Unlock();
	return FromBitmap(canvas, image, reason);
}

bool RgbaImage::FromArchive(const BMessage& archive, RgbaImage* image, std::string* reason)
{
	const char* className = archive.FindString("class");
	if (className != nullptr && strcmp(className, "BPicture") == 0)
		return FromPictureArchive(archive, image, reason);
	BBitmap bitmap(&archive);
	if (!bitmap.IsValid()) {
		*reason = "a bitmap that cannot be read";
		return false;
	}
	return FromBitmap(bitmap, image, reason);
}

RgbaImage RgbaImage::ScaledToFit(int32 size) const
{
	if (size <= 0 || (fWidth <= size && fHeight <= size))
		return *this;
	// The tighter side decides: 100 x 50 into 32 gives a scale of 0.32 and an image of 32 x 16.
	double scale = std::min(double(size) / fWidth, double(size) / fHeight);
	// At least 1, because a thin image could round to nothing: 1000 x 1 into 10 gives a height of
	// 0.01.
	int32 width = std::max<int32>(1, int32(std::lround(fWidth * scale)));
	int32 height = std::max<int32>(1, int32(std::lround(fHeight * scale)));
	RgbaImage scaled(width, height);
	// Each target pixel averages the source pixels it covers, weighted by
	// alpha so that transparent pixels lend no colour.
	for (int32 y = 0; y < height; y++) {
		int32 y0 = int32(int64(y) * fHeight / height);
		int32 y1 = std::max(y0 + 1, int32(int64(y + 1) * fHeight / height));
		for (int32 x = 0; x < width; x++) {
			// Neighbouring ranges meet without gap or overlap: from 100 columns to 32, target
			// column 0 takes source columns 0 to 2 and column 1 takes 3 to 5.
			int32 x0 = int32(int64(x) * fWidth / width);
			int32 x1 = std::max(x0 + 1, int32(int64(x + 1) * fWidth / width));
			double sum[4] = {0, 0, 0, 0};
			for (int32 sy = y0; sy < y1; sy++) {
				const uint8* p = Row(sy) + size_t(x0) * 4;
				for (int32 sx = x0; sx < x1; sx++, p += 4) {
					double a = p[3];
					sum[0] += p[0] * a;
					sum[1] += p[1] * a;
					sum[2] += p[2] * a;
					sum[3] += a;
				}
			}
			uint8* out = scaled.Row(y) + size_t(x) * 4;
			// Colour is divided by the summed alpha, alpha by the pixel count. An opaque red pixel
			// beside a transparent one gives full red with alpha 128 (127.5 rounded). Where the
			// alpha sum is 0 the colour is set to 0, which avoids a division by zero.
			double count = double(y1 - y0) * double(x1 - x0);
			for (int c = 0; c < 3; c++)
				out[c] = sum[3] > 0 ? uint8(std::lround(sum[c] / sum[3])) : 0;
			out[3] = uint8(std::lround(sum[3] / count));
		}
	}
	return scaled;
}

namespace {

// What went wrong while a PNG was written, for the one line tamsel-res
// prints: libpng's own messages never reach stderr.
struct PngWriting {
	FILE* out;
	int error = 0;            // errno of the write that failed
	std::string message;      // libpng's, when it gave up for another reason
};

void WritePngBytes(png_structp png, png_bytep data, png_size_t length)
{
	PngWriting* writing = static_cast<PngWriting*>(png_get_io_ptr(png));
	// Cleared first so that an errno left by an earlier call is not taken for this failure; EIO
	// stands in when fwrite sets none.
	errno = 0;
	if (fwrite(data, 1, length, writing->out) != length) {
		writing->error = errno != 0 ? errno : EIO;
		png_error(png, "write failed");
	}
}

void FlushPng(png_structp)
{
	// The caller flushes once the whole image is written.
}

// libpng requires its error function not to return, so this jumps to the setjmp in WritePng.
[[noreturn]] void PngFailed(png_structp png, png_const_charp message)
{
	PngWriting* writing = static_cast<PngWriting*>(png_get_error_ptr(png));
	if (writing->message.empty())
		writing->message = message != nullptr ? message : "";
	png_longjmp(png, 1);
}

void PngWarned(png_structp, png_const_charp)
{
}

}  // namespace

bool RgbaImage::WritePng(FILE* out, std::string* reason, int* error) const
{
	PngWriting writing{out, 0, {}};
	// Every failure leaves through here; either pointer may be null when the caller does not want
	// that detail.
	auto failed = [&]() {
		if (error != nullptr)
			*error = writing.error;
		if (reason != nullptr)
			*reason = writing.message;
		return false;
	};
	png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &writing, PngFailed,
		PngWarned);
	if (png == nullptr) {
		writing.error = ENOMEM;
		return failed();
	}
	png_infop info = png_create_info_struct(png);
	if (info == nullptr) {
		png_destroy_write_struct(&png, nullptr);
		writing.error = ENOMEM;
		return failed();
	}
	// An error in any libpng call below comes back here with a nonzero value. png and info were
	// set before the setjmp and are not changed until they are destroyed, so they are still valid
	// to free.
	if (setjmp(png_jmpbuf(png))) {
		png_destroy_write_struct(&png, &info);
		return failed();
	}
	png_set_write_fn(png, &writing, WritePngBytes, FlushPng);
	png_set_IHDR(png, info, uint32(fWidth), uint32(fHeight), 8, PNG_COLOR_TYPE_RGB_ALPHA,
		PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
	png_write_info(png, info);
	for (int32 y = 0; y < fHeight; y++)
		png_write_row(png, const_cast<png_bytep>(Row(y)));
	png_write_end(png, info);
	png_destroy_write_struct(&png, &info);
	// stdio may hold the last bytes back, so a full disk can show only at this flush. out stays
	// open for the caller.
	errno = 0;
	if (fflush(out) == 0 && !ferror(out))
		return true;
	writing.error = errno != 0 ? errno : EIO;
	return failed();
}
