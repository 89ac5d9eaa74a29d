/*
 * Keeps a tree of views in which each view places itself in its parent's coordinates, follows its
 * parent's size, belongs to a window while attached, and draws through short-lived painters.
 * Attaching and detaching walk the whole subtree and run the hooks in a fixed order around the
 * change of window. Geometry changes update the frame or scroll position first, then release
 * drawing contexts, then run hooks and ask the window for a redraw. Colours, pen, font and clip
 * sit in one state object, which the painters reach through the view and which can be pushed and
 * popped. A picture being recorded is held beside that state, so popping does not end a recording.
 */
#include "View.h"

#include <algorithm>
#include <cstring>

#include "../app/AppDefs.h"
#include "../app/Message.h"
#include "../display/DisplayServer.h"
#include "Bitmap.h"
#include "BitmapPixels.h"
#include "InterfaceDefs.h"
#include "Picture.h"
#include "ScrollBar.h"
#include "Window.h"
#include "detail/ViewPainter.h"
#include "detail/ViewPrivate.h"
#include "detail/WindowPrivate.h"

using platform::detail::ViewDrawState;
using platform::detail::ViewPainter;
using platform::detail::WindowPrivate;

namespace {

// Offset of a resizing rule's edge when the parent grows by delta.
float RuleDelta(uint32 rule, float delta)
{
	if (rule == _VIEW_RIGHT_ || rule == _VIEW_BOTTOM_)
		return delta;
	// Half the growth keeps a centred edge at the same distance from the parent's middle: a parent
	// 20 wider moves it by 10.
	if (rule == _VIEW_CENTER_)
		return delta / 2;
	// Left, top and no rule at all leave the edge where it is, since coordinates count from the
	// parent's left and top.
	return 0;
}

}  // namespace

// The drawing state exists from the start, so colours, font and pen can be set before the view has
// a window.
BView::BView(BRect frame, const char* name, uint32 resizingMode, uint32 flags)
	: BHandler(name),
	  fFrame(frame),
	  fResizingMode(resizingMode),
	  fFlags(flags),
	  fState(std::make_unique<ViewDrawState>())
{
}

BView::~BView()
{
	// Detaching comes first, while the subtree is still linked. The derived part of this view is
	// already destroyed here, so its DetachedFromWindow call lands in BView's empty version, while
	// descendants still get their own overrides.
	if (fWindow != nullptr)
		DetachTree();
	// Leaving the parent's list keeps the parent from later deleting this view a second time.
	if (fParent != nullptr) {
		auto& siblings = fParent->fChildren;
		siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
		fParent = nullptr;
	}
	// The children are taken out of the member and cut from their parent before deletion.
	// Otherwise each child's destructor would erase itself from the vector this loop is walking.
	std::vector<BView*> children;
	children.swap(fChildren);
	for (BView* child : children) {
		child->fParent = nullptr;
		delete child;
	}
}

// ---- hooks -------------------------------------------------------------------

void BView::AttachedToWindow() {}
void BView::AllAttached() {}
void BView::DetachedFromWindow() {}
void BView::Draw(BRect) {}
void BView::DrawAfterChildren(BRect) {}
void BView::MouseDown(BPoint) {}
void BView::MouseUp(BPoint) {}
void BView::MouseMoved(BPoint, uint32, const BMessage*) {}
void BView::KeyUp(const char*, int32) {}
void BView::FrameMoved(BPoint) {}
void BView::FrameResized(float, float) {}
void BView::Pulse() {}
void BView::WindowActivated(bool) {}

void BView::KeyDown(const char* bytes, int32 numBytes)
{
	// Only the first byte is looked at, and anything but a tab is dropped. A subclass that
	// overrides this must call it for the keys it does not use, or tab navigation stops at that
	// view.
	if (numBytes < 1 || bytes == nullptr || bytes[0] != B_TAB || fWindow == nullptr)
		return;
	uint32 mods = 0;
	// The modifiers come from the message the window is handling now. Without one they stay 0,
	// which counts as Shift not held and passes true to NavigateFocus.
	if (BMessage* message = fWindow->CurrentMessage())
		mods = static_cast<uint32>(message->FindInt32("modifiers"));
	fWindow->NavigateFocus(!(mods & B_SHIFT_KEY));
}

void BView::MakeFocus(bool focus)
{
	if (fWindow == nullptr)
		return;
	WindowPrivate* window = fWindow->Private();
	if (focus) {
		BView* previous = window->Focus();
		if (previous == this)
			return;
		// The new focus is stored before the old view is told. Its MakeFocus(false) then finds
		// that it no longer holds the focus and only redraws; in the other order it would pass
		// through a moment with no focus at all.
		window->SetFocusField(this);
		if (previous != nullptr)
			previous->MakeFocus(false);
	} else if (window->Focus() == this) {
		// Only the holder may clear the field, so a late MakeFocus(false) from another view cannot
		// take the focus away.
		window->SetFocusField(nullptr);
	}
	Invalidate();
}

void BView::GetPreferredSize(float* width, float* height)
{
	if (width != nullptr)
		*width = fFrame.Width();
	if (height != nullptr)
		*height = fFrame.Height();
}

void BView::ResizeToPreferred()
{
	float width = fFrame.Width();
	float height = fFrame.Height();
	// Both values start at the current size, so an override that fills in only one of them leaves
	// the other dimension unchanged.
	GetPreferredSize(&width, &height);
	ResizeTo(width, height);
}

void BView::MessageReceived(BMessage* message)
{
	// A wheel turn climbs the parents until a view with a vertical scroll bar takes it. With a
	// delta of 1 and a small step of 10 the bar moves by 30. If no view up to the root has a bar,
	// the root hands the message to BHandler.
	if (message->what == B_MOUSE_WHEEL_CHANGED) {
		float delta = 0;
		message->FindFloat("be:wheel_delta_y", &delta);
		if (fVerticalScrollBar != nullptr) {
			float small = 0, large = 0;
			fVerticalScrollBar->GetSteps(&small, &large);
			fVerticalScrollBar->SetValue(fVerticalScrollBar->Value() + delta * small * 3);
			return;
		}
		if (fParent != nullptr) {
			fParent->MessageReceived(message);
			return;
		}
	}
	BHandler::MessageReceived(message);
}

// ---- the tree ----------------------------------------------------------------

void BView::AddChild(BView* child, BView* before)
{
	// A child that still has a parent is ignored, not moved; it must be removed there first. Once
	// added, it is owned and deleted by this view.
	if (child == nullptr || child == this || child->fParent != nullptr)
		return;
	// A null before, or one that is not a child of this view, puts the new child last and so on
	// top.
	auto at = std::find(fChildren.begin(), fChildren.end(), before);
	fChildren.insert(before != nullptr ? at : fChildren.end(), child);
	child->fParent = this;
	// The parent link must be set by now, because attaching uses it to choose the child's next
	// handler.
	if (fWindow != nullptr)
		child->SetWindow(fWindow);
	child->Invalidate();
}

bool BView::RemoveChild(BView* child)
{
	auto it = std::find(fChildren.begin(), fChildren.end(), child);
	if (child == nullptr || it == fChildren.end())
		return false;
	Invalidate();
	fChildren.erase(it);
	// The child is not deleted; ownership goes back to the caller. During its DetachedFromWindow
	// hook Parent() is already null, but Window() still answers.
	child->fParent = nullptr;
	if (child->fWindow != nullptr)
		child->SetWindow(nullptr);
	ViewDrawState::ReleaseContexts(child);
	return true;
}

bool BView::RemoveSelf()
{
	return fParent != nullptr && fParent->RemoveChild(this);
}

int32 BView::CountChildren() const
{
	return static_cast<int32>(fChildren.size());
}

BView* BView::ChildAt(int32 index) const
{
	if (index < 0 || index >= CountChildren())
		return nullptr;
	return fChildren[index];
}

BView* BView::NextSibling() const
{
	// Position is not stored, so each step searches the parent's list. To visit many siblings,
	// ChildAt with a running index is cheaper.
	if (fParent == nullptr)
		return nullptr;
	const auto& siblings = fParent->fChildren;
	auto it = std::find(siblings.begin(), siblings.end(), this);
	if (it == siblings.end() || it + 1 == siblings.end())
		return nullptr;
	return *(it + 1);
}

BView* BView::PreviousSibling() const
{
	if (fParent == nullptr)
		return nullptr;
	const auto& siblings = fParent->fChildren;
	auto it = std::find(siblings.begin(), siblings.end(), this);
	if (it == siblings.end() || it == siblings.begin())
		return nullptr;
	return *(it - 1);
}

BView* BView::FindView(const char* name) const
{
	if (name == nullptr)
		return nullptr;
	// The search goes depth first in child order, with a view tested before its descendants, so
	// the first match in that order wins when names repeat.
	if (strcmp(Name(), name) == 0)
		return const_cast<BView*>(this);
	for (BView* child : fChildren) {
		if (BView* found = child->FindView(name))
			return found;
	}
	return nullptr;
}

void BView::SetWindow(BWindow* window)
{
	if (fWindow == window)
		return;
	if (fWindow != nullptr)
		DetachTree();
	// Two passes: AttachTree gives every view its window, then AllAttachedTree runs, so an
	// AllAttached hook can rely on the whole subtree being attached.
	if (window != nullptr) {
		AttachTree(window);
		AllAttachedTree();
	}
}

void BView::AttachTree(BWindow* window)
{
	// Window, handler registration and next handler are in place before AttachedToWindow runs, so
	// the hook can use them. Parents are attached before their children.
	fWindow = window;
	window->AddHandler(this);
	// Unhandled messages can thus pass from view to parent and from the root to the window.
	SetNextHandler(fParent != nullptr ? static_cast<BHandler*>(fParent) : window);
	window->Private()->ViewAttached(this);
	AttachedToWindow();
	for (size_t i = 0; i < fChildren.size(); i++)
		fChildren[i]->AttachTree(window);
}

void BView::AllAttachedTree()
{
	// Children come before their parent here, the reverse of AttachTree.
	for (size_t i = 0; i < fChildren.size(); i++)
		fChildren[i]->AllAttachedTree();
	AllAttached();
}

void BView::DetachTree()
{
	// Descendants detach first, so their hooks still find their ancestors attached.
	for (size_t i = 0; i < fChildren.size(); i++)
		fChildren[i]->DetachTree();
	BWindow* window = fWindow;
	if (window == nullptr)
		return;
	// The hook runs before the window forgets the view, and fWindow is cleared last, so Window()
	// is still usable inside it.
	DetachedFromWindow();
	window->Private()->ForgetView(this);
	window->RemoveHandler(this);
	fState->ReleaseOwnContext();
	fWindow = nullptr;
}

// ---- geometry ----------------------------------------------------------------

BRect BView::Frame() const
{
	return fFrame;
}

BRect BView::Bounds() const
{
	// Scrolling shifts the bounds and not the frame: a frame from (10, 20) to (110, 70) scrolled
	// to (0, 30) has bounds from (0, 30) to (100, 80).
	return BRect(fScroll.x, fScroll.y, fScroll.x + fFrame.Width(), fScroll.y + fFrame.Height());
}

void BView::MoveTo(BPoint where)
{
	if (where == fFrame.LeftTop())
		return;
	if (fParent != nullptr)
		fParent->Invalidate();
	fFrame.OffsetTo(where);
	ViewDrawState::ReleaseContexts(this);
	if (fWindow != nullptr)
		FrameMoved(where);
	Invalidate();
}

void BView::MoveTo(float x, float y)
{
	MoveTo(BPoint(x, y));
}

void BView::MoveBy(float dx, float dy)
{
	MoveTo(BPoint(fFrame.left + dx, fFrame.top + dy));
}

void BView::ResizeTo(float width, float height)
{
	// Turned into a difference because children follow the change in size, not the size itself.
	ResizeBy(width - fFrame.Width(), height - fFrame.Height());
}

void BView::ResizeBy(float dw, float dh)
{
	if (dw == 0 && dh == 0)
		return;
	Invalidate();
	fFrame.right += dw;
	fFrame.bottom += dh;
	ResizeContents(dw, dh);
}

// After this view's frame grew by (dw, dh): children follow their modes.
void BView::ResizeContents(float dw, float dh)
{
	ViewDrawState::ReleaseContexts(this);
	// Children are laid out before FrameResized, so that hook sees their new frames and may adjust
	// them.
	for (size_t i = 0; i < fChildren.size(); i++)
		fChildren[i]->ParentResized(dw, dh);
	if (fWindow != nullptr)
		FrameResized(fFrame.Width(), fFrame.Height());
	Invalidate();
}

void BView::ParentResized(float dw, float dh)
{
	uint32 mode = fResizingMode;
	// Each edge has its own four bits in the mode: top, left, bottom, right from high to low. For
	// a parent 20 wider, B_FOLLOW_LEFT_RIGHT moves only the right edge and the view grows by 20;
	// B_FOLLOW_RIGHT moves both edges by 20, so the view moves and keeps its width.
	float left = fFrame.left + RuleDelta((mode >> 8) & 0xf, dw);
	float right = fFrame.right + RuleDelta(mode & 0xf, dw);
	float top = fFrame.top + RuleDelta((mode >> 12) & 0xf, dh);
	float bottom = fFrame.bottom + RuleDelta((mode >> 4) & 0xf, dh);
	float growW = (right - left) - fFrame.Width();
	float growH = (bottom - top) - fFrame.Height();
	bool moved = left != fFrame.left || top != fFrame.top;
	// The move is applied before the growth, so FrameMoved sees the new position with the old
	// size.
	fFrame.OffsetTo(left, top);
	if (moved && fWindow != nullptr)
		FrameMoved(fFrame.LeftTop());
	if (growW != 0 || growH != 0) {
		fFrame.right += growW;
		fFrame.bottom += growH;
		ResizeContents(growW, growH);
	} else if (moved) {
		// Growth releases the contexts in ResizeContents, so only a pure move has to do it here.
		// No redraw is requested, since the parent's ResizeContents ends with one.
		ViewDrawState::ReleaseContexts(this);
	}
}

void BView::ScrollTo(BPoint where)
{
	if (where == fScroll)
		return;
	fScroll = where;
	ViewDrawState::ReleaseContexts(this);
	// Setting a bar's value can call back into ScrollTo. The nested call still stores its position
	// but leaves the bars alone, which ends the loop.
	if (!fScrolling) {
		fScrolling = true;
		if (fVerticalScrollBar != nullptr)
			fVerticalScrollBar->SetValue(where.y);
		if (fHorizontalScrollBar != nullptr)
			fHorizontalScrollBar->SetValue(where.x);
		fScrolling = false;
	}
	Invalidate();
}

void BView::ScrollBy(float dx, float dy)
{
	ScrollTo(BPoint(fScroll.x + dx, fScroll.y + dy));
}

BScrollBar* BView::ScrollBar(orientation posture) const
{
	return posture == B_VERTICAL ? fVerticalScrollBar : fHorizontalScrollBar;
}

void BView::SetFlags(uint32 flags)
{
	fFlags = flags;
	if (fWindow != nullptr)
		fWindow->Private()->ViewAttached(this);
}

void BView::Hide()
{
	if (fHidden)
		return;
	Invalidate();
	fHidden = true;
	if (fWindow != nullptr && fWindow->CurrentFocus() == this)
		MakeFocus(false);
}

void BView::Show()
{
	if (!fHidden)
		return;
	fHidden = false;
	Invalidate();
}

bool BView::IsHidden() const
{
	// A view that was never hidden itself still counts as hidden under a hidden ancestor.
	for (const BView* view = this; view != nullptr; view = view->fParent) {
		if (view->fHidden)
			return true;
	}
	return false;
}

bool BView::IsFocus() const
{
	return fWindow != nullptr && fWindow->CurrentFocus() == this;
}

BPoint BView::ConvertToParent(BPoint point) const
{
	// With the scroll at (0, 30) and the frame's left-top at (10, 20), the point (5, 40) becomes
	// (15, 30). ConvertFromParent is the exact inverse and must change along with this.
	return BPoint(point.x - fScroll.x + fFrame.left, point.y - fScroll.y + fFrame.top);
}

BRect BView::ConvertToParent(BRect rect) const
{
	return BRect(ConvertToParent(rect.LeftTop()), ConvertToParent(rect.RightBottom()));
}

BPoint BView::ConvertFromParent(BPoint point) const
{
	return BPoint(point.x - fFrame.left + fScroll.x, point.y - fFrame.top + fScroll.y);
}

BRect BView::ConvertFromParent(BRect rect) const
{
	return BRect(ConvertFromParent(rect.LeftTop()), ConvertFromParent(rect.RightBottom()));
}

// The screen position of the root's parent coordinate origin.
static BPoint RootScreenOrigin(const BView* root)
{
	BWindow* window = root->Window();
	if (window == nullptr)
		return BPoint();
	// ConvertToScreen has already added the root's frame position, so it is subtracted here; the
	// popup's unscrolled left-top then lands on Origin().
	if (window->Private()->Popup().IsRoot(root))
		return window->Private()->Popup().Origin() - root->Frame().LeftTop();
	return window->Frame().LeftTop();
}

BPoint BView::ConvertToScreen(BPoint point) const
{
	const BView* view = this;
	for (; view->fParent != nullptr; view = view->fParent)
		point = view->ConvertToParent(point);
	// The loop stops at the root without converting through it, so the root's own frame and scroll
	// are applied here.
	point = view->ConvertToParent(point);
	return point + RootScreenOrigin(view);
}

BRect BView::ConvertToScreen(BRect rect) const
{
	return BRect(ConvertToScreen(rect.LeftTop()), ConvertToScreen(rect.RightBottom()));
}

BPoint BView::ConvertFromScreen(BPoint point) const
{
	// The conversions only shift, never scale, so one reference point is enough: if the view's (0,
	// 0) is at screen (100, 200), screen (130, 250) is (30, 50).
	return point - ConvertToScreen(B_ORIGIN);
}

BRect BView::ConvertFromScreen(BRect rect) const
{
	return BRect(ConvertFromScreen(rect.LeftTop()), ConvertFromScreen(rect.RightBottom()));
}

void BView::GetMouse(BPoint* location, uint32* buttons, bool)
{
	platform::detail::DisplayServer* server = platform::detail::DisplayServer::Current();
	// Without a display server or window the outputs are still written, so callers never read
	// unset values. Either pointer may be null.
	if (server == nullptr || fWindow == nullptr) {
		if (location != nullptr)
			*location = BPoint();
		if (buttons != nullptr)
			*buttons = 0;
		return;
	}
	if (location != nullptr)
		*location = ConvertFromScreen(server->MousePosition());
	if (buttons != nullptr)
		*buttons = server->MouseButtons();
}

// ---- drawing state -------------------------------------------------------------

void BView::Invalidate()
{
	if (fWindow != nullptr)
		fWindow->Private()->Invalidate();
}

void BView::Invalidate(BRect)
{
	// The rectangle is ignored; the request always covers the window as a whole.
	Invalidate();
}

void BView::SetViewColor(rgb_color color)
{
	if (fViewColor == color)
		return;
	fViewColor = color;
	Invalidate();
}

void BView::SetHighColor(rgb_color color)
{
	// Takes effect for later drawing only and, unlike SetViewColor, asks for no redraw.
	fState->state.high = color;
}

rgb_color BView::HighColor() const
{
	return fState->state.high;
}

void BView::SetLowColor(rgb_color color)
{
	fState->state.low = color;
}

rgb_color BView::LowColor() const
{
	return fState->state.low;
}

void BView::SetDrawingMode(drawing_mode mode)
{
	fState->state.mode = mode;
}

drawing_mode BView::DrawingMode() const
{
	return fState->state.mode;
}

void BView::SetPenSize(float size)
{
	fState->state.penSize = size;
}

float BView::PenSize() const
{
	return fState->state.penSize;
}

void BView::MovePenTo(BPoint where)
{
	fState->state.pen = where;
}

void BView::MovePenBy(float dx, float dy)
{
	fState->state.pen += BPoint(dx, dy);
}

BPoint BView::PenLocation() const
{
	return fState->state.pen;
}

void BView::SetFont(const BFont* font)
{
	if (font == nullptr)
		return;
	fState->state.font = *font;
	Invalidate();
}

void BView::GetFont(BFont* font) const
{
	if (font != nullptr)
		*font = fState->state.font;
}

void BView::SetFontSize(float size)
{
	fState->state.font.SetSize(size);
	Invalidate();
}

float BView::StringWidth(const char* string) const
{
	return fState->state.font.StringWidth(string);
}

float BView::StringWidth(const char* string, int32 length) const
{
	return fState->state.font.StringWidth(string, length);
}

void BView::GetFontHeight(font_height* height) const
{
	fState->state.font.GetHeight(height);
}

void BView::PushState()
{
	// Saves a copy of the whole state, including pen position, font and clip.
	fState->saved.push_back(fState->state);
}

void BView::PopState()
{
	// A pop without a matching push changes nothing.
	if (fState->saved.empty())
		return;
	fState->state = fState->saved.back();
	fState->saved.pop_back();
}

void BView::ClipToRect(BRect rect)
{
	// A second call replaces the rectangle; the two are not intersected. To narrow a clip for a
	// while, push the state first and pop it afterwards.
	fState->state.clip = rect;
	fState->state.clipped = true;
}

// ---- drawing -------------------------------------------------------------------

void BView::StrokeLine(BPoint to)
{
	StrokeLine(fState->state.pen, to);
}

void BView::StrokeLine(BPoint from, BPoint to)
{
	ViewPainter(this).StrokeLine(from, to);
}

void BView::StrokeRect(BRect rect)
{
	ViewPainter(this).StrokeRect(rect);
}

void BView::FillRect(BRect rect)
{
	ViewPainter(this).FillRect(rect);
}

void BView::StrokeRoundRect(BRect rect, float xRadius, float yRadius)
{
	ViewPainter(this).StrokeRoundRect(rect, xRadius, yRadius);
}

void BView::FillRoundRect(BRect rect, float xRadius, float yRadius)
{
	ViewPainter(this).FillRoundRect(rect, xRadius, yRadius);
}

void BView::StrokeEllipse(BRect rect)
{
	ViewPainter(this).StrokeEllipse(rect);
}

void BView::FillEllipse(BRect rect)
{
	ViewPainter(this).FillEllipse(rect);
}

void BView::FillTriangle(BPoint a, BPoint b, BPoint c)
{
	ViewPainter(this).FillTriangle(a, b, c);
}

void BView::DrawString(const char* string)
{
	DrawString(string, string != nullptr ? static_cast<int32>(strlen(string)) : 0,
		fState->state.pen);
}

void BView::DrawString(const char* string, BPoint where)
{
	DrawString(string, string != nullptr ? static_cast<int32>(strlen(string)) : 0, where);
}

void BView::DrawString(const char* string, int32 length, BPoint where)
{
	ViewPainter(this).DrawString(string, length, where);
}

void BView::DrawBitmap(const BBitmap* bitmap)
{
	DrawBitmap(bitmap, fState->state.pen);
}

void BView::DrawBitmap(const BBitmap* bitmap, BPoint where)
{
	if (bitmap == nullptr)
		return;
	BRect bounds = bitmap->Bounds();
	// The target has the size of the source, so this form never scales.
	DrawBitmap(bitmap, bounds, bounds.OffsetToCopy(where));
}

void BView::DrawBitmap(const BBitmap* bitmap, BRect srcRect, BRect dstRect)
{
	if (bitmap == nullptr || !bitmap->IsValid())
		return;
	// While a picture is recorded the bitmap goes into it and nothing is drawn in the view.
	if (fState->picture != nullptr) {
		fState->picture->AppendDrawBitmap(bitmap, srcRect, dstRect);
		return;
	}
	// Rectangles include their last pixel, so bounds from 0 to 15 mean 16 pixels, hence the added
	// 1. The source is shifted to count from the first stored pixel: with bounds starting at (10,
	// 10), a source at (12, 14) becomes (2, 4).
	BRect bounds = bitmap->Bounds();
	platform::detail::DrawPixels(this, platform::detail::BitmapPixels::Read(bitmap),
		bitmap->BytesPerRow(), bitmap->ColorSpace(), bounds.IntegerWidth() + 1,
		bounds.IntegerHeight() + 1,
		srcRect.OffsetByCopy(-bounds.left, -bounds.top), dstRect);
}

void BView::BeginPicture(BPicture* picture)
{
	if (picture != nullptr)
		picture->Clear();
	// The view only borrows the picture, so it must outlive the recording. A second call before
	// EndPicture redirects recording to the new picture, and null turns it off.
	fState->picture = picture;
}

BPicture* BView::EndPicture()
{
	// Gives back the pointer passed to BeginPicture, or null when nothing was being recorded.
	BPicture* picture = fState->picture;
	fState->picture = nullptr;
	return picture;
}

void BView::DrawPicture(const BPicture* picture)
{
	DrawPicture(picture, fState->state.pen);
}

void BView::DrawPicture(const BPicture* picture, BPoint where)
{
	if (picture != nullptr)
		picture->Play(this, where);
}

void BView::Sync() const
{
	// Drawing is done when its call returns; flush what Cairo may hold back.
	if (fState->ownContext != nullptr)
		cairo_surface_flush(cairo_get_target(fState->ownContext));
}
