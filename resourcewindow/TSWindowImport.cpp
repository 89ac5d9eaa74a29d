// From a chosen image file to a resource stored in the open file.
#include "TSWindow.h"

#include <app/Message.h>
#include <interface/Bitmap.h>
#include <interface/Picture.h>
#include <interface/View.h>
#include <namedialog/TSEditWindow.h>
#include <storage/Entry.h>
#include <storage/File.h>
#include <storage/Resources.h>
#include <support/TypeConstants.h>
#include <translation/BitmapStream.h>
#include <translation/TranslationDefs.h>
#include <translation/TranslatorRoster.h>

#include <memory>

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
	if (TranslateInto(file) != B_OK) {
		fArchive->MakeEmpty();
		Alert("BmAlert", "Can't Translate Bitmap.");
		return;
	}

	// The dialog shows itself and deletes itself when it is done.
	new TSEditWindow(ref.Name(), BRect(0, 0, 0, 0), nullptr, B_MODAL_WINDOW_LOOK,
		B_MODAL_APP_WINDOW_FEEL, B_NOT_RESIZABLE | B_NOT_ZOOMABLE);
}

status_t TSWindow::TranslateInto(BFile& file)
{
	BBitmapStream stream;
	status_t status = BTranslatorRoster::Default()->Translate(&file, nullptr, nullptr, &stream,
		B_TRANSLATOR_BITMAP, 0, nullptr);
	if (status != B_OK)
		return status;

	BBitmap* detached = nullptr;
	status = stream.DetachBitmap(&detached);
	if (status != B_OK)
		return status;
	std::unique_ptr<BBitmap> bitmap(detached);
	return bitmap->Archive(fArchive, true);
}

void TSWindow::AddBitmap(int32 id, const char* name)
{
	// Nothing to write to, or nothing imported to write: the request does
	// not belong to an import that is still waiting.
	if (fResources == nullptr || fArchive->IsEmpty()) {
		fArchive->MakeEmpty();
		return;
	}

	status_t status = fBitmapMode ? B_OK : RecordPicture();
	if (status == B_OK)
		status = StoreArchive(id, name);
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

status_t TSWindow::RecordPicture()
{
	WindowLocker locker(this);
	if (!locker.IsLocked())
		return B_ERROR;

	BBitmap bitmap(fArchive);
	if (!bitmap.IsValid())
		return B_BAD_VALUE;

	auto picture = std::make_unique<BPicture>();
	fPictureView->BeginPicture(picture.get());
	fPictureView->DrawBitmap(&bitmap);
	if (fPictureView->EndPicture() != picture.get())
		return B_ERROR;

	fArchive->MakeEmpty();
	return picture->Archive(fArchive, true);
}

status_t TSWindow::StoreArchive(int32 id, const char* name)
{
	ssize_t size = fArchive->FlattenedSize();
	if (size <= 0)
		return B_ERROR;
	auto buffer = std::make_unique<char[]>(static_cast<size_t>(size));
	status_t status = fArchive->Flatten(buffer.get(), size);
	if (status != B_OK)
		return status;
	return fResources->AddResource(B_RAW_TYPE, id, buffer.get(), static_cast<size_t>(size),
		name);
}
