// From a chosen image file to a resource stored in the open file.
#include "TSWindow.h"

#include <app/Message.h>
#include <import/ImageImport.h>
#include <namedialog/TSEditWindow.h>
#include <storage/Entry.h>
#include <storage/File.h>

namespace {

// Unlocks on every way out of the picture recording.
class WindowLocker {
public:
	explicit WindowLocker(BWindow* window) : fWindow(window), fLocked(window->Lock()) {}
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

void TSWindow::GetBitmap(BMessage* message)
{
	fArchive->MakeEmpty();

	entry_ref ref;
	if (message->FindRef("refs", &ref) != B_OK)
		return;

	BFile file(&ref, B_READ_ONLY);
	if (file.InitCheck() != B_OK) {
		Alert("BmAlert", "Can't Open Bitmap File.");
		return;
	}
	if (TranslateImage(&file, fArchive) != B_OK) {
		fArchive->MakeEmpty();
		Alert("BmAlert", "Can't Translate Bitmap.");
		return;
	}

	// The dialog shows itself and deletes itself when it is done.
	new TSEditWindow(ref.Name(), BRect(0, 0, 0, 0), nullptr, B_MODAL_WINDOW_LOOK,
		B_MODAL_APP_WINDOW_FEEL, B_NOT_RESIZABLE | B_NOT_ZOOMABLE);
}

void TSWindow::AddBitmap(int32 id, const char* name)
{
	// Nothing to write to, or nothing imported to write: the request does
	// not belong to an import that is still waiting.
	if (fResources == nullptr || fArchive->IsEmpty()) {
		fArchive->MakeEmpty();
		return;
	}

	status_t status = fBitmapMode ? B_OK : RecordPictureArchive();
	if (status == B_OK)
		status = StoreArchive(fResources, fArchive, id, name);
	fArchive->MakeEmpty();
	if (status != B_OK) {
		// This runs in the application's thread with the window locked:
		// waiting here would leave the window unable to redraw.
		Alert("BmAlert", "Can't Add Resource.", false);
		return;
	}

	SingleLine(fBitmapMode ? "New BBitmap Added:" : "New BPicture Added:");
	int32 position = fCount;
	fCount++;
	ShowResource(position);
}

status_t TSWindow::RecordPictureArchive()
{
	// The recording view belongs to this window.
	WindowLocker locker(this);
	if (!locker.IsLocked())
		return B_ERROR;
	return RecordPicture(fPictureView, fArchive);
}
