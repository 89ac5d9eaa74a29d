// Drawing helpers shared by the interface kit's views: the Cairo context of
// a view, the Pango objects that measure and draw text, the UI scale and the
// clipboard.
#pragma once

#include <string>

#include <cairo.h>
#include <pango/pango.h>

class BFont;
class BView;

namespace platform::detail {

// The view's context: during Draw the window's frame, translated so that the
// view's bounds are its coordinates and clipped to the visible part of the
// view. Outside Draw (window or bitmap locked) a context on the same target,
// valid until the next frame. Null when the view has nowhere to draw.
// Callers wrap their changes in cairo_save/cairo_restore.
cairo_t* CairoFor(BView* view);
// A description of the font at its size in units; owned by the kit, never freed.
PangoFontDescription* FontDescriptionFor(const BFont& font);
// The desktop's pixels per point: 1, or more (1.25, 1.5, 2, ...) on a
// high-density desktop.
double UiScale();
// A Pango context for the calling thread (Pango objects are not shared
// between threads); owned by the kit.
PangoContext* SharedPangoContext();
void SetClipboardText(const std::string& text);
std::string ClipboardText();

}  // namespace platform::detail
