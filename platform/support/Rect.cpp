/*
 * Prints a rectangle's edges to standard output, rounded to one decimal.
 */
#include "Rect.h"

#include <cstdio>

void BRect::PrintToStream() const
{
	printf("BRect(l:%.1f, t:%.1f, r:%.1f, b:%.1f)\n", left, top, right, bottom);
}
