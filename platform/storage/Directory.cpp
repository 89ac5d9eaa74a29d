/*
 * Keeps a folder as a checked path, not an open descriptor, and lists it from a snapshot of names.
 * The constructors go through SetTo, whose result stays in fStatus and gates the later calls. The
 * first request for an entry makes Load read the whole folder into fNames, and NextName then steps
 * fNext through it. GetNextEntry and GetNextRef share that one position, so mixing them skips
 * nothing and repeats nothing.
 */
#include "Directory.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <utility>

#include "detail/ErrnoStatus.h"
#include "detail/PathNames.h"

using platform::detail::StatusFromErrno;

namespace {

// Lets unique_ptr close the stream on every way out of Load.
struct FolderCloser {
	void operator()(DIR* dir) const { closedir(dir); }
};

}  // namespace

BDirectory::BDirectory() = default;

BDirectory::BDirectory(const char* path)
{
	SetTo(path);
}

BDirectory::BDirectory(const entry_ref* ref)
{
	SetTo(ref);
}

BDirectory::BDirectory(const BEntry* entry)
{
	SetTo(entry);
}

BDirectory::~BDirectory() = default;

status_t BDirectory::SetTo(const char* path)
{
	// Clearing first means a failed SetTo leaves no path or names of the previous folder behind.
	Unset();
	std::string absolute;
	if (status_t status = platform::detail::ResolvePath(path, &absolute); status != B_OK)
		return fStatus = status;
	absolute = platform::detail::NormalizePath(absolute);

	// Opening it proves it is a folder we may read, without a race between
	// looking and opening.
	int fd = open(absolute.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
	if (fd < 0)
		return fStatus = StatusFromErrno(errno);
	// Later calls open the folder again by path, so they can still fail if it is moved or removed.
	close(fd);
	fPath = absolute;
	return fStatus = B_OK;
}

status_t BDirectory::SetTo(const entry_ref* ref)
{
	return SetTo(platform::detail::PathOf(ref).c_str());
}

status_t BDirectory::SetTo(const BEntry* entry)
{
	return SetTo(platform::detail::PathOf(entry).c_str());
}

void BDirectory::Unset()
{
	fPath.clear();
	fNames.clear();
	fNext = 0;
	fLoaded = false;
	fStatus = B_NO_INIT;
}

status_t BDirectory::Load()
{
	if (fLoaded)
		return B_OK;
	std::unique_ptr<DIR, FolderCloser> dir(opendir(fPath.c_str()));
	if (!dir)
		return StatusFromErrno(errno);
	fNames.clear();
	while (struct dirent* entry = readdir(dir.get())) {
		std::string name = entry->d_name;
		if (name == "." || name == "..")
			continue;
		fNames.push_back(std::move(name));
	}
	fNext = 0;
	fLoaded = true;
	return B_OK;
}

status_t BDirectory::NextName(std::string* name)
{
	if (fStatus != B_OK)
		return B_NO_INIT;
	if (status_t status = Load(); status != B_OK)
		return status;
	if (fNext >= fNames.size())
		return B_ENTRY_NOT_FOUND;
	*name = fNames[fNext++];
	return B_OK;
}

status_t BDirectory::GetNextEntry(BEntry* entry, bool traverse)
{
	if (entry == nullptr)
		return B_BAD_VALUE;
	std::string name;
	if (status_t status = NextName(&name); status != B_OK)
		return status;
	std::string path = platform::detail::JoinPath(fPath, name);
	// The position has already advanced, so after a failure here the next call goes on to the
	// following name.
	return entry->SetTo(path.c_str(), traverse);
}

status_t BDirectory::GetNextRef(entry_ref* ref)
{
	if (ref == nullptr)
		return B_BAD_VALUE;
	std::string name;
	if (status_t status = NextName(&name); status != B_OK)
		return status;
	*ref = entry_ref(fPath, std::move(name));
	return B_OK;
}

status_t BDirectory::Rewind()
{
	if (fStatus != B_OK)
		return B_NO_INIT;
	fLoaded = false;
	fNames.clear();
	fNext = 0;
	return B_OK;
}

int32 BDirectory::CountEntries()
{
	if (fStatus != B_OK)
		return B_NO_INIT;
	// Drops the snapshot to count what is there now; an iteration under way starts over at the
	// first entry.
	Rewind();
	if (status_t status = Load(); status != B_OK)
		return status;
	return int32(fNames.size());
}

bool BDirectory::Contains(const char* path) const
{
	if (fStatus != B_OK || path == nullptr || path[0] == '\0')
		return false;
	std::string full = path[0] == '/'
		? platform::detail::NormalizePath(path)
		: platform::detail::NormalizePath(platform::detail::JoinPath(fPath, path));
	// The closing slash keeps /a/bc from passing as inside /a/b. The root already ends in one, and
	// the size test below excludes the root itself.
	std::string prefix = fPath == "/" ? fPath : fPath + "/";
	if (full.compare(0, prefix.size(), prefix) != 0 || full.size() == prefix.size())
		return false;
	struct stat st;
	// lstat does not follow a final symbolic link, so a dangling one still counts as contained.
	return lstat(full.c_str(), &st) == 0;
}

status_t BDirectory::GetEntry(BEntry* entry) const
{
	if (entry == nullptr)
		return B_BAD_VALUE;
	if (fStatus != B_OK)
		return B_NO_INIT;
	return entry->SetTo(fPath.c_str());
}
