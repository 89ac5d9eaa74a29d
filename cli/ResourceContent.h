// What a resource's bytes hold, told from the bytes alone whatever the
// resource's type: an archived bitmap or picture, a bitmap stream, an image
// file, some other message, or plain data; and, for the images among them,
// their pixels.
#pragma once

#include <support/GraphicsDefs.h>
#include <support/SupportDefs.h>

#include <cstddef>
#include <memory>
#include <string>

class BBitmap;
class BMessage;
class RgbaImage;

class ResourceContent {
public:
	enum content_kind {
		kData,
		kMessage,
		kBitmap,    // an archived bitmap the platform rebuilds
		kPicture,   // an archived picture that draws something
		kStream,    // a bitmap stream ('bits' and its header)
		kImage,     // an image file: PNG, JPEG, GIF, BMP or WebP
	};

	// Reads what the size bytes at data hold. The object refers to them
	// (Decode reads them), so they must outlive it.
	ResourceContent(const void* data, size_t size);
	~ResourceContent();

	content_kind Kind() const { return fKind; }
	// A bitmap, picture, stream or image, with its width and height.
	bool IsImage() const { return fKind >= kBitmap; }
	// The bytes present themselves as an image, sound or not: an archive
	// of a bitmap or picture, or a stream or image file whose header reads.
	// Such a resource is decoded, or refused with the reason, rather than
	// handed out as bytes.
	bool PresentsImage() const { return fPresentsImage; }

	int32 Width() const { return fWidth; }
	int32 Height() const { return fHeight; }
	// Of a bitmap or stream; B_NO_COLOR_SPACE for the others.
	color_space ColorSpace() const { return fColorSpace; }
	// Of an image file: "PNG", "JPEG", "GIF", "BMP" or "WebP"; empty otherwise.
	const std::string& Format() const { return fFormat; }
	// Of a message (an archive too).
	uint32 What() const { return fWhat; }

	// The pixels of an image that presents itself as one; false with the
	// reason, for the user, when there is none or it cannot be shown.
	bool Decode(RgbaImage* image, std::string* reason) const;

	ResourceContent(const ResourceContent&) = delete;
	ResourceContent& operator=(const ResourceContent&) = delete;

private:
	void ReadMessage();
	bool ReadStreamHeader();
	bool ReadImageHeader();
	bool Translate(RgbaImage* image, std::string* reason) const;

	const void* fData;
	size_t fSize;
	content_kind fKind = kData;
	bool fPresentsImage = false;
	int32 fWidth = 0;
	int32 fHeight = 0;
	color_space fColorSpace = B_NO_COLOR_SPACE;
	std::string fFormat;
	uint32 fWhat = 0;
	std::unique_ptr<BMessage> fArchive;
	std::unique_ptr<BBitmap> fBitmap;
};
