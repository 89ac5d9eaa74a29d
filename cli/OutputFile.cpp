#include "OutputFile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

OutputFile::OutputFile(std::string path) : fPath(std::move(path)) {}

OutputFile::~OutputFile()
{
	if (fFile != nullptr && fFile != stdout) {
		fclose(fFile);
		unlink(fTemporary.c_str());
	}
}

// A file OUT is written into a temporary file beside it, renamed over it
// when complete.
FILE* OutputFile::Open(std::string* reason)
{
	if (fPath == "-")
		return fFile = stdout;
	std::filesystem::path target(fPath);
	std::string folder = target.has_parent_path() ? target.parent_path().string() : ".";
	fTemporary = folder + "/." + target.filename().string() + ".XXXXXX";
	int fd = mkstemp(fTemporary.data());
	if (fd < 0) {
		*reason = std::string("cannot be written: ") + strerror(errno);
		return nullptr;
	}
	fFile = fdopen(fd, "wb");
	if (fFile == nullptr) {
		*reason = std::string("cannot be written: ") + strerror(errno);
		close(fd);
		unlink(fTemporary.c_str());
	}
	return fFile;
}

bool OutputFile::Commit(std::string* reason)
{
	auto failed = [&]() {
		*reason = errno == ENOSPC || errno == EFBIG ? "disk full" : "cannot be written";
		return false;
	};
	if (fFile == nullptr)
		return failed();
	if (fFile == stdout) {
		fFile = nullptr;
		return fflush(stdout) == 0 && !ferror(stdout) ? true : failed();
	}
	bool ok = fflush(fFile) == 0 && !ferror(fFile) && fsync(fileno(fFile)) == 0;
	// The file gets the mode a new file would have.
	mode_t mask = umask(0);
	umask(mask);
	ok = ok && fchmod(fileno(fFile), 0666 & ~mask) == 0;
	int savedErrno = errno;
	ok = fclose(fFile) == 0 && ok;
	fFile = nullptr;
	if (ok && rename(fTemporary.c_str(), fPath.c_str()) == 0)
		return true;
	if (ok)
		savedErrno = errno;
	unlink(fTemporary.c_str());
	errno = savedErrno;
	return failed();
}
