// A rectangle of a window that draws itself and takes input. Views form a
// tree; a view's frame is in its parent's coordinates and its bounds in its
// own. A parent owns its children; a later child is drawn over an earlier one.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "../app/Handler.h"
#include "../support/GraphicsDefs.h"
#include "../support/Rect.h"
#include "Font.h"
#include "InterfaceDefs.h"

class BBitmap;
class BMessage;
class BPicture;
class BScrollBar;
class BWindow;

namespace platform::detail {
struct ViewDrawState;
class PictureRecorder;
}

// Resizing modes: how a view follows its parent's size.
#define _VIEW_TOP_ 1UL
#define _VIEW_LEFT_ 2UL
#define _VIEW_BOTTOM_ 3UL
#define _VIEW_RIGHT_ 4UL
#define _VIEW_CENTER_ 5UL
#define _rule_(t, l, b, r) (((t) << 12) | ((l) << 8) | ((b) << 4) | (r))

enum : uint32 {
	B_FOLLOW_NONE = 0,
	B_FOLLOW_ALL_SIDES = _rule_(_VIEW_TOP_, _VIEW_LEFT_, _VIEW_BOTTOM_, _VIEW_RIGHT_),
	B_FOLLOW_ALL = B_FOLLOW_ALL_SIDES,
	B_FOLLOW_LEFT = _rule_(0, _VIEW_LEFT_, 0, _VIEW_LEFT_),
	B_FOLLOW_RIGHT = _rule_(0, _VIEW_RIGHT_, 0, _VIEW_RIGHT_),
	B_FOLLOW_LEFT_RIGHT = _rule_(0, _VIEW_LEFT_, 0, _VIEW_RIGHT_),
	B_FOLLOW_H_CENTER = _rule_(0, _VIEW_CENTER_, 0, _VIEW_CENTER_),
	B_FOLLOW_TOP = _rule_(_VIEW_TOP_, 0, _VIEW_TOP_, 0),
	B_FOLLOW_BOTTOM = _rule_(_VIEW_BOTTOM_, 0, _VIEW_BOTTOM_, 0),
	B_FOLLOW_TOP_BOTTOM = _rule_(_VIEW_TOP_, 0, _VIEW_BOTTOM_, 0),
	B_FOLLOW_V_CENTER = _rule_(_VIEW_CENTER_, 0, _VIEW_CENTER_, 0),
};

// View flags.
enum : uint32 {
	B_FULL_UPDATE_ON_RESIZE = 0x80000000UL,
	B_WILL_DRAW = 0x20000000UL,
	B_PULSE_NEEDED = 0x10000000UL,
	B_NAVIGABLE_JUMP = 0x08000000UL,
	B_FRAME_EVENTS = 0x04000000UL,
	B_NAVIGABLE = 0x02000000UL,
	B_SUBPIXEL_PRECISE = 0x01000000UL,
	B_DRAW_ON_CHILDREN = 0x00800000UL,
};

// Transit values of MouseMoved.
enum { B_ENTERED_VIEW = 0, B_INSIDE_VIEW, B_EXITED_VIEW, B_OUTSIDE_VIEW };

enum drawing_mode { B_OP_COPY, B_OP_OVER, B_OP_ERASE, B_OP_INVERT, B_OP_ADD, B_OP_SUBTRACT,
	B_OP_BLEND, B_OP_MIN, B_OP_MAX, B_OP_SELECT, B_OP_ALPHA };

class BView : public BHandler {
public:
	BView(BRect frame, const char* name, uint32 resizingMode, uint32 flags);
	~BView() override;   // deletes the children

	// Hooks, called in the window's thread with the window locked.
	virtual void AttachedToWindow();
	virtual void AllAttached();
	virtual void DetachedFromWindow();
	virtual void Draw(BRect updateRect);
	virtual void DrawAfterChildren(BRect updateRect);
	virtual void MouseDown(BPoint where);           // where: in this view's coordinates
	virtual void MouseUp(BPoint where);
	virtual void MouseMoved(BPoint where, uint32 transit, const BMessage* dragMessage);
	virtual void KeyDown(const char* bytes, int32 numBytes);   // default: keyboard navigation
	virtual void KeyUp(const char* bytes, int32 numBytes);
	virtual void MakeFocus(bool focus = true);
	virtual void FrameMoved(BPoint newPosition);
	virtual void FrameResized(float newWidth, float newHeight);
	virtual void Pulse();
	virtual void WindowActivated(bool active);
	virtual void ScrollTo(BPoint where);
	virtual void GetPreferredSize(float* width, float* height);   // default: the frame's size
	virtual void ResizeToPreferred();
	void MessageReceived(BMessage* message) override;

	// The tree
	void AddChild(BView* child, BView* before = nullptr);
	bool RemoveChild(BView* child);
	bool RemoveSelf();
	int32 CountChildren() const;
	BView* ChildAt(int32 index) const;
	BView* NextSibling() const;
	BView* PreviousSibling() const;
	BView* Parent() const { return fParent; }
	BView* FindView(const char* name) const;   // this view or a descendant
	BWindow* Window() const { return fWindow; }

	// Geometry
	BRect Frame() const;
	BRect Bounds() const;   // left-top is the scroll position
	void MoveTo(BPoint where);
	void MoveTo(float x, float y);
	void MoveBy(float dx, float dy);
	void ResizeTo(float width, float height);
	void ResizeBy(float dw, float dh);
	void ScrollTo(float x, float y) { ScrollTo(BPoint(x, y)); }
	void ScrollBy(float dx, float dy);
	BScrollBar* ScrollBar(orientation posture) const;
	uint32 ResizingMode() const { return fResizingMode; }
	void SetResizingMode(uint32 mode) { fResizingMode = mode; }
	uint32 Flags() const { return fFlags; }
	void SetFlags(uint32 flags);
	void Hide();
	void Show();
	bool IsHidden() const;
	bool IsFocus() const;

	BPoint ConvertToScreen(BPoint point) const;
	BRect ConvertToScreen(BRect rect) const;
	BPoint ConvertFromScreen(BPoint point) const;
	BRect ConvertFromScreen(BRect rect) const;
	BPoint ConvertToParent(BPoint point) const;
	BRect ConvertToParent(BRect rect) const;
	BPoint ConvertFromParent(BPoint point) const;
	BRect ConvertFromParent(BRect rect) const;

	// The mouse position in this view's coordinates and the buttons held.
	void GetMouse(BPoint* location, uint32* buttons, bool checkMessageQueue = true);

	// Drawing. Valid inside Draw, or with the window locked (then the next
	// frame shows the result). Invalidate asks for a redraw; redraws are
	// coalesced to one per display frame.
	void Invalidate();
	void Invalidate(BRect rect);
	void SetViewColor(rgb_color color);
	void SetViewColor(uint8 r, uint8 g, uint8 b, uint8 a = 255) { SetViewColor(make_color(r, g, b, a)); }
	rgb_color ViewColor() const { return fViewColor; }
	void SetHighColor(rgb_color color);
	void SetHighColor(uint8 r, uint8 g, uint8 b, uint8 a = 255) { SetHighColor(make_color(r, g, b, a)); }
	rgb_color HighColor() const;
	void SetLowColor(rgb_color color);
	void SetLowColor(uint8 r, uint8 g, uint8 b, uint8 a = 255) { SetLowColor(make_color(r, g, b, a)); }
	rgb_color LowColor() const;
	void SetDrawingMode(drawing_mode mode);
	drawing_mode DrawingMode() const;
	void SetPenSize(float size);
	float PenSize() const;
	void MovePenTo(BPoint where);
	void MovePenTo(float x, float y) { MovePenTo(BPoint(x, y)); }
	void MovePenBy(float dx, float dy);
	BPoint PenLocation() const;
	void SetFont(const BFont* font);
	void GetFont(BFont* font) const;
	void SetFontSize(float size);
	float StringWidth(const char* string) const;
	float StringWidth(const char* string, int32 length) const;
	void GetFontHeight(font_height* height) const;
	void PushState();
	void PopState();
	// Limits drawing to rect (in view coordinates) until PopState or another call.
	void ClipToRect(BRect rect);

	void StrokeLine(BPoint to);
	void StrokeLine(BPoint from, BPoint to);
	void StrokeRect(BRect rect);
	void FillRect(BRect rect);
	void StrokeRoundRect(BRect rect, float xRadius, float yRadius);
	void FillRoundRect(BRect rect, float xRadius, float yRadius);
	void StrokeEllipse(BRect rect);
	void FillEllipse(BRect rect);
	void FillTriangle(BPoint a, BPoint b, BPoint c);
	// Draws at the pen (the baseline's left end) and moves the pen past the text.
	void DrawString(const char* string);
	void DrawString(const char* string, BPoint where);
	void DrawString(const char* string, int32 length, BPoint where);
	void DrawBitmap(const BBitmap* bitmap);   // left-top at the pen
	void DrawBitmap(const BBitmap* bitmap, BPoint where);
	void DrawBitmap(const BBitmap* bitmap, BRect srcRect, BRect dstRect);

	// Pictures: between BeginPicture and EndPicture the view's drawing is
	// recorded into the picture (and not shown). Works in any attached view,
	// visible or not.
	void BeginPicture(BPicture* picture);
	BPicture* EndPicture();
	void DrawPicture(const BPicture* picture);
	void DrawPicture(const BPicture* picture, BPoint where);

	// Forces pending drawing out (bitmap views) / waits for it.
	void Flush() const {}
	void Sync() const;

private:
	friend class BWindow;
	friend class BScrollBar;
	friend class BBitmap;
	friend struct platform::detail::ViewDrawState;
	friend class platform::detail::PictureRecorder;

	void SetWindow(BWindow* window);   // attaches the subtree (null detaches)
	void ParentResized(float dw, float dh);
	void AttachTree(BWindow* window);
	void AllAttachedTree();
	void DetachTree();
	void ResizeContents(float dw, float dh);

	BRect fFrame;
	BPoint fScroll;
	uint32 fResizingMode;
	uint32 fFlags;
	rgb_color fViewColor = {255, 255, 255, 255};
	bool fHidden = false;
	BView* fParent = nullptr;
	BWindow* fWindow = nullptr;
	std::vector<BView*> fChildren;
	BScrollBar* fVerticalScrollBar = nullptr;
	BScrollBar* fHorizontalScrollBar = nullptr;
	std::unique_ptr<platform::detail::ViewDrawState> fState;
	bool fScrolling = false;   // guards ScrollTo against its scroll bar calling back
};
