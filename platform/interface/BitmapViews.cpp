// BBitmap's off-screen views. The rest of BBitmap lives with the pixels.
#include "Bitmap.h"

#include "BitmapViewHostPrivate.h"
#include "View.h"
#include "ViewPrivate.h"

namespace platform::detail {

// The root gets the bitmap's own bounds and no resizing mode, so view coordinates and pixel
// coordinates agree.
BitmapViewHost::BitmapViewHost(BBitmap* bitmap)
	: fBitmap(bitmap),
	  fRoot(std::make_unique<BView>(bitmap->Bounds(), "bitmap_root", B_FOLLOW_NONE, 0))
{
	// The root's draw state keeps this raw pointer, so the host has to stay at one address; that
	// fits with copying being deleted.
	ViewDrawState::Of(fRoot.get()).host = this;
	// The root shows the pixels as they are; only the views' drawing changes them.
	fRoot->SetViewColor(B_TRANSPARENT_COLOR);
}

BitmapViewHost::~BitmapViewHost()
{
	// Members are destroyed only after this body has run, so the views are torn down explicitly
	// here, before the surface they draw on is released.
	fRoot.reset();
	if (fSurface != nullptr)
		cairo_surface_destroy(fSurface);
}

// Makes the host lazily and stores it in the bitmap, so later calls return the same one. The
// deleter is stored beside it as a function pointer, which lets code that knows the host only by
// name free it.
BitmapViewHost* BitmapViewHost::For(BBitmap* bitmap)
{
	if (bitmap == nullptr || !bitmap->IsValid() || !(bitmap->Flags() & B_BITMAP_ACCEPTS_VIEWS))
		return nullptr;
	if (bitmap->fViewHost == nullptr) {
		bitmap->fViewHost = new BitmapViewHost(bitmap);
		bitmap->fViewHostDeleter = &BitmapViewHost::Delete;
	}
	return bitmap->fViewHost;
}

void BitmapViewHost::Delete(BitmapViewHost* host)
{
	delete host;
}

// Returns the cached surface or tries to make one; a failure is not remembered, so the next call
// tries again. Bounds are inclusive: a bitmap of 0 to 99 has an IntegerWidth of 99, is 100 pixels
// wide and needs rows of at least 400 bytes.
cairo_surface_t* BitmapViewHost::Surface()
{
	if (fSurface != nullptr)
		return fSurface;
	color_space space = fBitmap->ColorSpace();
	if (space != B_RGB32 && space != B_RGBA32)
		return nullptr;
	BRect bounds = fBitmap->Bounds();
	int32 width = bounds.IntegerWidth() + 1;
	int32 height = bounds.IntegerHeight() + 1;
	if (fBitmap->BytesPerRow() < cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, width))
		return nullptr;
	// Cairo neither copies nor owns these pixels, so they must stay in place for as long as the
	// surface exists.
	fSurface = cairo_image_surface_create_for_data(static_cast<unsigned char*>(fBitmap->Bits()),
		CAIRO_FORMAT_ARGB32, width, height, fBitmap->BytesPerRow());
	// Cairo reports failure through an error surface rather than a null pointer, hence the status
	// test.
	if (cairo_surface_status(fSurface) != CAIRO_STATUS_SUCCESS) {
		cairo_surface_destroy(fSurface);
		fSurface = nullptr;
	}
	return fSurface;
}

// Contexts are let go first, then the flush completes pending drawing in the pixels. Marking the
// surface dirty makes Cairo reread pixels that other code may change before the next drawing.
void BitmapViewHost::FinishDrawing()
{
	ViewDrawState::ReleaseContexts(fRoot.get());
	if (fSurface != nullptr) {
		cairo_surface_flush(fSurface);
		cairo_surface_mark_dirty(fSurface);
	}
}

}  // namespace platform::detail

using platform::detail::BitmapViewHost;

// Does nothing when the bitmap takes no views; the view then stays unattached.
void BBitmap::AddChild(BView* view)
{
	BitmapViewHost* host = BitmapViewHost::For(this);
	if (host == nullptr || view == nullptr)
		return;
	host->Root()->AddChild(view);
}

bool BBitmap::RemoveChild(BView* view)
{
	return fViewHost != nullptr && fViewHost->Root()->RemoveChild(view);
}

int32 BBitmap::CountChildren() const
{
	return fViewHost != nullptr ? fViewHost->Root()->CountChildren() : 0;
}

BView* BBitmap::ChildAt(int32 index) const
{
	return fViewHost != nullptr ? fViewHost->Root()->ChildAt(index) : nullptr;
}

// The search starts at the root's children, so the internal root is not itself a result.
BView* BBitmap::FindView(const char* name) const
{
	if (fViewHost == nullptr)
		return nullptr;
	for (int32 i = 0; i < fViewHost->Root()->CountChildren(); i++) {
		if (BView* found = fViewHost->Root()->ChildAt(i)->FindView(name))
			return found;
	}
	return nullptr;
}

bool BBitmap::Lock()
{
	BitmapViewHost* host = BitmapViewHost::For(this);
	return host != nullptr && host->Lock().Lock();
}

// The count is read while the lock is still held, and only the outermost unlock finishes the
// drawing. After two Lock calls the first Unlock sees 2 and skips it, the second sees 1.
void BBitmap::Unlock()
{
	if (fViewHost == nullptr || !fViewHost->Lock().IsLocked())
		return;
	if (fViewHost->Lock().CountLocks() == 1)
		fViewHost->FinishDrawing();
	fViewHost->Lock().Unlock();
}

bool BBitmap::IsLocked() const
{
	return fViewHost != nullptr && fViewHost->Lock().IsLocked();
}
