/*
 * Writes a command's output so that readers of the target see the old contents or the complete new
 * ones. Open asks ReplacedFile where the bytes belong, then hands out standard output, a stream on
 * the target itself, or a stream on a temporary in the target's folder. Commit flushes and, for a
 * temporary, syncs it, sets its mode, renames it and syncs the folder; without a Commit the
 * destructor removes the temporary. A file-wide flag links Report and FinishStandardOutput, so
 * that a failure of standard output is told once.
 */
#include "OutputFile.h"

#include "ResourceTool.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>

namespace {

// A command that reported standard output's failure itself: the end of the
// process then says nothing more of it.
bool sStandardOutputReported = false;

bool SameFile(const struct stat& a, const struct stat& b)
{
	// An inode number is unique only within its device, so both must agree.
	return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// "-", or a name of whatever standard output is (/dev/stdout, /dev/fd/1).
bool IsStandardOutput(const std::string& path)
{
	if (path == "-")
		return true;
	// With `> out.rsrc` in the shell and out.rsrc also given as the path, both stats reach the
	// same node: the path then counts as standard output and is not replaced under the open
	// descriptor.
	struct stat named;
	struct stat out;
	return stat(path.c_str(), &named) == 0 && fstat(STDOUT_FILENO, &out) == 0
		&& SameFile(named, out);
}

std::string FolderOf(const std::string& path)
{
	// "/a/b" gives "/a"; a bare "b" has no parent and gives ".", so that a name can be appended
	// after a slash.
	std::filesystem::path file(path);
	return file.has_parent_path() ? file.parent_path().string() : ".";
}

std::string CannotBeWritten(int error)
{
	std::string text = strerror(error);
	if (!text.empty())
		text[0] = char(tolower(static_cast<unsigned char>(text[0])));
	return "cannot be written: " + text;
}

// Where the symbolic links of a name that leads nowhere (yet) lead: the
// file to be made. Empty, with *reason, when they cannot be followed.
std::string WhereLinksLead(std::string path, std::string* reason)
{
	// The hop limit ends a ring of links, which is then reported as ELOOP.
	for (int hop = 0; hop < 40; hop++) {
		struct stat st;
		if (lstat(path.c_str(), &st) != 0) {
			if (errno == ENOENT)
				return path;
			*reason = CannotBeWritten(errno);
			return "";
		}
		if (!S_ISLNK(st.st_mode))
			return path;
		char link[PATH_MAX];
		// readlink adds no terminator; the byte held back leaves room for it.
		ssize_t length = readlink(path.c_str(), link, sizeof(link) - 1);
		if (length < 0) {
			*reason = CannotBeWritten(errno);
			return "";
		}
		link[length] = '\0';
		// A relative link counts from the folder that holds it: "dir/link" pointing to "a/b" leads
		// to "dir/a/b".
		path = link[0] == '/' ? std::string(link) : FolderOf(path) + "/" + link;
	}
	*reason = CannotBeWritten(ELOOP);
	return "";
}

// Makes a rename in this folder last through a crash. It is best effort: by then the new file is
// in place, so failures are ignored.
void SyncFolder(const std::string& folder)
{
	int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
	if (fd < 0)
		return;
	fsync(fd);
	close(fd);
}

}  // namespace

OutputFile::OutputFile(std::string path) : fPath(std::move(path)) {}

OutputFile::~OutputFile()
{
	// Standard output belongs to the process and is never closed here. A file opened directly has
	// no temporary name, so it is closed but not removed.
	if (fFile != nullptr && fFile != stdout) {
		fclose(fFile);
		if (!fTemporary.empty())
			unlink(fTemporary.c_str());
	}
}

std::string OutputFile::Name() const
{
	return fPath == "-" ? "standard output" : fPath;
}

int OutputFile::Report(const std::string& reason) const
{
	// The path is tested too, because Commit clears fFile before its caller can report the
	// failure.
	if (fFile == stdout || IsStandardOutput(fPath))
		sStandardOutputReported = true;
	return Fail(Name(), reason);
}

std::string OutputFile::WriteFailure(int error)
{
	if (error == ENOSPC || error == EFBIG || error == EDQUOT)
		return "disk full";
	// Callers clear errno before flushing. Zero here means that the stream's error flag was set by
	// an earlier write whose errno is gone.
	if (error == 0)
		return "cannot be written";
	return CannotBeWritten(error);
}

std::string OutputFile::ReplacedFile(const std::string& path, bool* direct, std::string* reason)
{
	*direct = false;
	if (IsStandardOutput(path)) {
		*direct = true;
		return "";
	}
	struct stat st;
	// stat follows links, so ENOENT covers both a name not there yet and a link whose target is
	// missing.
	if (stat(path.c_str(), &st) != 0) {
		if (errno != ENOENT) {
			*reason = CannotBeWritten(errno);
			return "";
		}
		return WhereLinksLead(path, reason);
	}
	if (S_ISDIR(st.st_mode)) {
		*reason = "cannot be written: a folder";
		return "";
	}
	if (!S_ISREG(st.st_mode)) {
		*direct = true;
		return "";
	}
	// A regular file is replaced under the name its links lead to; one
	// reached by a name that is not its own (an open descriptor's, say) is
	// written in place instead.
	std::unique_ptr<char, decltype(&free)> real(realpath(path.c_str(), nullptr), &free);
	struct stat named;
	if (real == nullptr || stat(real.get(), &named) != 0 || !SameFile(named, st)) {
		*direct = true;
		return "";
	}
	return real.get();
}

FILE* OutputFile::Open(std::string* reason)
{
	std::string target = ReplacedFile(fPath, &fDirect, reason);
	if (fDirect) {
		if (IsStandardOutput(fPath))
			return fFile = stdout;
		int fd = open(fPath.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
		if (fd < 0 || (fFile = fdopen(fd, "wb")) == nullptr) {
			*reason = CannotBeWritten(errno);
			if (fd >= 0)
				close(fd);
		}
		return fFile;
	}
	if (target.empty())
		return nullptr;
	fTarget = target;
	struct stat st;
	// Success means that there is a file to replace, whose permission bits and owner Commit copies
	// to the temporary.
	fKeepMode = stat(fTarget.c_str(), &st) == 0;
	if (fKeepMode) {
		fMode = st.st_mode & 0777;
		fOwner = st.st_uid;
		fGroup = st.st_gid;
	}
	// The temporary must share the target's folder, since rename cannot cross file systems. For
	// "out.rsrc" the pattern is ".out.rsrc.XXXXXX", which mkstemp fills in within the string.
	fTemporary = FolderOf(fTarget) + "/." + std::filesystem::path(fTarget).filename().string()
		+ ".XXXXXX";
	int fd = mkstemp(fTemporary.data());
	if (fd < 0) {
		*reason = CannotBeWritten(errno);
		fTemporary.clear();
		return nullptr;
	}
	fFile = fdopen(fd, "wb");
	if (fFile == nullptr) {
		*reason = CannotBeWritten(errno);
		close(fd);
		unlink(fTemporary.c_str());
		fTemporary.clear();
	}
	return fFile;
}

bool OutputFile::Commit(std::string* reason)
{
	auto failed = [&](int error) {
		*reason = WriteFailure(error);
		return false;
	};
	if (fFile == nullptr)
		return failed(errno);
	if (fFile == stdout) {
		fFile = nullptr;
		errno = 0;
		if (fflush(stdout) == 0 && !ferror(stdout))
			return true;
		return failed(errno);
	}
	errno = 0;
	bool ok = fflush(fFile) == 0 && !ferror(fFile);
	if (fDirect) {
		// fclose may change errno, so the flush's error is kept first.
		int error = ok ? 0 : errno;
		bool closed = fclose(fFile) == 0;
		fFile = nullptr;
		if (ok && closed)
			return true;
		return failed(ok ? errno : error);
	}
	// The data must reach the disk before the rename; otherwise a crash could leave the new name
	// on an incomplete file.
	ok = ok && fsync(fileno(fFile)) == 0;
	int fd = fileno(fFile);
	if (fKeepMode) {
		// The file it replaces keeps its owner where that may be given.
		if (ok && fchown(fd, fOwner, fGroup) != 0)
			(void)!fchown(fd, static_cast<uid_t>(-1), fGroup);
		ok = ok && fchmod(fd, fMode) == 0;
	} else {
		// A new file gets the mode a new file would have.
		mode_t mask = umask(0);
		// The mask can be read only by setting it, so it is put back at once. With a mask of 022
		// the file gets 0644 in place of mkstemp's 0600.
		umask(mask);
		ok = ok && fchmod(fd, 0666 & ~mask) == 0;
	}
	int savedErrno = errno;
	ok = fclose(fFile) == 0 && ok;
	fFile = nullptr;
	if (ok && rename(fTemporary.c_str(), fTarget.c_str()) == 0) {
		fTemporary.clear();
		SyncFolder(FolderOf(fTarget));
		return true;
	}
	// Still true here means that the rename is what failed, so its errno is the one to report.
	if (ok)
		savedErrno = errno;
	unlink(fTemporary.c_str());
	fTemporary.clear();
	return failed(savedErrno);
}

bool FinishStandardOutput()
{
	errno = 0;
	if (fflush(stdout) == 0 && !ferror(stdout))
		return true;
	if (!sStandardOutputReported)
		Fail("standard output", OutputFile::WriteFailure(errno));
	// A second call still returns false but prints nothing more.
	sStandardOutputReported = true;
	return false;
}
