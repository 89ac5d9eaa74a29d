/*
 * Classifies a block of bytes by trying to read it as a bitmap stream, then as an image file, then
 * as a flattened message; what none of them accepts stays plain data. The constructor does this
 * once and records kind, size and colour space, and for archives keeps the rebuilt objects. Decode
 * later picks its route to pixels from that state: the bitmap already rebuilt, the archive, or the
 * translators reading the original bytes again.
 */
#include "ResourceContent.h"

#include "ImageHeader.h"
#include "ResourceTool.h"
#include "RgbaImage.h"

#include <app/Message.h>
#include <interface/Bitmap.h>
#include <support/ByteOrder.h>
#include <support/MemoryIO.h>
#include <translation/BitmapStream.h>
#include <translation/TranslationDefs.h>
#include <translation/TranslatorRoster.h>

#include <cmath>
#include <cstring>

namespace {

using platform::ReadBE32;

// A bitmap stream's header: 'bits', the bounds, bytes per row, colour space
// and the size of the pixels, every field big-endian.
constexpr size_t kStreamHeaderSize = 32;

// The bits are copied rather than cast, which keeps clear of aliasing and alignment rules.
float BigFloat(const uint8* p)
{
	uint32 bits = ReadBE32(p);
	float value;
	memcpy(&value, &bits, sizeof(value));
	return value;
}

// The pixels between two bounds, when the bounds are whole numbers that
// enclose at least one.
bool Span(float low, float high, int32* pixels)
{
	// Bounds include both ends, so 0 to 31 is 32 pixels and equal ends are one. The last test
	// keeps the difference below 2^31, so that neither the conversion nor the added one overflows.
	if (!std::isfinite(low) || !std::isfinite(high) || low != std::floor(low)
		|| high != std::floor(high) || high < low || high - low >= float(INT32_MAX))
		return false;
	*pixels = int32(high - low) + 1;
	return true;
}

}  // namespace

ResourceContent::ResourceContent(const void* data, size_t size)
	:
	fData(data),
	fSize(data != nullptr ? size : 0)
{
	if (fSize == 0)
		return;
	// The first reader to accept wins. A reader that refuses has set no field, so the next one
	// starts clean.
	if (ReadStreamHeader() || ReadImageHeader())
		return;
	ReadMessage();
}

ResourceContent::~ResourceContent() = default;

void ResourceContent::ReadMessage()
{
	auto message = std::make_unique<BMessage>();
	if (message->Unflatten(static_cast<const char*>(fData), fSize) != B_OK)
		return;
	// Any message is at least kMessage; the kind is raised below only if the archive yields a
	// usable image.
	fKind = kMessage;
	fWhat = message->what;
	const char* className = message->FindString("class");
	if (className == nullptr)
		return;
	if (strcmp(className, "BBitmap") == 0) {
		// Set before the bitmap is checked: a broken archive stays kMessage yet presents an image,
		// so Decode still tries it and gives a reason.
		fPresentsImage = true;
		auto bitmap = std::make_unique<BBitmap>(message.get());
		if (bitmap->IsValid()) {
			fKind = kBitmap;
			fWidth = bitmap->Bounds().IntegerWidth() + 1;
			fHeight = bitmap->Bounds().IntegerHeight() + 1;
			fColorSpace = bitmap->ColorSpace();
			fBitmap = std::move(bitmap);
		}
	} else if (strcmp(className, "BPicture") == 0) {
		fPresentsImage = true;
		if (PictureArchiveSize(*message, &fWidth, &fHeight))
			fKind = kPicture;
	}
	fArchive = std::move(message);
}

bool ResourceContent::ReadStreamHeader()
{
	const uint8* bytes = static_cast<const uint8*>(fData);
	if (fSize < kStreamHeaderSize || memcmp(bytes, "bits", 4) != 0)
		return false;
	int32 width;
	int32 height;
	// The bounds lie in the order left, top, right, bottom, so width takes the floats at 4 and 12,
	// height those at 8 and 16.
	if (!Span(BigFloat(bytes + 4), BigFloat(bytes + 12), &width)
		|| !Span(BigFloat(bytes + 8), BigFloat(bytes + 16), &height))
		return false;
	uint32 rowBytes = ReadBE32(bytes + 20);
	color_space space = static_cast<color_space>(ReadBE32(bytes + 24));
	uint32 dataSize = ReadBE32(bytes + 28);
	// Rows may be padded but not short, and the sizes must agree. At 32 by 32 with 128 bytes a
	// row, the data size must be 4096 and at least 4128 bytes must be there; extra bytes at the
	// end are allowed. The 64-bit sums cannot wrap.
	int32 minimum = BBitmap::BytesPerRowFor(space, width);
	if (minimum <= 0 || rowBytes < uint32(minimum)
		|| uint64(rowBytes) * uint64(height) != dataSize
		|| kStreamHeaderSize + uint64(dataSize) > fSize)
		return false;
	fKind = kStream;
	fPresentsImage = true;
	fWidth = width;
	fHeight = height;
	fColorSpace = space;
	return true;
}

bool ResourceContent::ReadImageHeader()
{
	BMemoryIO source(fData, fSize);
	ImageHeader header;
	// The leading colons reach the free function; without them the name would mean this method.
	// Sizes past int32 are refused before the casts below.
	if (!::ReadImageHeader(&source, &header) || header.width > uint64(INT32_MAX)
		|| header.height > uint64(INT32_MAX))
		return false;
	fKind = kImage;
	fPresentsImage = true;
	fFormat = header.format;
	fWidth = int32(header.width);
	fHeight = int32(header.height);
	return true;
}

bool ResourceContent::Decode(RgbaImage* image, std::string* reason) const
{
	if (fBitmap != nullptr)
		return RgbaImage::FromBitmap(*fBitmap, image, reason);
	// Reached by pictures, and by bitmap archives that did not rebuild into a valid bitmap.
	if (fArchive != nullptr && fPresentsImage)
		return RgbaImage::FromArchive(*fArchive, image, reason);
	if (fKind == kStream || fKind == kImage)
		return Translate(image, reason);
	*reason = "not an image";
	return false;
}

// Streams and image files take the road an image file takes into the
// window program: the translators make a bitmap of them.
bool ResourceContent::Translate(RgbaImage* image, std::string* reason) const
{
	BMemoryIO source(fData, fSize);
	BBitmapStream stream;
	status_t status = BTranslatorRoster::Default()->Translate(&source, nullptr, nullptr,
		&stream, B_TRANSLATOR_BITMAP);
	BBitmap* bitmap = nullptr;
	if (status == B_OK)
		status = stream.DetachBitmap(&bitmap);
	if (status != B_OK) {
		*reason = ImageReasonFor(status);
		return false;
	}
	// Once detached, the bitmap belongs to the caller and no longer to the stream.
	std::unique_ptr<BBitmap> owned(bitmap);
	return RgbaImage::FromBitmap(*owned, image, reason);
}
