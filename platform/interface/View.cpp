#include "View.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <pango/pangocairo.h>

#include "../app/AppDefs.h"
#include "../app/Message.h"
#include "../display/DisplayServer.h"
#include "Bitmap.h"
#include "BitmapPixels.h"
#include "InterfaceDefs.h"
#include "Picture.h"
#include "ScrollBar.h"
#include "ViewDrawing.h"
#include "ViewPrivate.h"
#include "Window.h"
#include "WindowPrivate.h"

using platform::detail::ViewDrawState;
using platform::detail::WindowPrivate;

namespace {

// One drawing call: the view's context with the state's clip, colour and
// mode applied, restored when the call ends.
class Painter {
public:
	Painter(BView* view, const platform::detail::DrawingState& state, bool useLow = false)
		: fView(view)
	{
		if (ViewDrawState::Of(view).picture != nullptr)
			return;   // recording: what is not recorded is not shown either
		fContext = platform::detail::CairoFor(view);
		if (fContext == nullptr)
			return;
		cairo_save(fContext);
		if (state.clipped) {
			const BRect& c = state.clip;
			cairo_rectangle(fContext, c.left, c.top, c.Width() + 1, c.Height() + 1);
			cairo_clip(fContext);
		}
		rgb_color color = useLow || state.mode == B_OP_ERASE ? state.low : state.high;
		double alpha = state.mode == B_OP_COPY ? 1.0 : color.alpha / 255.0;
		if (state.mode == B_OP_INVERT) {
			cairo_set_operator(fContext, CAIRO_OPERATOR_DIFFERENCE);
			cairo_set_source_rgb(fContext, 1, 1, 1);
		} else {
			cairo_set_source_rgba(fContext, color.red / 255.0, color.green / 255.0,
				color.blue / 255.0, alpha);
		}
		cairo_set_line_width(fContext, std::max(state.penSize, 0.5f));
	}
	~Painter()
	{
		if (fContext == nullptr)
			return;
		cairo_restore(fContext);
		if (ViewDrawState::Of(fView).drawContext == nullptr && fView->Window() != nullptr)
			fView->Window()->Private()->DrewOutsideUpdate();
	}
	Painter(const Painter&) = delete;
	Painter& operator=(const Painter&) = delete;

	cairo_t* Context() const { return fContext; }
	explicit operator bool() const { return fContext != nullptr; }

private:
	BView* fView;
	cairo_t* fContext = nullptr;
};

// The path of a rect, inset for stroking so that a line of pen width p
// covers the rect's outer pixels.
void RectPath(cairo_t* cr, BRect r, double inset)
{
	cairo_rectangle(cr, r.left + inset, r.top + inset, r.Width() + 1 - 2 * inset,
		r.Height() + 1 - 2 * inset);
}

void RoundRectPath(cairo_t* cr, BRect r, double inset, double rx, double ry)
{
	double x = r.left + inset;
	double y = r.top + inset;
	double w = r.Width() + 1 - 2 * inset;
	double h = r.Height() + 1 - 2 * inset;
	rx = std::clamp(rx, 0.0, w / 2);
	ry = std::clamp(ry, 0.0, h / 2);
	if (rx <= 0 || ry <= 0) {
		cairo_rectangle(cr, x, y, w, h);
		return;
	}
	cairo_new_sub_path(cr);
	cairo_save(cr);
	cairo_translate(cr, x + w - rx, y + ry);
	cairo_scale(cr, rx, ry);
	cairo_arc(cr, 0, 0, 1, -M_PI / 2, 0);
	cairo_restore(cr);
	cairo_save(cr);
	cairo_translate(cr, x + w - rx, y + h - ry);
	cairo_scale(cr, rx, ry);
	cairo_arc(cr, 0, 0, 1, 0, M_PI / 2);
	cairo_restore(cr);
	cairo_save(cr);
	cairo_translate(cr, x + rx, y + h - ry);
	cairo_scale(cr, rx, ry);
	cairo_arc(cr, 0, 0, 1, M_PI / 2, M_PI);
	cairo_restore(cr);
	cairo_save(cr);
	cairo_translate(cr, x + rx, y + ry);
	cairo_scale(cr, rx, ry);
	cairo_arc(cr, 0, 0, 1, M_PI, 3 * M_PI / 2);
	cairo_restore(cr);
	cairo_close_path(cr);
}

void EllipsePath(cairo_t* cr, BRect r, double inset)
{
	double w = r.Width() + 1 - 2 * inset;
	double h = r.Height() + 1 - 2 * inset;
	if (w <= 0 || h <= 0)
		return;
	cairo_save(cr);
	cairo_translate(cr, r.left + inset + w / 2, r.top + inset + h / 2);
	cairo_scale(cr, w / 2, h / 2);
	cairo_new_sub_path(cr);
	cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
	cairo_restore(cr);
}

// Offset of a resizing rule's edge when the parent grows by delta.
float RuleDelta(uint32 rule, float delta)
{
	if (rule == _VIEW_RIGHT_ || rule == _VIEW_BOTTOM_)
		return delta;
	if (rule == _VIEW_CENTER_)
		return delta / 2;
	return 0;
}

}  // namespace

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
	if (fWindow != nullptr)
		DetachTree();
	if (fParent != nullptr) {
		auto& siblings = fParent->fChildren;
		siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
		fParent = nullptr;
	}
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
	if (numBytes < 1 || bytes == nullptr || bytes[0] != B_TAB || fWindow == nullptr)
		return;
	uint32 mods = 0;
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
		window->SetFocusField(this);
		if (previous != nullptr)
			previous->MakeFocus(false);
	} else if (window->Focus() == this) {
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
	GetPreferredSize(&width, &height);
	ResizeTo(width, height);
}

void BView::MessageReceived(BMessage* message)
{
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
	if (child == nullptr || child == this || child->fParent != nullptr)
		return;
	auto at = std::find(fChildren.begin(), fChildren.end(), before);
	fChildren.insert(before != nullptr ? at : fChildren.end(), child);
	child->fParent = this;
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
	if (window != nullptr) {
		AttachTree(window);
		AllAttachedTree();
	}
}

void BView::AttachTree(BWindow* window)
{
	fWindow = window;
	window->AddHandler(this);
	SetNextHandler(fParent != nullptr ? static_cast<BHandler*>(fParent) : window);
	window->Private()->ViewAttached(this);
	AttachedToWindow();
	for (size_t i = 0; i < fChildren.size(); i++)
		fChildren[i]->AttachTree(window);
}

void BView::AllAttachedTree()
{
	for (size_t i = 0; i < fChildren.size(); i++)
		fChildren[i]->AllAttachedTree();
	AllAttached();
}

void BView::DetachTree()
{
	for (size_t i = 0; i < fChildren.size(); i++)
		fChildren[i]->DetachTree();
	BWindow* window = fWindow;
	if (window == nullptr)
		return;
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
	for (size_t i = 0; i < fChildren.size(); i++)
		fChildren[i]->ParentResized(dw, dh);
	if (fWindow != nullptr)
		FrameResized(fFrame.Width(), fFrame.Height());
	Invalidate();
}

void BView::ParentResized(float dw, float dh)
{
	uint32 mode = fResizingMode;
	float left = fFrame.left + RuleDelta((mode >> 8) & 0xf, dw);
	float right = fFrame.right + RuleDelta(mode & 0xf, dw);
	float top = fFrame.top + RuleDelta((mode >> 12) & 0xf, dh);
	float bottom = fFrame.bottom + RuleDelta((mode >> 4) & 0xf, dh);
	float growW = (right - left) - fFrame.Width();
	float growH = (bottom - top) - fFrame.Height();
	bool moved = left != fFrame.left || top != fFrame.top;
	fFrame.OffsetTo(left, top);
	if (moved && fWindow != nullptr)
		FrameMoved(fFrame.LeftTop());
	if (growW != 0 || growH != 0) {
		fFrame.right += growW;
		fFrame.bottom += growH;
		ResizeContents(growW, growH);
	} else if (moved) {
		ViewDrawState::ReleaseContexts(this);
	}
}

void BView::ScrollTo(BPoint where)
{
	if (where == fScroll)
		return;
	fScroll = where;
	ViewDrawState::ReleaseContexts(this);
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
	if (window->Private()->IsPopupRoot(root))
		return window->Private()->PopupOrigin(root) - root->Frame().LeftTop();
	return window->Frame().LeftTop();
}

BPoint BView::ConvertToScreen(BPoint point) const
{
	const BView* view = this;
	for (; view->fParent != nullptr; view = view->fParent)
		point = view->ConvertToParent(point);
	point = view->ConvertToParent(point);
	return point + RootScreenOrigin(view);
}

BRect BView::ConvertToScreen(BRect rect) const
{
	return BRect(ConvertToScreen(rect.LeftTop()), ConvertToScreen(rect.RightBottom()));
}

BPoint BView::ConvertFromScreen(BPoint point) const
{
	return point - ConvertToScreen(B_ORIGIN);
}

BRect BView::ConvertFromScreen(BRect rect) const
{
	return BRect(ConvertFromScreen(rect.LeftTop()), ConvertFromScreen(rect.RightBottom()));
}

void BView::GetMouse(BPoint* location, uint32* buttons, bool)
{
	platform::detail::DisplayServer* server = platform::detail::DisplayServer::Current();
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
	fState->saved.push_back(fState->state);
}

void BView::PopState()
{
	if (fState->saved.empty())
		return;
	fState->state = fState->saved.back();
	fState->saved.pop_back();
}

void BView::ClipToRect(BRect rect)
{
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
	fState->state.pen = to;
	Painter painter(this, fState->state);
	if (!painter)
		return;
	cairo_t* cr = painter.Context();
	double offset = std::fmod(fState->state.penSize, 2.0f) == 1.0f ? 0.5 : 0.0;
	if (fState->state.penSize < 1)
		offset = 0.5;
	cairo_set_line_cap(cr, CAIRO_LINE_CAP_SQUARE);
	cairo_move_to(cr, from.x + offset, from.y + offset);
	cairo_line_to(cr, to.x + offset, to.y + offset);
	cairo_stroke(cr);
}

void BView::StrokeRect(BRect rect)
{
	if (!rect.IsValid())
		return;
	Painter painter(this, fState->state);
	if (!painter)
		return;
	RectPath(painter.Context(), rect, std::max(fState->state.penSize, 1.0f) / 2);
	cairo_stroke(painter.Context());
}

void BView::FillRect(BRect rect)
{
	if (!rect.IsValid())
		return;
	Painter painter(this, fState->state);
	if (!painter)
		return;
	RectPath(painter.Context(), rect, 0);
	cairo_fill(painter.Context());
}

void BView::StrokeRoundRect(BRect rect, float xRadius, float yRadius)
{
	if (!rect.IsValid())
		return;
	Painter painter(this, fState->state);
	if (!painter)
		return;
	RoundRectPath(painter.Context(), rect, std::max(fState->state.penSize, 1.0f) / 2, xRadius,
		yRadius);
	cairo_stroke(painter.Context());
}

void BView::FillRoundRect(BRect rect, float xRadius, float yRadius)
{
	if (!rect.IsValid())
		return;
	Painter painter(this, fState->state);
	if (!painter)
		return;
	RoundRectPath(painter.Context(), rect, 0, xRadius, yRadius);
	cairo_fill(painter.Context());
}

void BView::StrokeEllipse(BRect rect)
{
	if (!rect.IsValid())
		return;
	Painter painter(this, fState->state);
	if (!painter)
		return;
	EllipsePath(painter.Context(), rect, std::max(fState->state.penSize, 1.0f) / 2);
	cairo_stroke(painter.Context());
}

void BView::FillEllipse(BRect rect)
{
	if (!rect.IsValid())
		return;
	Painter painter(this, fState->state);
	if (!painter)
		return;
	EllipsePath(painter.Context(), rect, 0);
	cairo_fill(painter.Context());
}

void BView::FillTriangle(BPoint a, BPoint b, BPoint c)
{
	Painter painter(this, fState->state);
	if (!painter)
		return;
	cairo_t* cr = painter.Context();
	cairo_move_to(cr, a.x + 0.5, a.y + 0.5);
	cairo_line_to(cr, b.x + 0.5, b.y + 0.5);
	cairo_line_to(cr, c.x + 0.5, c.y + 0.5);
	cairo_close_path(cr);
	// The edges belong to the triangle, as its corner pixels do.
	cairo_fill_preserve(cr);
	cairo_set_line_width(cr, 1.0);
	cairo_stroke(cr);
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
	if (string == nullptr || length <= 0) {
		fState->state.pen = where;
		return;
	}
	length = static_cast<int32>(strnlen(string, static_cast<size_t>(length)));
	PangoLayout* layout = pango_layout_new(platform::detail::SharedPangoContext());
	pango_layout_set_font_description(layout,
		platform::detail::FontDescriptionFor(fState->state.font));
	pango_layout_set_text(layout, string, length);
	PangoRectangle logical;
	pango_layout_get_extents(layout, nullptr, &logical);
	double baseline = pango_layout_get_baseline(layout) / double(PANGO_SCALE);
	{
		Painter painter(this, fState->state);
		if (painter) {
			cairo_t* cr = painter.Context();
			if (fState->state.mode == B_OP_COPY) {
				rgb_color high = fState->state.high;
				cairo_set_source_rgba(cr, high.red / 255.0, high.green / 255.0, high.blue / 255.0,
					1.0);
			}
			cairo_move_to(cr, where.x, where.y - baseline + 1);
			pango_cairo_show_layout(cr, layout);
		}
	}
	fState->state.pen = BPoint(where.x + logical.width / float(PANGO_SCALE), where.y);
	g_object_unref(layout);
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
	DrawBitmap(bitmap, bounds, bounds.OffsetToCopy(where));
}

void BView::DrawBitmap(const BBitmap* bitmap, BRect srcRect, BRect dstRect)
{
	if (bitmap == nullptr || !bitmap->IsValid())
		return;
	if (fState->picture != nullptr) {
		fState->picture->AppendDrawBitmap(bitmap, srcRect, dstRect);
		return;
	}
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
	fState->picture = picture;
}

BPicture* BView::EndPicture()
{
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
