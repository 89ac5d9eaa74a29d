/*
 * Passes positional reads, writes, seeks and size calls on to another source and, on a terminal,
 * shows how far reads have reached. ReadAt hands the end of each successful read to Report, which
 * draws only when enough time has passed. The source is borrowed, not owned, and must live as long
 * as calls are made.
 */
#include "Progress.h"

#include <unistd.h>

#include <cstdio>

namespace {

constexpr auto kQuietFor = std::chrono::milliseconds(500);
constexpr auto kRedrawEvery = std::chrono::milliseconds(100);

}  // namespace

Progress::Progress(const std::string& label, BPositionIO* source)
	: fLabel(label),
	  fSource(source),
	  fTerminal(isatty(STDERR_FILENO) == 1),
	  fStart(std::chrono::steady_clock::now()),
	  fLastShown(fStart)
{
	// A size of 0 makes Report return early, which also keeps it from dividing by zero.
	if (fSource->GetSize(&fSize) != B_OK)
		fSize = 0;
}

Progress::~Progress()
{
	if (fShown) {
		fprintf(stderr, "\r\033[K");
		fflush(stderr);
	}
}

bool Progress::Wanted()
{
	return isatty(STDERR_FILENO) == 1;
}

ssize_t Progress::ReadAt(off_t position, void* buffer, size_t size)
{
	ssize_t read = fSource->ReadAt(position, buffer, size);
	if (fTerminal && read > 0)
		Report(position + read);
	return read;
}

ssize_t Progress::WriteAt(off_t position, const void* buffer, size_t size)
{
	return fSource->WriteAt(position, buffer, size);
}

off_t Progress::Seek(off_t position, uint32 seekMode)
{
	return fSource->Seek(position, seekMode);
}

off_t Progress::Position() const
{
	return fSource->Position();
}

status_t Progress::SetSize(off_t size)
{
	return fSource->SetSize(size);
}

status_t Progress::GetSize(off_t* size) const
{
	return fSource->GetSize(size);
}

void Progress::Report(off_t reached)
{
	auto now = std::chrono::steady_clock::now();
	if (now - fStart < kQuietFor || (fShown && now - fLastShown < kRedrawEvery) || fSize <= 0)
		return;
	// Multiplying first keeps the fraction: 50 of 200 gives 5000 / 200 = 25.
	int percent = static_cast<int>(reached * 100 / fSize);
	fprintf(stderr, "\r\033[K%s: reading, %d%%", fLabel.c_str(), percent > 100 ? 100 : percent);
	fflush(stderr);
	fShown = true;
	fLastShown = now;
}
