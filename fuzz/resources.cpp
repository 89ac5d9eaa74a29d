// Feeds arbitrary bytes to the resource file reader as a file on disk, then
// lists and loads everything it accepts, checks it at both levels and
// copies it.
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <storage/File.h>
#include <storage/Resources.h>

namespace {

// Creates the file on the first call and reuses it for the rest of the process. mkostemp writes
// the real name into pattern, so the string is built after it.
const std::string& ScratchPath()
{
	static const std::string path = [] {
		char pattern[] = "/tmp/tamsel-fuzz-resources-XXXXXX";
		int fd = mkostemp(pattern, O_CLOEXEC);
		if (fd >= 0)
			close(fd);
		return std::string(pattern);
	}();
	return path;
}

bool Store(const uint8_t* data, size_t size)
{
	// Truncating keeps the tail of a longer earlier input out of this one.
	int fd = open(ScratchPath().c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
	if (fd < 0)
		return false;
	size_t done = 0;
	while (done < size) {
		// write may take fewer bytes than asked, so the loop goes on from where it stopped.
		ssize_t written = write(fd, data + done, size - done);
		if (written <= 0)
			break;
		done += size_t(written);
	}
	close(fd);
	return done == size;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	if (size > (1 << 20) || !Store(data, size))
		return 0;
	BFile file(ScratchPath().c_str(), B_READ_ONLY);
	// The check reads what the reader refuses too.
	for (auto level : {BResources::B_CHECK_READABLE, BResources::B_CHECK_STRICT}) {
		std::vector<BResources::CheckFinding> faults;
		std::vector<BResources::CheckFinding> warnings;
		int32 count = 0;
		BResources::CheckFile(&file, level, &count, &faults, &warnings);
		for (const auto& finding : faults) {
			if (finding.offset < 0 || uint64_t(finding.offset) > size)
				abort();
		}
	}
	BResources resources;
	if (resources.SetTo(&file, false) != B_OK)
		return 0;
	// A copy of whatever was read must itself read, with the same resources.
	int copy = memfd_create("tamsel-fuzz-copy", MFD_CLOEXEC);
	if (copy >= 0 && resources.WriteCopyTo(copy) == B_OK) {
		BFile copied(("/proc/self/fd/" + std::to_string(copy)).c_str(), B_READ_ONLY);
		BResources reread;
		if (reread.SetTo(&copied, false) != B_OK
			|| reread.CountResources() != resources.CountResources())
			abort();
	}
	if (copy >= 0)
		close(copy);
	type_code type;
	int32 id;
	const char* name;
	size_t length;
	for (int32 i = 0; resources.GetResourceInfo(i, &type, &id, &name, &length); i++) {
		size_t loaded = 0;
		const void* bytes = resources.LoadResource(type, id, &loaded);
		if (bytes != nullptr && loaded > size)
			abort();
		volatile size_t nameLength = strlen(name);
		(void)nameLength;
		char probe[8];
		resources.ReadResource(type, id, probe, 1, sizeof(probe));
		resources.HasResource(type, name);
	}
	return 0;
}
