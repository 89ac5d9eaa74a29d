// A recorded sequence of drawing operations that can be played back into a
// view. Archived as "class", "_ver", "_endian", "_data"; each operation is an
// int16 code, an int32 size and that many bytes, and a player skips codes it
// does not know.
#pragma once

#include <vector>

#include "../support/Archivable.h"
#include "../support/Rect.h"
#include "../support/SharedPiece.h"

class BBitmap;
class BMessage;
class BView;

class BPicture : public BArchivable {
public:
	BPicture();
	BPicture(const BPicture& other);
	explicit BPicture(const BMessage* archive);   // InitCheck() tells whether it was sound
	~BPicture() override;

	// B_NO_MEMORY after a recorded operation did not fit; such a picture
	// does not archive.
	status_t InitCheck() const { return fStatus; }
	status_t Archive(BMessage* archive, bool deep = true) const override;
	// The operations in one run: a picture that holds bitmaps by reference
	// joins them into a copy on first call (null when that fails).
	const void* Data() const;
	int32 DataSize() const;

	// Recording (used by BView between BeginPicture and EndPicture). A
	// bitmap whose pixels cannot change behind its back is held by
	// reference to them, not copied.
	status_t AppendOp(int16 op, const void* data, size_t size);
	status_t AppendDrawBitmap(const BBitmap* bitmap, BRect src, BRect dst);
	void Clear();
	// Plays the operations into view, offset by where.
	status_t Play(BView* view, BPoint where) const;
	// The area that playing at (0, 0) draws in: the union of the
	// destinations of the drawings Play would draw, an invalid rectangle
	// when there is none. This platform's own addition, so that a reader
	// sizes a picture without reading its operations.
	BRect Bounds() const;

private:
	// Pixels that follow the own bytes up to at, in the operations' order.
	struct Reference {
		size_t at;
		shared_piece piece;
	};

	status_t AppendDrawPixels(const char* header, const char* pixels, size_t size,
		const shared_piece* shared);
	status_t Fail(status_t status);
	// Calls visit(body, pixels, available, shared) for each sound bitmap
	// drawing, in order, until it returns a status other than B_OK; B_BAD_DATA
	// when the operations are not sound.
	template <class Visit>
	status_t ForEachDrawPixels(Visit visit) const;

	mutable std::vector<char> fData;
	mutable std::vector<Reference> fReferences;
	status_t fStatus = B_OK;
};

enum {
	B_PIC_DRAW_PIXELS = 0x0110,
};
