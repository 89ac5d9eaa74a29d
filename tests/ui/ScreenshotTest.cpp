// With TAMSEL_SCREENSHOT=<path> set, saves the main window after an add as a
// PNG (scripts/screenshot.sh makes docs/screenshot.png with it).
#include "UiSession.h"

#include <gtest/gtest.h>

#include <cstdlib>

TEST(TamselScreenshot, MainWindowAfterAnAdd)
{
	const char* target = getenv("TAMSEL_SCREENSHOT");
	if (target == nullptr || target[0] == '\0')
		GTEST_SKIP() << "TAMSEL_SCREENSHOT is not set";
	const char* png = "images/png/basn2c08.png";
	if (!FixtureExists(png))
		GTEST_SKIP() << "fixture " << png << " is absent";

	UiSession session;
	session.CreateFile(session.PathIn("Untitled.rsrc"));
	session.AddImage(FixturePath(png), "ICON");
	session.Idle();

	platform::test::WindowInfo info;
	ASSERT_TRUE(platform::test::FindWindow("Tamsel", &info));
	ASSERT_EQ(platform::test::SaveScreenshot(info.id, target), B_OK);
}
