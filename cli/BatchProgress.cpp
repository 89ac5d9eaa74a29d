#include "BatchProgress.h"

#include "Progress.h"

#include <cstdio>

namespace {

constexpr auto kRedrawEvery = std::chrono::milliseconds(100);

}  // namespace

BatchProgress::BatchProgress(size_t total)
	: fTotal(total),
	  fTerminal(Progress::Wanted())
{
	if (fTerminal)
		Show();
}

BatchProgress::~BatchProgress()
{
	if (!fTerminal)
		return;
	fprintf(stderr, "\r\033[K");
	fflush(stderr);
}

void BatchProgress::Step()
{
	fDone++;
	if (!fTerminal)
		return;
	// The last count is always shown: the line never stops short of it.
	if (fDone < fTotal && std::chrono::steady_clock::now() - fLastShown < kRedrawEvery)
		return;
	Show();
}

void BatchProgress::Show()
{
	fprintf(stderr, "\r\033[K%zu/%zu images", fDone, fTotal);
	fflush(stderr);
	fLastShown = std::chrono::steady_clock::now();
}
