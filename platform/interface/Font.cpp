/*
 * Measures text with Pango and keeps what has been worked out for each font. A process-wide map,
 * keyed by family, size and boldness, holds a Pango description and, once asked for, the line
 * metrics; sFontLock guards it. The Pango context is separate for each thread and so needs no
 * lock. Widths are measured anew on each call, while heights are computed once and then read from
 * the map.
 */
#include "Font.h"

#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <tuple>

#include <pango/pangocairo.h>

#include "detail/ViewDrawing.h"

namespace {

const BFont sPlainFont;

BFont MakeBold()
{
	BFont font;
	font.SetBold(true);
	return font;
}

BFont MakeFixed()
{
	BFont font;
	font.SetFamily("DejaVu Sans Mono");
	return font;
}

const BFont sBoldFont = MakeBold();
const BFont sFixedFont = MakeFixed();

// The description belongs to the entry and stays for the life of the process. height means
// something only once measured is true.
struct FontEntry {
	PangoFontDescription* description = nullptr;
	bool measured = false;
	font_height height = {0, 0, 0};
};

using FontKey = std::tuple<std::string, float, bool>;

std::mutex sFontLock;
// The map is never freed, so text can still be measured while static objects are destroyed at
// exit. Entries are not removed either, which keeps description pointers valid after the lock is
// released.
std::map<FontKey, FontEntry>& FontCache()
{
	static auto* cache = new std::map<FontKey, FontEntry>();
	return *cache;
}

// Call with sFontLock held, since a lookup may insert an entry.
FontEntry& EntryFor(const BFont& font)
{
	FontEntry& entry = FontCache()[FontKey(font.Family(), font.Size(), font.IsBold())];
	if (entry.description == nullptr) {
		PangoFontDescription* description = pango_font_description_new();
		pango_font_description_set_family(description, font.Family());
		pango_font_description_set_weight(description,
			font.IsBold() ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
		// An absolute size is in device units, not points, so the context's resolution does not
		// change it: 12 becomes 12 * 1024 = 12288.
		pango_font_description_set_absolute_size(description, font.Size() * PANGO_SCALE);
		entry.description = description;
	}
	return entry;
}

struct ContextDeleter {
	void operator()(PangoContext* context) const { g_object_unref(context); }
};

}  // namespace

// These addresses are constants, so the pointers are set before any dynamic initialisation, but
// the fonts behind them are built only when this unit's initialisers run.
const BFont* be_plain_font = &sPlainFont;
const BFont* be_bold_font = &sBoldFont;
const BFont* be_fixed_font = &sFixedFont;

namespace platform::detail {

PangoFontDescription* FontDescriptionFor(const BFont& font)
{
	std::lock_guard<std::mutex> lock(sFontLock);
	return EntryFor(font).description;
}

PangoContext* SharedPangoContext()
{
	thread_local std::unique_ptr<PangoContext, ContextDeleter> context;
	if (!context) {
		// A font map of its own per thread: Pango's objects are not thread-safe.
		PangoFontMap* map = pango_cairo_font_map_new();
		context.reset(pango_font_map_create_context(map));
		// The context keeps its own reference to the font map, so this one can go.
		g_object_unref(map);
		cairo_font_options_t* options = cairo_font_options_create();
		// Unhinted metrics keep measured and drawn widths the same at any scale.
		cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
		cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
		pango_cairo_context_set_font_options(context.get(), options);
		cairo_font_options_destroy(options);
		pango_cairo_context_set_resolution(context.get(), 96);
	}
	return context.get();
}

}  // namespace platform::detail

BFont::BFont() = default;

void BFont::SetSize(float size)
{
	// NaN, infinity, zero and negative sizes leave the old size in place. The size is part of the
	// map's key, and NaN would break its ordering.
	if (std::isfinite(size) && size > 0)
		fSize = size;
}

float BFont::StringWidth(const char* string) const
{
	return StringWidth(string, string != nullptr ? static_cast<int32>(strlen(string)) : 0);
}

float BFont::StringWidth(const char* string, int32 length) const
{
	if (string == nullptr || length <= 0)
		return 0;
	// Cuts the length at the terminator, so a length that is too large does not read past the
	// string.
	length = static_cast<int32>(strnlen(string, static_cast<size_t>(length)));
	PangoLayout* layout = pango_layout_new(platform::detail::SharedPangoContext());
	pango_layout_set_font_description(layout, platform::detail::FontDescriptionFor(*this));
	pango_layout_set_text(layout, string, length);
	PangoRectangle logical;
	pango_layout_get_extents(layout, nullptr, &logical);
	g_object_unref(layout);
	// The logical width counts the advance of spaces as well as ink; 30720 Pango units are 30.
	return logical.width / float(PANGO_SCALE);
}

// The lock is not held while Pango measures, so two threads may measure the same font at once; the
// later one overwrites the entry.
void BFont::GetHeight(font_height* height) const
{
	if (height == nullptr)
		return;
	PangoFontDescription* description;
	{
		std::lock_guard<std::mutex> lock(sFontLock);
		FontEntry& entry = EntryFor(*this);
		if (entry.measured) {
			*height = entry.height;
			return;
		}
		description = entry.description;
	}
	PangoFontMetrics* metrics = pango_context_get_metrics(platform::detail::SharedPangoContext(),
		description, nullptr);
	font_height measured;
	measured.ascent = pango_font_metrics_get_ascent(metrics) / float(PANGO_SCALE);
	measured.descent = pango_font_metrics_get_descent(metrics) / float(PANGO_SCALE);
	float lineHeight = pango_font_metrics_get_height(metrics) / float(PANGO_SCALE);
	// Leading is what the line height has beyond ascent and descent. A font that reports no height
	// gives a negative remainder, which becomes 0.
	measured.leading = std::max(0.0f, lineHeight - measured.ascent - measured.descent);
	pango_font_metrics_unref(metrics);
	std::lock_guard<std::mutex> lock(sFontLock);
	FontEntry& entry = EntryFor(*this);
	entry.height = measured;
	entry.measured = true;
	*height = measured;
}
