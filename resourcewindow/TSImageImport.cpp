/*
 * Turns an image file into an archive message, can replace the bitmap in it with a recorded
 * picture, and stores the result among a file's resources. The steps share only the archive their
 * caller passes along, so they run in that order and a failed one ends the import.
 */
#include "TSImageImport.h"

#include <app/Message.h>
#include <import/ImageImport.h>
#include <interface/View.h>
#include <interface/Window.h>
#include <storage/Entry.h>
#include <storage/File.h>

namespace {

// Unlocks on every way out of the picture recording.
class WindowLocker {
public:
	explicit WindowLocker(BWindow* window)
		:
		fWindow(window),
		fLocked(window != nullptr && window->Lock())
	{
	}

	~WindowLocker()
	{
		if (fLocked)
			fWindow->Unlock();
	}

	bool IsLocked() const { return fLocked; }

	WindowLocker(const WindowLocker&) = delete;
	WindowLocker& operator=(const WindowLocker&) = delete;

private:
	BWindow* fWindow;
	bool fLocked;
};

}  // namespace

TSImageImport::Outcome TSImageImport::Translate(const entry_ref& ref, BMessage* archive)
{
	BFile file(&ref, B_READ_ONLY);
	if (file.InitCheck() != B_OK)
		return kCannotOpen;
	if (TranslateImage(&file, archive) != B_OK) {
		// A translation may fail after adding fields; TSWindow::AddBitmap() takes an empty archive
		// to mean nothing is waiting to be stored.
		archive->MakeEmpty();
		return kCannotTranslate;
	}
	return kTranslated;
}

status_t TSImageImport::RecordPicture(BView* view, BMessage* archive)
{
	// The recording draws into a view of a window that other threads draw
	// in too.
	WindowLocker locker(view->Window());
	if (!locker.IsLocked())
		return B_ERROR;
	// The :: is needed: without it the name finds this member, which would call itself.
	return ::RecordPicture(view, archive);
}

status_t TSImageImport::Store(BResources* resources, const BMessage* archive, int32 id,
	const char* name)
{
	return StoreArchive(resources, archive, id, name);
}
