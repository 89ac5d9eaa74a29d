// Peak resident memory of a piece of work, as a multiple of a size, from the
// kernel's own high-water mark (VmHWM) in a child process that does nothing
// but the work; and the whole add of an image as both programs make it.
#pragma once

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <app/Message.h>
#include <import/ImageImport.h>
#include <interface/Bitmap.h>
#include <interface/View.h>
#include <storage/File.h>
#include <storage/Resources.h>
#include <support/MemoryIO.h>

namespace peak_memory {

// A field of /proc/self/status in KiB, or -1.
inline long StatusKiB(const char* key)
{
	FILE* status = std::fopen("/proc/self/status", "r");
	if (status == nullptr)
		return -1;
	char line[256];
	long value = -1;
	size_t length = std::strlen(key);
	while (std::fgets(line, sizeof(line), status) != nullptr) {
		if (std::strncmp(line, key, length) == 0) {
			value = std::atol(line + length);
			break;
		}
	}
	std::fclose(status);
	return value;
}

// work() returns 1 when it was done, 0 when it was refused, -1 when it
// failed. The child's mark is reset first (clear_refs 5), so that what it
// inherits from this process counts only as the start. The growth over that
// start as a multiple of bytes; -2 when the work was refused, -1 when it
// failed.
template <class Work>
double PeakMultiple(Work work, double bytes)
{
	int pipes[2];
	if (pipe(pipes) != 0)
		return -1;
	pid_t child = fork();
	if (child == 0) {
		close(pipes[0]);
		int reset = open("/proc/self/clear_refs", O_WRONLY);
		bool wasReset = reset >= 0 && write(reset, "5", 1) == 1;
		if (reset >= 0)
			close(reset);
		long start = StatusKiB("VmRSS:");
		int done = wasReset ? work() : -1;
		long peak = StatusKiB("VmHWM:");
		double multiple = done == 1 && start >= 0 && peak >= start
			? double(peak - start) * 1024 / bytes : done == 0 ? -2 : -1;
		ssize_t written = write(pipes[1], &multiple, sizeof(multiple));
		_exit(written == sizeof(multiple) ? 0 : 1);
	}
	close(pipes[1]);
	double multiple = -1;
	if (read(pipes[0], &multiple, sizeof(multiple)) != sizeof(multiple))
		multiple = -1;
	close(pipes[0]);
	waitpid(child, nullptr, 0);
	return multiple;
}

// The whole add as both programs make it: translate, archive, re-record as
// a picture in picture mode, flatten and store in a new resource file at
// path. B_OK when stored; the translation's status when it failed.
inline status_t AddImage(const std::vector<uint8_t>& file, bool picture, const char* path)
{
	BMemoryIO source(file.data(), file.size());
	BMessage archive('ARCV');
	if (status_t translated = TranslateImage(&source, &archive); translated != B_OK)
		return translated;
	if (picture) {
		BBitmap canvas(BRect(0, 0, 0, 0), B_RGBA32, true);
		BView* view = new BView(canvas.Bounds(), "picture", B_FOLLOW_NONE, 0);
		canvas.AddChild(view);
		if (!canvas.Lock())
			return B_ERROR;
		status_t status = RecordPicture(view, &archive);
		canvas.Unlock();
		if (status != B_OK)
			return status;
	}
	BFile out(path, B_READ_WRITE | B_CREATE_FILE | B_ERASE_FILE);
	BResources resources(&out, true);
	status_t stored = resources.InitCheck();
	if (stored == B_OK)
		stored = StoreArchive(&resources, &archive, 1, "image");
	unlink(path);
	return stored;
}

}  // namespace peak_memory
