// Where a translator puts the pixels it decodes. It writes the bitmap stream
// header, then hands out row memory: inside the bitmap itself when the
// destination is a BBitmapStream (no second copy of the pixels), otherwise a
// scratch row (or image) that it writes to the destination in order.
#pragma once

#include <memory>

#include "../../support/SupportDefs.h"
#include "../TranslatorFormats.h"

class BPositionIO;

namespace platform::detail {

class BitmapSink {
public:
	explicit BitmapSink(BPositionIO* destination);
	~BitmapSink();

	// Checks the header against the import limit and writes it.
	status_t Begin(const TranslatorBitmap& header);
	status_t Begin(uint32 width, uint32 height, color_space space);

	uint32 Width() const { return fWidth; }
	uint32 Height() const { return fHeight; }
	size_t RowBytes() const { return fRowBytes; }

	// Row-at-a-time decoders: fill Row(y), then CommitRow(y), top row first.
	uint8* Row(uint32 y);
	status_t CommitRow(uint32 y);

	// Decoders that need every row at once (interlaced images): fill Image(),
	// rows RowBytes() apart, then CommitImage(). Null when out of memory.
	uint8* Image();
	status_t CommitImage();

	BitmapSink(const BitmapSink&) = delete;
	BitmapSink& operator=(const BitmapSink&) = delete;

private:
	BPositionIO* fDestination;
	uint8* fDirect = nullptr;   // the bitmap's bits when decoding straight into it
	std::unique_ptr<uint8[]> fScratch;
	size_t fScratchSize = 0;
	uint32 fWidth = 0;
	uint32 fHeight = 0;
	size_t fRowBytes = 0;
	uint32 fRowsCommitted = 0;
};

}  // namespace platform::detail
