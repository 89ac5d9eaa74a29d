#include "detail/DesktopScale.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace platform::detail {

namespace {

// A positive finite number filling the whole text (blanks around it aside),
// or 0.
float PositiveNumber(const char* text)
{
	if (text == nullptr)
		return 0;
	char* end = nullptr;
	const float value = strtof(text, &end);
	if (end == text)
		return 0;
	while (*end == ' ' || *end == '\t')
		end++;
	if (*end != '\0' || !std::isfinite(value) || value <= 0)
		return 0;
	return value;
}

// Xft.dpi from an X resources string ("Xft.dpi:\t120\n..."), or 0.
float XftDpi(const char* resources)
{
	if (resources == nullptr)
		return 0;
	constexpr const char* kName = "Xft.dpi:";
	for (const char* line = resources; line != nullptr && *line != '\0';) {
		const char* next = strchr(line, '\n');
		if (strncmp(line, kName, strlen(kName)) == 0) {
			char* end = nullptr;
			const float dpi = strtof(line + strlen(kName), &end);
			return std::isfinite(dpi) && dpi > 0 ? dpi : 0;
		}
		line = next != nullptr ? next + 1 : nullptr;
	}
	return 0;
}

}  // namespace

float DesktopScale(const ScaleSources& sources)
{
	float scale = PositiveNumber(sources.tamselScale);
	if (scale == 0) {
		// GTK takes only a whole factor here.
		const float gdk = PositiveNumber(sources.gdkScale);
		if (gdk >= 1 && std::floor(gdk) == gdk)
			scale = gdk;
	}
	// A native Wayland client is told its output's scale; Xft.dpi is for X
	// clients (XWayland's among them).
	if (scale == 0 && std::isfinite(sources.outputScale) && sources.outputScale > 0)
		scale = sources.outputScale;
	if (scale == 0) {
		const float dpi = XftDpi(sources.xResources);
		if (dpi > 0)
			scale = dpi / 96;
	}
	if (scale == 0)
		return 1.0f;
	return std::clamp(scale, kMinScale, kMaxScale);
}

}  // namespace platform::detail
