// Choosing the backend: without any display the process says so and ends.
#include <gtest/gtest.h>

#include <interface/Window.h>

#include <cstdlib>

TEST(StartupDeathTest, NoDisplayEndsTheProcessWithOneLine)
{
	// In this style the child process runs the test binary anew, so it chooses its display from
	// the environment set inside the statement and inherits no threads.
	GTEST_FLAG_SET(death_test_style, "threadsafe");
	EXPECT_EXIT(
		{
			unsetenv("DISPLAY");
			unsetenv("WAYLAND_DISPLAY");
			unsetenv("TAMSEL_DISPLAY");
			new BWindow(BRect(0, 0, 99, 99), "Nowhere", B_TITLED_WINDOW, 0);
		},
		testing::ExitedWithCode(1),
		"^tamsel: cannot open a display: neither DISPLAY nor WAYLAND_DISPLAY is set\n$");
}

TEST(StartupDeathTest, TheEnvironmentCanAskForTheHeadlessDisplay)
{
	// The window must be made and quit without the process ending by itself: only the exit(0)
	// after them gives the expected code, whereas a failed start would end with 1.
	GTEST_FLAG_SET(death_test_style, "threadsafe");
	EXPECT_EXIT(
		{
			unsetenv("DISPLAY");
			unsetenv("WAYLAND_DISPLAY");
			setenv("TAMSEL_DISPLAY", "headless", 1);
			auto* window = new BWindow(BRect(0, 0, 99, 99), "Somewhere", B_TITLED_WINDOW, 0);
			window->Quit();
			exit(0);
		},
		testing::ExitedWithCode(0), "");
}
