// A recorded sequence of drawing operations that can be played back into a
// view. Archived as "class", "_ver", "_endian", "_data"; each operation is an
// int16 code, an int32 size and that many bytes, and a player skips codes it
// does not know.
#pragma once

#include <vector>

#include "../support/Archivable.h"
#include "../support/Rect.h"

class BBitmap;
class BMessage;
class BView;

class BPicture : public BArchivable {
public:
	BPicture();
	BPicture(const BPicture& other);
	explicit BPicture(const BMessage* archive);   // InitCheck() tells whether it was sound
	~BPicture() override;

	status_t InitCheck() const { return fStatus; }
	status_t Archive(BMessage* archive, bool deep = true) const override;
	const void* Data() const { return fData.data(); }
	int32 DataSize() const { return static_cast<int32>(fData.size()); }

	// Recording (used by BView between BeginPicture and EndPicture).
	void AppendOp(int16 op, const void* data, size_t size);
	void AppendDrawBitmap(const BBitmap* bitmap, BRect src, BRect dst);
	void Clear() { fData.clear(); }
	// Plays the operations into view, offset by where.
	status_t Play(BView* view, BPoint where) const;

private:
	std::vector<char> fData;
	status_t fStatus = B_OK;
};

enum {
	B_PIC_DRAW_PIXELS = 0x0110,
};
