/*
 * Prints a point to standard output with one decimal per coordinate.
 */
#include "Point.h"

#include <cstdio>

void BPoint::PrintToStream() const
{
	printf("BPoint(x:%.1f, y:%.1f)\n", x, y);
}
