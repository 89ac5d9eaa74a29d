// Where the scale comes from: TAMSEL_SCALE over GDK_SCALE over the Wayland
// output's scale over the X resources' Xft.dpi, fractional factors kept,
// nonsense ignored.
#include <gtest/gtest.h>

#include <display/detail/DesktopScale.h>

using platform::detail::DesktopScale;
using platform::detail::ScaleSources;

namespace {

struct ScaleCase {
	const char* tamsel;
	const char* gdk;
	const char* resources;
	float expected;
	float output = 0;
};

const ScaleCase kCases[] = {
	{nullptr, nullptr, nullptr, 1.0f},
	{nullptr, nullptr, "Xft.antialias:\t1\nXft.dpi:\t96\n", 1.0f},
	{nullptr, nullptr, "Xft.dpi:\t120\n", 1.25f},
	{nullptr, nullptr, "Xft.hinting:\t1\nXft.dpi:\t144\nXft.rgba:\tnone\n", 1.5f},
	{nullptr, nullptr, "Xft.dpi:\t168\n", 1.75f},
	{nullptr, nullptr, "Xft.dpi:\t192\n", 2.0f},
	// Another resource that merely ends in the same name is not Xft.dpi.
	{nullptr, nullptr, "Foo.Xft.dpi:\t192\n", 1.0f},
	{nullptr, nullptr, "Xft.dpi:\tlarge\n", 1.0f},
	{nullptr, "2", "Xft.dpi:\t96\n", 2.0f},
	{nullptr, "3", nullptr, 3.0f},
	// A factor of one is a choice too, not the absence of one.
	{nullptr, "1", "Xft.dpi:\t192\n", 1.0f},
	// GTK reads only whole factors from GDK_SCALE.
	{nullptr, "1.5", "Xft.dpi:\t120\n", 1.25f},
	{nullptr, "0", "Xft.dpi:\t120\n", 1.25f},
	{nullptr, "two", nullptr, 1.0f},
	{"1.5", "2", "Xft.dpi:\t192\n", 1.5f},
	{"1", "2", "Xft.dpi:\t192\n", 1.0f},
	{"2.25", nullptr, nullptr, 2.25f},
	{" 1.75 ", nullptr, nullptr, 1.75f},
	{"0", "2", nullptr, 2.0f},
	{"-2", nullptr, "Xft.dpi:\t144\n", 1.5f},
	{"2x", nullptr, nullptr, 1.0f},
	{"nan", nullptr, nullptr, 1.0f},
	{"inf", nullptr, nullptr, 1.0f},
	{"", nullptr, "Xft.dpi:\t120\n", 1.25f},
	// Held within reach of a usable window.
	{"100", nullptr, nullptr, platform::detail::kMaxScale},
	{"0.01", nullptr, nullptr, platform::detail::kMinScale},
	{nullptr, nullptr, "Xft.dpi:\t9600\n", platform::detail::kMaxScale},
	// On Wayland the output says; XWayland's Xft.dpi is for X clients.
	{nullptr, nullptr, nullptr, 2.0f, 2.0f},
	{nullptr, nullptr, "Xft.dpi:\t120\n", 3.0f, 3.0f},
	{nullptr, "2", nullptr, 2.0f, 3.0f},
	{"1.5", nullptr, nullptr, 1.5f, 2.0f},
	{nullptr, nullptr, "Xft.dpi:\t120\n", 1.25f, 0.0f},
};

class DesktopScaleTest : public testing::TestWithParam<ScaleCase> {};

TEST_P(DesktopScaleTest, TakesTheFirstUsableSource)
{
	const ScaleCase& c = GetParam();
	ScaleSources sources;
	sources.tamselScale = c.tamsel;
	sources.gdkScale = c.gdk;
	sources.xResources = c.resources;
	sources.outputScale = c.output;
	EXPECT_FLOAT_EQ(DesktopScale(sources), c.expected)
		<< "TAMSEL_SCALE=" << (c.tamsel ? c.tamsel : "(unset)")
		<< " GDK_SCALE=" << (c.gdk ? c.gdk : "(unset)")
		<< " resources=" << (c.resources ? c.resources : "(none)")
		<< " output scale=" << c.output;
}

INSTANTIATE_TEST_SUITE_P(Sources, DesktopScaleTest, testing::ValuesIn(kCases));

}  // namespace
