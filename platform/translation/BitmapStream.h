// A stream in the bitmap stream form ('bits': a 32-byte header, then the
// pixels) that holds a BBitmap. Writing a header builds the bitmap, and the
// pixel bytes that follow go straight into it; reading gives the header and
// the pixels of the bitmap held.
#pragma once

#include <memory>

#include "../support/PositionIO.h"
#include "TranslatorFormats.h"

class BBitmap;

namespace platform::detail {
class BitmapStreamAccess;
class PagePopulator;
}

class BBitmapStream : public BPositionIO {
public:
	// The stream takes the bitmap, if any: it deletes it unless it is detached.
	explicit BBitmapStream(BBitmap* bitmap = nullptr);
	~BBitmapStream() override;

	ssize_t ReadAt(off_t position, void* buffer, size_t size) override;
	ssize_t WriteAt(off_t position, const void* buffer, size_t size) override;
	off_t Seek(off_t position, uint32 seekMode) override;
	off_t Position() const override;
	// The size follows from the header; only the current size is accepted.
	status_t SetSize(off_t size) override;
	status_t GetSize(off_t* size) const override;

	// Hands the bitmap to the caller, who then owns it. B_BAD_VALUE for a null
	// argument, B_ERROR when the stream holds no bitmap or it was taken already.
	status_t DetachBitmap(BBitmap** outBitmap);

	BBitmapStream(const BBitmapStream&) = delete;
	BBitmapStream& operator=(const BBitmapStream&) = delete;

private:
	friend class platform::detail::BitmapStreamAccess;

	static constexpr size_t kHeaderSize = 32;

	status_t WriteHeaderBytes(off_t position, const uint8* bytes, size_t size);
	status_t BuildBitmap();
	void StopPopulating();
	void TakeHeaderFrom(const BBitmap& bitmap);
	void Discard();
	off_t StreamSize() const;

	std::unique_ptr<BBitmap> fBitmap;
	// Faults in the pages of a bitmap built here while the translator fills
	// it; declared after the bitmap, so it stops before the bitmap goes.
	std::unique_ptr<platform::detail::PagePopulator> fPopulator;
	uint8 fHeader[kHeaderSize] = {};
	uint32 fHeaderBytesSeen = 0;   // one bit per header byte received
	bool fDetached = false;
	bool fPopulating = true;
	off_t fPosition = 0;
};
