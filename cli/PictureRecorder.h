// A view to record pictures in, on a bitmap rather than in a window: no
// display is needed. Its pen stays at the origin, as the window's does, so
// that a picture recorded here is the one the window records. One recorder
// serves one thread at a time.
#pragma once

#include <import/ImageImport.h>
#include <interface/Bitmap.h>
#include <interface/View.h>

class PictureRecorder {
public:
	PictureRecorder() : fCanvas(BRect(0, 0, 0, 0), B_RGBA32, true)
	{
		fView = new BView(fCanvas.Bounds(), "picture", B_FOLLOW_NONE, 0);
		fCanvas.AddChild(fView);
	}

	status_t Record(BMessage* archive)
	{
		if (!fCanvas.Lock())
			return B_ERROR;
		status_t status = RecordPicture(fView, archive);
		fCanvas.Unlock();
		return status;
	}

	PictureRecorder(const PictureRecorder&) = delete;
	PictureRecorder& operator=(const PictureRecorder&) = delete;

private:
	BBitmap fCanvas;
	BView* fView;   // belongs to the canvas
};
