// The drawing state of a view and the kit's access to a view's insides:
// where its drawing goes (a window's frame, a menu's popup or a bitmap) and
// the state that PushState/PopState save.
#pragma once

#include <vector>

#include <cairo.h>

#include "../Font.h"
#include "../View.h"

class BBitmap;
class BPicture;

namespace platform::detail {

class BitmapViewHost;

struct DrawingState {
	rgb_color high = {0, 0, 0, 255};
	rgb_color low = {255, 255, 255, 255};
	drawing_mode mode = B_OP_COPY;
	float penSize = 1.0f;
	BPoint pen;
	BFont font;
	BRect clip;
	bool clipped = false;
};

// Where the drawing of one view lands.
struct DrawTarget {
	cairo_surface_t* surface = nullptr;
	double scale = 1.0;
	BPoint origin;   // added to a point in view coordinates gives target units
	BRect visible;   // the view's visible part, in target units
	BBitmap* bitmap = nullptr;   // set when the target is a bitmap's pixels
};

struct ViewDrawState {
	DrawingState state;
	std::vector<DrawingState> saved;
	cairo_t* drawContext = nullptr;   // the window's, lent for the length of Draw
	cairo_t* ownContext = nullptr;    // made for drawing outside Draw
	BPicture* picture = nullptr;      // recording between BeginPicture and EndPicture
	BitmapViewHost* host = nullptr;   // on the root view of a bitmap

	ViewDrawState() = default;
	~ViewDrawState();
	ViewDrawState(const ViewDrawState&) = delete;
	ViewDrawState& operator=(const ViewDrawState&) = delete;

	void ReleaseOwnContext();

	static ViewDrawState& Of(const BView* view) { return *view->fState; }
	static const std::vector<BView*>& ChildrenOf(const BView* view) { return view->fChildren; }
	static BPoint ScrollOf(const BView* view) { return view->fScroll; }
	static BRect FrameOf(const BView* view) { return view->fFrame; }
	static bool HiddenFlag(const BView* view) { return view->fHidden; }
	// Sets the window of a tree without calling its hooks (menus shown in a
	// popup belong to the window that opened them, outside its view tree).
	static void SetWindowQuietly(BView* view, BWindow* window);
	static void AttachTree(BView* view, BWindow* window) { view->SetWindow(window); }
	static BView* Root(const BView* view);
	// The view's origin and visible rect in its root's coordinates; false
	// when nothing of it is visible.
	static bool Placement(const BView* view, BPoint* origin, BRect* visible);
	static bool ResolveTarget(const BView* view, DrawTarget* target);
	// Drops the contexts made outside Draw in a whole tree.
	static void ReleaseContexts(BView* view);
};

// Draws raw pixels (B_RGB32 or B_RGBA32) from src to dst in view coordinates.
void DrawPixels(BView* view, const void* bits, int32 bytesPerRow, color_space space,
	int32 width, int32 height, BRect src, BRect dst);

}  // namespace platform::detail
