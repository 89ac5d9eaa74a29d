/*
 * Owns one descriptor on a regular file and turns system call failures into status codes. The
 * opening constructors and the other SetTo forms lead to SetTo(path), which opens first, checks
 * the open descriptor and fills the members only when everything has passed. Reading, writing and
 * seeking then work on that descriptor and refuse with B_FILE_ERROR while fFd is negative. Unset
 * closes it, and runs before each new open or assignment and on destruction.
 */
#include "File.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "detail/ErrnoStatus.h"
#include "detail/PathNames.h"

using platform::detail::StatusFromErrno;

namespace {

// The low two bits hold the access mode; the other open flags must be masked off before comparing.
constexpr uint32 kAccessMask = 0x0003;

bool WantsWrite(uint32 mode)
{
	return (mode & kAccessMask) != B_READ_ONLY;
}

int AccessFlags(uint32 mode)
{
	switch (mode & kAccessMask) {
		case B_READ_ONLY: return O_RDONLY;
		case B_WRITE_ONLY: return O_WRONLY;
		default: return O_RDWR;
	}
}

// Only regular files are files here: a FIFO or device would block a reader
// or do something other than store bytes.
status_t CheckRegular(int fd, struct stat* st)
{
	// Asking the descriptor rather than the path ensures that the file checked is the one opened,
	// even if the name has since moved to another.
	if (fstat(fd, st) != 0)
		return StatusFromErrno(errno);
	if (S_ISDIR(st->st_mode))
		return B_IS_A_DIRECTORY;
	if (!S_ISREG(st->st_mode))
		return B_UNSUPPORTED_FILE_TYPE;
	return B_OK;
}

// The superuser passes every permission check, but a file that nobody may
// write is meant to be read-only for a desktop program all the same.
bool NobodyMayWrite(const struct stat& st)
{
	return (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
}

// A read or write call, made again while a signal interrupts it.
template <typename Call>
ssize_t Uninterrupted(Call call)
{
	ssize_t result;
	do {
		// Only an interrupted call is repeated. A short count is returned as it is, so a caller
		// that needs all its bytes must loop.
		result = call();
	} while (result < 0 && errno == EINTR);
	return result < 0 ? StatusFromErrno(errno) : result;
}

}  // namespace

BFile::BFile() = default;

BFile::BFile(const char* path, uint32 openMode)
{
	SetTo(path, openMode);
}

BFile::BFile(const entry_ref* ref, uint32 openMode)
{
	SetTo(ref, openMode);
}

BFile::BFile(const BEntry* entry, uint32 openMode)
{
	SetTo(entry, openMode);
}

BFile::BFile(const BDirectory* dir, const char* path, uint32 openMode)
{
	SetTo(dir, path, openMode);
}

// The member initialisers have already set fFd to -1, so the Unset inside the assignment has
// nothing to close.
BFile::BFile(const BFile& other)
{
	*this = other;
}

BFile& BFile::operator=(const BFile& other)
{
	if (this == &other)
		return *this;
	Unset();
	// Copying an unopened file carries over its status, so the reason for a failed open survives.
	if (other.fFd < 0) {
		fStatus = other.fStatus;
		return *this;
	}
	// A fresh open of the same file has its own position; a duplicate shares
	// it, so that is only the fallback.
	std::string self = "/proc/self/fd/" + std::to_string(other.fFd);
	// Create, erase and fail-if-exists are left out on purpose: the file is already open, and
	// erasing again would destroy its contents.
	int flags = AccessFlags(other.fMode) | O_CLOEXEC | O_NOCTTY;
	if (other.fMode & B_OPEN_AT_END)
		flags |= O_APPEND;
	int fd = open(self.c_str(), flags);
	// Reopening can fail where the descriptor itself still works, for instance without /proc or
	// after the file's permissions changed.
	if (fd < 0)
		fd = fcntl(other.fFd, F_DUPFD_CLOEXEC, 0);
	if (fd < 0) {
		fStatus = StatusFromErrno(errno);
		return *this;
	}
	fFd = fd;
	fMode = other.fMode;
	fPath = other.fPath;
	fStatus = B_OK;
	return *this;
}

BFile::~BFile()
{
	Unset();
}

status_t BFile::SetTo(const char* path, uint32 openMode)
{
	Unset();
	std::string absolute;
	if (status_t status = platform::detail::ResolvePath(path, &absolute); status != B_OK)
		return fStatus = status;

	// O_EXCL has a defined meaning only together with O_CREAT, so without B_CREATE_FILE the
	// existence test is made by hand. lstat makes a dangling link count as existing, as O_EXCL
	// does.
	if ((openMode & B_FAIL_IF_EXISTS) && !(openMode & B_CREATE_FILE)) {
		struct stat st;
		if (lstat(absolute.c_str(), &st) == 0)
			return fStatus = B_FILE_EXISTS;
	}
	// Without O_NONBLOCK, opening a FIFO could wait for its other end before CheckRegular gets to
	// refuse it. O_NOCTTY keeps a terminal opened by mistake from becoming the controlling one.
	int flags = AccessFlags(openMode) | O_NONBLOCK | O_CLOEXEC | O_NOCTTY;
	if (openMode & B_CREATE_FILE)
		flags |= O_CREAT;
	if ((openMode & B_CREATE_FILE) && (openMode & B_FAIL_IF_EXISTS))
		flags |= O_EXCL;
	if (openMode & B_OPEN_AT_END)
		flags |= O_APPEND;

	// The mode matters only when the file is created, and the process's umask reduces it: 0666
	// under umask 022 gives 0644.
	int fd = open(absolute.c_str(), flags, 0666);
	if (fd < 0)
		return fStatus = StatusFromErrno(errno);

	struct stat st;
	status_t status = CheckRegular(fd, &st);
	if (status == B_OK && WantsWrite(openMode) && geteuid() == 0 && NobodyMayWrite(st))
		status = B_PERMISSION_DENIED;
	// Non-blocking mode was needed only for the open; the other status flags, such as O_APPEND,
	// are kept.
	if (status == B_OK && fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0)
		status = StatusFromErrno(errno);
	// Erasing waits until the file is known to be a regular one we may write.
	if (status == B_OK && (openMode & B_ERASE_FILE)) {
		if (!WantsWrite(openMode))
			status = B_NOT_ALLOWED;
		else if (ftruncate(fd, 0) != 0)
			status = StatusFromErrno(errno);
	}
	// fFd is not set yet, so Unset would not close this descriptor; it has to be closed here.
	if (status != B_OK) {
		close(fd);
		return fStatus = status;
	}
	fFd = fd;
	fMode = openMode;
	fPath = absolute;
	return fStatus = B_OK;
}

status_t BFile::SetTo(const entry_ref* ref, uint32 openMode)
{
	// The temporary string lives until the call returns, long enough for SetTo to copy what it
	// needs.
	return SetTo(platform::detail::PathOf(ref).c_str(), openMode);
}

status_t BFile::SetTo(const BEntry* entry, uint32 openMode)
{
	return SetTo(platform::detail::PathOf(entry).c_str(), openMode);
}

status_t BFile::SetTo(const BDirectory* dir, const char* path, uint32 openMode)
{
	return SetTo(platform::detail::PathIn(dir, path).c_str(), openMode);
}

void BFile::Unset()
{
	// The test and the reset to -1 make repeated calls harmless and prevent a second close of a
	// number that may since belong to another file.
	if (fFd >= 0)
		close(fFd);
	fFd = -1;
	fMode = 0;
	fPath.clear();
	fStatus = B_NO_INIT;
}

bool BFile::IsReadable() const
{
	return fFd >= 0 && (fMode & kAccessMask) != B_WRITE_ONLY;
}

bool BFile::IsWritable() const
{
	return fFd >= 0 && WantsWrite(fMode);
}

ssize_t BFile::Read(void* buffer, size_t size)
{
	if (fFd < 0)
		return B_FILE_ERROR;
	return Uninterrupted([&] { return read(fFd, buffer, size); });
}

ssize_t BFile::Write(const void* buffer, size_t size)
{
	if (fFd < 0)
		return B_FILE_ERROR;
	return Uninterrupted([&] { return write(fFd, buffer, size); });
}

ssize_t BFile::ReadAt(off_t position, void* buffer, size_t size)
{
	if (fFd < 0)
		return B_FILE_ERROR;
	if (position < 0)
		return B_BAD_VALUE;
	// pread leaves the file position alone, so ReadAt does not disturb a sequence of Read calls.
	return Uninterrupted([&] { return pread(fFd, buffer, size, position); });
}

ssize_t BFile::WriteAt(off_t position, const void* buffer, size_t size)
{
	if (fFd < 0)
		return B_FILE_ERROR;
	if (position < 0)
		return B_BAD_VALUE;
	return Uninterrupted([&] { return pwrite(fFd, buffer, size, position); });
}

off_t BFile::Seek(off_t position, uint32 seekMode)
{
	if (fFd < 0)
		return B_FILE_ERROR;
	// Linux's lseek knows further modes, such as SEEK_DATA; they are refused here.
	if (seekMode != SEEK_SET && seekMode != SEEK_CUR && seekMode != SEEK_END)
		return B_BAD_VALUE;
	off_t result = lseek(fFd, position, int(seekMode));
	return result < 0 ? off_t(StatusFromErrno(errno)) : result;
}

off_t BFile::Position() const
{
	if (fFd < 0)
		return B_FILE_ERROR;
	// Moving by zero from the current position reports it without changing it.
	off_t result = lseek(fFd, 0, SEEK_CUR);
	return result < 0 ? off_t(StatusFromErrno(errno)) : result;
}

status_t BFile::SetSize(off_t size)
{
	if (fFd < 0)
		return B_FILE_ERROR;
	if (size < 0)
		return B_BAD_VALUE;
	// Growing the file fills the new part with zeros; the position stays put, even if it now lies
	// past the end.
	return ftruncate(fFd, size) == 0 ? B_OK : StatusFromErrno(errno);
}

status_t BFile::GetSize(off_t* size) const
{
	if (size == nullptr)
		return B_BAD_VALUE;
	if (fFd < 0)
		return B_FILE_ERROR;
	struct stat st;
	if (fstat(fFd, &st) != 0)
		return StatusFromErrno(errno);
	*size = st.st_size;
	return B_OK;
}

status_t BFile::Sync()
{
	if (fFd < 0)
		return B_FILE_ERROR;
	// write may leave data in the system's cache; fsync waits until it has been handed to the
	// device.
	return fsync(fFd) == 0 ? B_OK : StatusFromErrno(errno);
}
