// The views of a bitmap made with B_BITMAP_ACCEPTS_VIEWS: a root view the
// size of the bitmap, a lock, and a Cairo surface over the bitmap's pixels so
// that the views draw straight into them.
#pragma once

#include <memory>

#include <cairo.h>

#include "../support/Locker.h"

class BBitmap;
class BView;

namespace platform::detail {

class BitmapViewHost {
public:
	explicit BitmapViewHost(BBitmap* bitmap);
	~BitmapViewHost();
	BitmapViewHost(const BitmapViewHost&) = delete;
	BitmapViewHost& operator=(const BitmapViewHost&) = delete;

	// The host of a bitmap, made on first use; null when it takes no views.
	static BitmapViewHost* For(BBitmap* bitmap);
	static void Delete(BitmapViewHost* host);

	BView* Root() const { return fRoot.get(); }
	BBitmap* Bitmap() const { return fBitmap; }
	cairo_surface_t* Surface();
	BLocker& Lock() { return fLock; }
	void FinishDrawing();

private:
	BBitmap* fBitmap;
	std::unique_ptr<BView> fRoot;
	cairo_surface_t* fSurface = nullptr;
	BLocker fLock;
};

}  // namespace platform::detail
