// Feeds arbitrary bytes to the resource file reader as a file on disk, then
// lists and loads everything it accepts.
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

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
	BResources resources;
	if (resources.SetTo(&file, false) != B_OK)
		return 0;
	type_code type;
	int32 id;
	const char* name;
	size_t length;
	for (int32 i = 0; resources.GetResourceInfo(i, &type, &id, &name, &length); i++) {
		size_t loaded = 0;
		const void* bytes = resources.LoadResource(type, id, &loaded);
		// A resource larger than the file it came from is a reader fault; aborting reports it to
		// the fuzzer.
		if (bytes != nullptr && loaded > size)
			abort();
		// volatile keeps the strlen, which walks the name to its terminator, from being optimised
		// away.
		volatile size_t nameLength = strlen(name);
		(void)nameLength;
		char probe[8];
		resources.ReadResource(type, id, probe, 1, sizeof(probe));
		resources.HasResource(type, name);
	}
	return 0;
}
