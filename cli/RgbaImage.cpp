#include "RgbaImage.h"

#include <app/Message.h>
#include <interface/Bitmap.h>
#include <interface/Picture.h>

#include <png.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>

namespace {

constexpr int16 kDrawPixelsOp = 0x0110;
constexpr size_t kOpHeaderSize = sizeof(int16) + sizeof(int32);
// src and dst rects, then width, height, bytes per row, colour space, flags.
constexpr size_t kDrawPixelsHeaderSize = 8 * sizeof(float) + 5 * sizeof(int32);

template <class T>
T Get(const uint8* data)
{
	T value;
	memcpy(&value, data, sizeof(T));
	return value;
}

BRect GetRect(const uint8* data)
{
	return BRect(Get<float>(data), Get<float>(data + 4), Get<float>(data + 8),
		Get<float>(data + 12));
}

uint8 Expand5(uint32 v)
{
	return static_cast<uint8>((v << 3) | (v >> 2));
}

uint8 Expand6(uint32 v)
{
	return static_cast<uint8>((v << 2) | (v >> 4));
}

// One recorded bitmap drawing, its pixels still in the picture's data.
struct DrawOp {
	BRect src;
	BRect dst;
	int32 width;
	int32 height;
	int32 bytesPerRow;
	color_space space;
	const uint8* pixels;
};

bool Whole(float v)
{
	return std::isfinite(v) && std::floor(v) == v && std::fabs(v) < 1e7f;
}

// The drawings of a picture archive that draw bitmaps; false when the
// archive is not a sound picture.
bool ReadDrawOps(const BPicture& picture, std::vector<DrawOp>* ops)
{
	const uint8* data = static_cast<const uint8*>(picture.Data());
	size_t size = static_cast<size_t>(picture.DataSize());
	size_t position = 0;
	while (size - position >= kOpHeaderSize) {
		int16 op = Get<int16>(data + position);
		int32 length = Get<int32>(data + position + sizeof(int16));
		if (length < 0 || size_t(length) > size - position - kOpHeaderSize)
			return false;
		const uint8* body = data + position + kOpHeaderSize;
		position += kOpHeaderSize + size_t(length);
		if (op != kDrawPixelsOp || size_t(length) < kDrawPixelsHeaderSize)
			continue;
		DrawOp draw;
		draw.src = GetRect(body);
		draw.dst = GetRect(body + 16);
		draw.width = Get<int32>(body + 32);
		draw.height = Get<int32>(body + 36);
		draw.bytesPerRow = Get<int32>(body + 40);
		draw.space = static_cast<color_space>(Get<int32>(body + 44));
		draw.pixels = body + kDrawPixelsHeaderSize;
		if (draw.width <= 0 || draw.height <= 0 || draw.bytesPerRow <= 0
			|| size_t(draw.height) * size_t(draw.bytesPerRow)
				> size_t(length) - kDrawPixelsHeaderSize)
			continue;
		if (!Whole(draw.dst.left) || !Whole(draw.dst.top) || !Whole(draw.dst.right)
			|| !Whole(draw.dst.bottom) || !draw.dst.IsValid())
			continue;
		ops->push_back(draw);
	}
	return position == size;
}

bool DrawnArea(const std::vector<DrawOp>& ops, BRect* area)
{
	if (ops.empty())
		return false;
	BRect united = ops[0].dst;
	for (const DrawOp& op : ops)
		united = united | op.dst;
	if (united.Width() + 1 > 65535 || united.Height() + 1 > 65535)
		return false;
	*area = united;
	return true;
}

}  // namespace

RgbaImage::RgbaImage(int32 width, int32 height)
	: fWidth(width), fHeight(height), fPixels(size_t(width) * size_t(height) * 4, 0)
{
}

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
	*image = RgbaImage(width, height);
	const uint8* base = static_cast<const uint8*>(bits);
	for (int32 y = 0; y < height; y++) {
		const uint8* in = base + size_t(y) * size_t(bytesPerRow);
		uint8* out = image->Row(y);
		for (int32 x = 0; x < width; x++, out += 4) {
			switch (space) {
				case B_RGB32:
				case B_RGBA32: {
					const uint8* p = in + size_t(x) * 4;
					out[0] = p[2];
					out[1] = p[1];
					out[2] = p[0];
					out[3] = space == B_RGBA32 ? p[3] : 255;
					break;
				}
				case B_RGB24: {
					const uint8* p = in + size_t(x) * 3;
					out[0] = p[2];
					out[1] = p[1];
					out[2] = p[0];
					out[3] = 255;
					break;
				}
				case B_RGB16: {
					uint32 v = in[x * 2] | (uint32(in[x * 2 + 1]) << 8);
					out[0] = Expand5((v >> 11) & 31);
					out[1] = Expand6((v >> 5) & 63);
					out[2] = Expand5(v & 31);
					out[3] = 255;
					break;
				}
				case B_RGB15:
				case B_RGBA15: {
					uint32 v = in[x * 2] | (uint32(in[x * 2 + 1]) << 8);
					out[0] = Expand5((v >> 10) & 31);
					out[1] = Expand5((v >> 5) & 31);
					out[2] = Expand5(v & 31);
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
					break;
			}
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

bool PictureArchiveSize(const BMessage& archive, int32* width, int32* height)
{
	BPicture picture(&archive);
	std::vector<DrawOp> ops;
	BRect area;
	if (picture.InitCheck() != B_OK || !ReadDrawOps(picture, &ops) || !DrawnArea(ops, &area))
		return false;
	*width = area.IntegerWidth() + 1;
	*height = area.IntegerHeight() + 1;
	return true;
}

bool RgbaImage::FromPictureArchive(const BMessage& archive, RgbaImage* image,
	std::string* reason)
{
	BPicture picture(&archive);
	std::vector<DrawOp> ops;
	BRect area;
	if (picture.InitCheck() != B_OK || !ReadDrawOps(picture, &ops)) {
		*reason = "a picture that cannot be read";
		return false;
	}
	if (!DrawnArea(ops, &area)) {
		*reason = "a picture that draws no bitmap";
		return false;
	}
	*image = RgbaImage(area.IntegerWidth() + 1, area.IntegerHeight() + 1);
	for (const DrawOp& op : ops) {
		RgbaImage source;
		if (!FromBits(op.pixels, op.bytesPerRow, op.space, op.width, op.height, &source, reason))
			return false;
		image->Draw(source, op.src, op.dst.OffsetByCopy(-area.left, -area.top));
	}
	return true;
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

void RgbaImage::Draw(const RgbaImage& source, BRect src, BRect dst)
{
	int32 dstWidth = dst.IntegerWidth() + 1;
	int32 dstHeight = dst.IntegerHeight() + 1;
	double srcWidth = src.Width() + 1;
	double srcHeight = src.Height() + 1;
	if (srcWidth <= 0 || srcHeight <= 0)
		return;
	for (int32 y = 0; y < dstHeight; y++) {
		int32 ty = int32(dst.top) + y;
		int32 sy = int32(std::floor(src.top + (y + 0.5) * srcHeight / dstHeight));
		if (ty < 0 || ty >= fHeight || sy < 0 || sy >= source.Height())
			continue;
		for (int32 x = 0; x < dstWidth; x++) {
			int32 tx = int32(dst.left) + x;
			int32 sx = int32(std::floor(src.left + (x + 0.5) * srcWidth / dstWidth));
			if (tx < 0 || tx >= fWidth || sx < 0 || sx >= source.Width())
				continue;
			const uint8* s = source.Row(sy) + size_t(sx) * 4;
			uint8* d = Row(ty) + size_t(tx) * 4;
			// On an empty ground a drawing is its own pixels, colour of the
			// transparent ones included.
			if (d[3] == 0 || s[3] == 255) {
				memcpy(d, s, 4);
				continue;
			}
			double sa = s[3] / 255.0;
			double da = d[3] / 255.0;
			double oa = sa + da * (1 - sa);
			for (int c = 0; c < 3; c++)
				d[c] = uint8(std::lround((s[c] * sa + d[c] * da * (1 - sa)) / oa));
			d[3] = uint8(std::lround(oa * 255));
		}
	}
}

RgbaImage RgbaImage::ScaledToFit(int32 size) const
{
	if (size <= 0 || (fWidth <= size && fHeight <= size))
		return *this;
	double scale = std::min(double(size) / fWidth, double(size) / fHeight);
	int32 width = std::max<int32>(1, int32(std::lround(fWidth * scale)));
	int32 height = std::max<int32>(1, int32(std::lround(fHeight * scale)));
	RgbaImage scaled(width, height);
	// Each target pixel averages the source pixels it covers, weighted by
	// alpha so that transparent pixels lend no colour.
	for (int32 y = 0; y < height; y++) {
		int32 y0 = int32(int64(y) * fHeight / height);
		int32 y1 = std::max(y0 + 1, int32(int64(y + 1) * fHeight / height));
		for (int32 x = 0; x < width; x++) {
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
	errno = 0;
	if (fflush(out) == 0 && !ferror(out))
		return true;
	writing.error = errno != 0 ? errno : EIO;
	return failed();
}
