#include "BitsTranslator.h"

#include "../../support/PositionIO.h"
#include "../detail/BitmapSink.h"
#include "../detail/BitsHeader.h"

namespace platform::detail {

bool BitsTranslator::Identify(const uint8* header, size_t length, translator_info* info) const
{
	if (length < BitsHeader::kSize)
		return false;
	TranslatorBitmap bits = BitsHeader::Read(header);
	if (bits.magic != B_TRANSLATOR_BITMAP)
		return false;
	// A header that is wrong in itself is not claimed, but one over the import
	// limit is: it is this format, only too large to take.
	status_t status = BitsHeader::Check(bits);
	if (status != B_OK && status != B_NO_MEMORY)
		return false;
	Describe(info, B_TRANSLATOR_BITMAP, 0.6f, 0.8f, "Bitmap stream image",
		"image/x-be-bitmap");
	return true;
}

status_t BitsTranslator::Translate(BPositionIO* source, BPositionIO* destination) const
{
	uint8 bytes[BitsHeader::kSize];
	if (source->ReadExactly(bytes, sizeof(bytes)) != B_OK)
		return B_ILLEGAL_DATA;
	TranslatorBitmap header = BitsHeader::Read(bytes);

	BitmapSink sink(destination);
	status_t status = sink.Begin(header);
	if (status != B_OK)
		return status;
	for (uint32 y = 0; y < sink.Height(); y++) {
		uint8* row = sink.Row(y);
		if (row == nullptr)
			return B_NO_MEMORY;
		if (source->ReadExactly(row, sink.RowBytes()) != B_OK)
			return B_ILLEGAL_DATA;
		status = sink.CommitRow(y);
		if (status != B_OK)
			return status;
	}
	return B_OK;
}

}  // namespace platform::detail
