// How large the desktop wants a program drawn: the factor from the units
// windows and views are laid out in (points) to the screen's pixels, found
// where other toolkits find it.
#pragma once

namespace platform::detail {

struct ScaleSources {
	const char* tamselScale = nullptr;   // TAMSEL_SCALE: any positive number, wins
	const char* gdkScale = nullptr;      // GDK_SCALE: a whole factor, as GTK reads it
	const char* xResources = nullptr;    // the X resources string, for Xft.dpi
	float outputScale = 0;               // pixels per coordinate on Wayland, else 0
};

// The first of TAMSEL_SCALE, GDK_SCALE, the Wayland output's scale and
// Xft.dpi / 96 that is set and usable, else 1. Kept within kMinScale..kMaxScale so that
// a mistyped value cannot ask for windows of absurd size.
float DesktopScale(const ScaleSources& sources);

constexpr float kMinScale = 0.5f;
constexpr float kMaxScale = 8.0f;

}  // namespace platform::detail
