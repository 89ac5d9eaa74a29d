// What the views really draw of a text: the glyphs Pango shaped it into, on
// the very layout that was painted, and the pixels that came of it.
//
// The interface kit paints text with pango_cairo_show_layout (strings) and
// pango_cairo_show_layout_line (text views). A test program that includes
// this header, in exactly one of its sources, defines both itself: the
// kit's calls come here, note the text and how many of its glyphs are
// Pango's missing-glyph box (the glyph a font fallback that found no font
// leaves), and go on to Pango's own.
#pragma once

#include <interface/Bitmap.h>
#include <support/Rect.h>

#include <dlfcn.h>

#include <pango/pangocairo.h>

#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

namespace drawn_text {

struct Drawn {
	std::string text;
	int32 unknownGlyphs = 0;
};

inline std::mutex& Lock()
{
	static std::mutex mutex;
	return mutex;
}

inline std::vector<Drawn>& Record()
{
	static std::vector<Drawn> drawn;
	return drawn;
}

inline void Note(std::string text, int32 unknown)
{
	std::lock_guard<std::mutex> lock(Lock());
	Record().push_back({std::move(text), unknown});
}

// Every painted text that holds part, in the order painted.
inline std::vector<Drawn> Holding(const std::string& part)
{
	std::lock_guard<std::mutex> lock(Lock());
	std::vector<Drawn> found;
	for (const Drawn& drawn : Record()) {
		if (drawn.text.find(part) != std::string::npos)
			found.push_back(drawn);
	}
	return found;
}

inline int32 UnknownGlyphsOf(PangoLayoutLine* line)
{
	int32 unknown = 0;
	for (GSList* run = line->runs; run != nullptr; run = run->next) {
		const auto* item = static_cast<const PangoGlyphItem*>(run->data);
		for (int i = 0; i < item->glyphs->num_glyphs; i++) {
			if ((item->glyphs->glyphs[i].glyph & PANGO_GLYPH_UNKNOWN_FLAG) != 0)
				unknown++;
		}
	}
	return unknown;
}

template <class Function>
Function RealPango(const char* name)
{
	return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

// Pixels of a window's frame (as the test display reads it back) in a rect
// given in the window's coordinates; the frame may be drawn at a UI scale.
struct Ink {
	int32 dark = 0;       // text-coloured: each channel below half
	int32 coloured = 0;   // far from grey, as a colour emoji is
};

inline Ink InkIn(const BBitmap& frame, BRect windowBounds, BRect rect)
{
	const float scale = (frame.Bounds().Width() + 1) / (windowBounds.Width() + 1);
	const auto* bits = static_cast<const uint8*>(frame.Bits());
	const int32 width = static_cast<int32>(frame.Bounds().Width()) + 1;
	const int32 height = static_cast<int32>(frame.Bounds().Height()) + 1;
	const int32 left = std::max<int32>(0, static_cast<int32>(rect.left * scale));
	const int32 top = std::max<int32>(0, static_cast<int32>(rect.top * scale));
	const int32 right = std::min<int32>(width - 1, static_cast<int32>((rect.right + 1) * scale) - 1);
	const int32 bottom = std::min<int32>(height - 1,
		static_cast<int32>((rect.bottom + 1) * scale) - 1);
	Ink ink;
	for (int32 y = top; y <= bottom; y++) {
		const uint8* row = bits + static_cast<size_t>(y) * frame.BytesPerRow();
		for (int32 x = left; x <= right; x++) {
			// B_RGB32: blue, green, red, alpha.
			const uint8 b = row[x * 4], g = row[x * 4 + 1], r = row[x * 4 + 2];
			const uint8 high = std::max({r, g, b});
			const uint8 low = std::min({r, g, b});
			if (high < 128)
				ink.dark++;
			if (high - low > 80)
				ink.coloured++;
		}
	}
	return ink;
}

}  // namespace drawn_text

extern "C" void pango_cairo_show_layout(cairo_t* cr, PangoLayout* layout)
{
	using Show = void (*)(cairo_t*, PangoLayout*);
	static const Show real = drawn_text::RealPango<Show>("pango_cairo_show_layout");
	drawn_text::Note(pango_layout_get_text(layout), pango_layout_get_unknown_glyphs_count(layout));
	real(cr, layout);
}

extern "C" void pango_cairo_show_layout_line(cairo_t* cr, PangoLayoutLine* line)
{
	using Show = void (*)(cairo_t*, PangoLayoutLine*);
	static const Show real = drawn_text::RealPango<Show>("pango_cairo_show_layout_line");
	const char* text = pango_layout_get_text(line->layout);
	drawn_text::Note(std::string(text + line->start_index, static_cast<size_t>(line->length)),
		drawn_text::UnknownGlyphsOf(line));
	real(cr, line);
}
