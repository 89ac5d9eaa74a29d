// A rectangle of pixels in a colour space. Rows are top first; a 32-bit
// bitmap holds blue, green, red, alpha per pixel with no row padding.
// A bitmap made with B_BITMAP_ACCEPTS_VIEWS can hold views and be drawn
// into off screen.
#pragma once

#include <memory>

#include "../support/Archivable.h"
#include "../support/GraphicsDefs.h"
#include "../support/Rect.h"

class BMessage;
class BView;

struct shared_piece;

namespace platform::detail {
class BitmapPixels;
class BitmapViewHost;
}

enum {
	B_BITMAP_CLEAR_TO_WHITE = 0x00000001,
	B_BITMAP_ACCEPTS_VIEWS = 0x00000002,
	B_BITMAP_IS_AREA = 0x00000004,
	B_BITMAP_IS_LOCKED = 0x00000008,
	B_BITMAP_IS_CONTIGUOUS = 0x00000010,
	B_BITMAP_IS_OFFSCREEN = 0x00000020,
	B_BITMAP_NO_SERVER_LINK = 0x00001000,
};

#define B_ANY_BYTES_PER_ROW (-1)

class BBitmap : public BArchivable {
public:
	BBitmap(BRect bounds, uint32 flags, color_space colorSpace,
		int32 bytesPerRow = B_ANY_BYTES_PER_ROW);
	BBitmap(BRect bounds, color_space colorSpace, bool acceptsViews = false,
		bool needsContiguous = false);
	// Rebuilds a bitmap from its archive; IsValid() is false when the archive
	// is not a sound bitmap archive. An archive of the older layout ("class",
	// "_frame", "_cspace", "_data", and "_contiguous", which is ignored) is
	// read with flags 0 and the rows BytesPerRowFor gives; its "_data" must
	// be exactly that many bytes.
	explicit BBitmap(const BMessage* archive);
	~BBitmap() override;

	status_t InitCheck() const { return fStatus; }
	bool IsValid() const { return fStatus == B_OK; }
	BRect Bounds() const { return fBounds; }
	color_space ColorSpace() const { return fColorSpace; }
	int32 BytesPerRow() const { return fBytesPerRow; }
	// Pixels that the bitmap shares (with an archive or a picture) are
	// copied first, so that writing through the pointer changes only this
	// bitmap; null when that copy cannot be made.
	void* Bits() const;
	int32 BitsLength() const { return static_cast<int32>(fBitsLength); }
	size_t BitsSize() const { return fBitsLength; }
	uint32 Flags() const { return fFlags; }

	// Fills from data in colorSpace (only the bitmap's own space is copied as is).
	void SetBits(const void* data, int32 length, int32 offset, color_space colorSpace);

	// Fields "class", "_frame", "_cspace", "_bmflags", "_rowbytes", "_data".
	status_t Archive(BMessage* archive, bool deep = true) const override;
	// The same archive for a bitmap that is archived to be stored and then
	// deleted: "_data" takes the pixel buffer over instead of a copy of it,
	// and the bitmap is left without pixels (InitCheck() B_NO_INIT). Nothing
	// may write through a pointer Bits() gave out before. A bitmap with
	// views keeps its pixels and is archived as Archive() does.
	status_t ArchiveHandingOver(BMessage* archive);

	// Bytes per row of a bitmap of the given width in the given space, or -1.
	static int32 BytesPerRowFor(color_space space, int32 width);

	// Off-screen views (B_BITMAP_ACCEPTS_VIEWS only).
	void AddChild(BView* view);
	bool RemoveChild(BView* view);
	int32 CountChildren() const;
	BView* ChildAt(int32 index) const;
	BView* FindView(const char* name) const;
	bool Lock();
	void Unlock();
	bool IsLocked() const;

	BBitmap(const BBitmap&) = delete;
	BBitmap& operator=(const BBitmap&) = delete;

private:
	friend class platform::detail::BitmapPixels;
	friend class platform::detail::BitmapViewHost;

	status_t Allocate(BRect bounds, color_space space, int32 bytesPerRow);
	status_t Lay(BRect bounds, color_space space, int32 bytesPerRow, size_t* length);
	status_t AddFields(BMessage* archive) const;
	void ReleasePixels();
	status_t Unshare() const;

	BRect fBounds;
	color_space fColorSpace = B_NO_COLOR_SPACE;
	uint32 fFlags = 0;
	int32 fBytesPerRow = 0;
	// fOwner frees the pixels when the last of their holders lets go.
	mutable uint8* fBits = nullptr;
	mutable std::shared_ptr<const char> fOwner;
	size_t fBitsLength = 0;
	// Once a writable pointer has gone out, the pixels are never shared.
	mutable bool fExposed = false;
	status_t fStatus = B_NO_INIT;
	// Set by the interface kit when views are added; released through the
	// deleter so that this class does not depend on the view machinery.
	platform::detail::BitmapViewHost* fViewHost = nullptr;
	void (*fViewHostDeleter)(platform::detail::BitmapViewHost*) = nullptr;
};
