/*
 * Starts the program: constructing Tamsel shows the window, then Run processes messages.
 */
#include "Tamsel.h"

int main(int /*argc*/, char** /*argv*/)
{
	Tamsel application("application/x-vnd.Tamsel");
	application.Run();
	return 0;
}
