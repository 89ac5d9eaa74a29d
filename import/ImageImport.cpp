/*
 * Carries an image from a source stream to a stored resource, with one BMessage as the state the
 * steps share. TranslateImage puts a bitmap archive into it, RecordPicture can then swap that for
 * a picture archive, and the remaining functions flatten the message and hand the bytes to a
 * BResources or a BResourceBatch. RecordPicture therefore has to run after TranslateImage and
 * before any flattening.
 */
#include "ImageImport.h"

#include <app/Message.h>
#include <interface/Bitmap.h>
#include <interface/Picture.h>
#include <interface/View.h>
#include <storage/ResourceBatch.h>
#include <storage/Resources.h>
#include <support/Errors.h>
#include <support/GatheredData.h>
#include <support/PositionIO.h>
#include <support/TypeConstants.h>
#include <translation/BitmapStream.h>
#include <translation/TranslationDefs.h>
#include <translation/TranslatorRoster.h>

#include <new>

status_t TranslateImage(BPositionIO* source, BMessage* archive)
{
	if (source == nullptr || archive == nullptr)
		return B_BAD_VALUE;
	BBitmapStream stream;
	status_t status = BTranslatorRoster::Default()->Translate(source, nullptr, nullptr, &stream,
		B_TRANSLATOR_BITMAP, 0, nullptr);
	if (status != B_OK)
		return status;

	BBitmap* detached = nullptr;
	status = stream.DetachBitmap(&detached);
	if (status != B_OK)
		return status;
	// DetachBitmap passes ownership to the caller, so the bitmap is deleted here whether or not
	// the archiving succeeds.
	std::unique_ptr<BBitmap> bitmap(detached);
	return bitmap->ArchiveHandingOver(archive);
}

status_t RecordPicture(BView* view, BMessage* archive)
{
	if (view == nullptr || archive == nullptr)
		return B_BAD_VALUE;
	// Declared outside the block because the picture has to outlive the bitmap it draws.
	std::unique_ptr<BPicture> picture;
	{
		// The rebuilt bitmap, the picture and then the picture's archive
		// all hold the pixels the bitmap archive holds, not copies of them.
		BBitmap bitmap(archive);
		// An invalid bitmap whose InitCheck still says B_OK becomes B_BAD_VALUE, so the failure
		// can't reach the caller as success.
		if (!bitmap.IsValid())
			return bitmap.InitCheck() != B_OK ? bitmap.InitCheck() : B_BAD_VALUE;
		picture.reset(new (std::nothrow) BPicture);
		if (picture == nullptr)
			return B_NO_MEMORY;
		view->BeginPicture(picture.get());
		view->DrawBitmap(&bitmap);
		if (view->EndPicture() != picture.get())
			return B_ERROR;
		// A drawing the picture could not hold is not stored half done.
		if (picture->InitCheck() != B_OK)
			return picture->InitCheck();
		if (picture->DataSize() == 0)
			return B_NO_MEMORY;
	}
	// Emptied only once the recording has succeeded: each earlier return leaves the bitmap archive
	// in place. If Archive fails after this, the bitmap archive is already gone.
	archive->MakeEmpty();
	return picture->Archive(archive, true);
}

status_t FlattenArchive(const BMessage* archive, std::unique_ptr<char[]>* data, size_t* size)
{
	if (archive == nullptr || data == nullptr || size == nullptr)
		return B_BAD_VALUE;
	ssize_t flattened = archive->FlattenedSize();
	// Tested while still signed; a negative status cast to size_t would ask for an enormous
	// buffer.
	if (flattened <= 0)
		return B_ERROR;
	std::unique_ptr<char[]> buffer(new (std::nothrow) char[static_cast<size_t>(flattened)]);
	if (buffer == nullptr)
		return B_NO_MEMORY;
	// The outputs are set only after this succeeds, so on failure the caller's data and size keep
	// their old values.
	status_t status = archive->Flatten(buffer.get(), flattened);
	if (status != B_OK)
		return status;
	*data = std::move(buffer);
	*size = static_cast<size_t>(flattened);
	return B_OK;
}

status_t FlattenArchive(const BMessage* archive, BGatheredData* flattened)
{
	if (archive == nullptr || flattened == nullptr)
		return B_BAD_VALUE;
	if (archive->FlattenedSize() <= 0)
		return B_ERROR;
	return archive->Flatten(flattened);
}

status_t StoreArchive(BResources* resources, const BMessage* archive, int32 id, const char* name)
{
	if (resources == nullptr || archive == nullptr)
		return B_BAD_VALUE;
	// Lives until AddResource has returned, as does the archive whose pixels it refers to.
	BGatheredData flattened;
	status_t status = archive->Flatten(&flattened);
	if (status != B_OK)
		return status;
	return resources->AddResource(B_RAW_TYPE, id, &flattened, name);
}

status_t ReplaceWithArchive(BResources* resources, int32 index, const BMessage* archive,
	const char* name)
{
	if (resources == nullptr || archive == nullptr)
		return B_BAD_VALUE;
	BGatheredData flattened;
	status_t status = archive->Flatten(&flattened);
	if (status != B_OK)
		return status;
	// Only data and name are passed on; the index picks the resource, so no type or ID is given.
	return resources->ReplaceResourceAt(index, &flattened, name);
}

status_t StoreArchive(BResourceBatch* batch, const BGatheredData* flattened, int32 id,
	const char* name)
{
	if (batch == nullptr || flattened == nullptr)
		return B_BAD_VALUE;
	return batch->AddResource(B_RAW_TYPE, id, flattened, name);
}

status_t ReplaceWithArchive(BResourceBatch* batch, int32 index, const BGatheredData* flattened,
	const char* name)
{
	if (batch == nullptr || flattened == nullptr)
		return B_BAD_VALUE;
	return batch->ReplaceResourceAt(index, flattened, name);
}
