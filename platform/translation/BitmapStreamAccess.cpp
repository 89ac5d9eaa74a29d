/*
 * Reaches a bitmap stream's private members as its friend. Each call accepts a null stream, so the
 * result of a failed dynamic_cast can be passed in unchecked.
 */
#include "detail/BitmapStreamAccess.h"

#include "../interface/Bitmap.h"
#include "BitmapStream.h"

namespace platform::detail {

BBitmap* BitmapStreamAccess::Bitmap(BBitmapStream* stream)
{
	if (stream == nullptr || stream->fDetached)
		return nullptr;
	return stream->fBitmap.get();
}

void BitmapStreamAccess::Discard(BBitmapStream* stream)
{
	if (stream != nullptr)
		stream->Discard();
}

void BitmapStreamAccess::SetPopulating(BBitmapStream* stream, bool populating)
{
	if (stream != nullptr)
		stream->fPopulating = populating;
}

}  // namespace platform::detail
