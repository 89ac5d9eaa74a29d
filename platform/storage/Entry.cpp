/*
 * Keeps one absolute path and a status, and asks the file system anew on each query, so nothing
 * about the file itself is cached. The other constructors and SetTo forms all end in SetTo(path),
 * which stores the path only after its checks pass. Methods that use the stored path first test
 * that fStatus is B_OK.
 */
#include "Entry.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <memory>

#include "detail/ErrnoStatus.h"
#include "Path.h"
#include "detail/PathNames.h"
#include "StorageDefs.h"

using platform::detail::StatusFromErrno;

namespace {

// Follows a chain of links to what it ends at; a dangling link stays as it is.
std::string Traverse(const std::string& path)
{
	// realpath allocates its result with malloc, hence free as the deleter; it gives null when the
	// target is missing.
	std::unique_ptr<char, decltype(&free)> real(realpath(path.c_str(), nullptr), &free);
	return real ? std::string(real.get()) : path;
}

// lstat looks at a link itself, so a dangling link still counts as existing.
bool LStat(const std::string& path, struct stat* st)
{
	return !path.empty() && lstat(path.c_str(), st) == 0;
}

}  // namespace

BEntry::BEntry() = default;

BEntry::BEntry(const char* path, bool traverse)
{
	SetTo(path, traverse);
}

BEntry::BEntry(const entry_ref* ref, bool traverse)
{
	SetTo(ref, traverse);
}

BEntry::BEntry(const BDirectory* dir, const char* path, bool traverse)
{
	SetTo(dir, path, traverse);
}

BEntry::~BEntry() = default;

status_t BEntry::SetTo(const char* path, bool traverse)
{
	Unset();
	std::string absolute;
	if (status_t status = platform::detail::ResolvePath(path, &absolute); status != B_OK)
		return fStatus = status;
	absolute = platform::detail::NormalizePath(absolute);
	struct stat st;
	// Only a link in the last position triggers resolving; a path that merely passes through
	// linked folders keeps its spelling.
	if (traverse && LStat(absolute, &st) && S_ISLNK(st.st_mode))
		absolute = Traverse(absolute);

	// The entry itself may be missing, but the folder that would hold it must exist.
	std::string parent = platform::detail::ParentOf(absolute);
	if (!parent.empty()) {
		// Unlike LStat, stat follows links, so a link to a folder will do as the parent.
		if (stat(parent.c_str(), &st) != 0)
			return fStatus = StatusFromErrno(errno);
		if (!S_ISDIR(st.st_mode))
			return fStatus = B_NOT_A_DIRECTORY;
	}
	fPath = absolute;
	return fStatus = B_OK;
}

status_t BEntry::SetTo(const entry_ref* ref, bool traverse)
{
	return SetTo(platform::detail::PathOf(ref).c_str(), traverse);
}

status_t BEntry::SetTo(const BDirectory* dir, const char* path, bool traverse)
{
	return SetTo(platform::detail::PathIn(dir, path).c_str(), traverse);
}

void BEntry::Unset()
{
	fPath.clear();
	fStatus = B_NO_INIT;
}

bool BEntry::Exists() const
{
	struct stat st;
	return fStatus == B_OK && LStat(fPath, &st);
}

bool BEntry::IsFile() const
{
	struct stat st;
	return fStatus == B_OK && LStat(fPath, &st) && S_ISREG(st.st_mode);
}

bool BEntry::IsDirectory() const
{
	struct stat st;
	return fStatus == B_OK && LStat(fPath, &st) && S_ISDIR(st.st_mode);
}

bool BEntry::IsSymLink() const
{
	struct stat st;
	return fStatus == B_OK && LStat(fPath, &st) && S_ISLNK(st.st_mode);
}

status_t BEntry::GetRef(entry_ref* ref) const
{
	if (ref == nullptr)
		return B_BAD_VALUE;
	if (fStatus != B_OK)
		return B_NO_INIT;
	std::string parent = platform::detail::ParentOf(fPath);
	// The root has no parent; it becomes directory "/" with an empty name, which entry_ref::Path
	// turns back into "/".
	if (parent.empty())
		*ref = entry_ref("/", "");
	else
		*ref = entry_ref(parent, platform::detail::LeafOf(fPath));
	return B_OK;
}

status_t BEntry::GetPath(BPath* path) const
{
	if (path == nullptr)
		return B_BAD_VALUE;
	if (fStatus != B_OK)
		return B_NO_INIT;
	return path->SetTo(fPath.c_str());
}

status_t BEntry::GetParent(BEntry* entry) const
{
	if (entry == nullptr)
		return B_BAD_VALUE;
	if (fStatus != B_OK)
		return B_NO_INIT;
	std::string parent = platform::detail::ParentOf(fPath);
	if (parent.empty())
		return B_ENTRY_NOT_FOUND;
	// The parent is a local copy, so entry may be this very object although SetTo clears fPath
	// first.
	return entry->SetTo(parent.c_str());
}

status_t BEntry::GetName(char* buffer) const
{
	if (buffer == nullptr)
		return B_BAD_VALUE;
	if (fStatus != B_OK)
		return B_NO_INIT;
	std::string leaf = platform::detail::LeafOf(fPath);
	size_t length = std::min(leaf.size(), size_t(B_FILE_NAME_LENGTH - 1));
	memcpy(buffer, leaf.data(), length);
	buffer[length] = '\0';
	return B_OK;
}

const char* BEntry::Name() const
{
	if (fStatus != B_OK)
		return nullptr;
	// In "/home/a.txt" the last slash is at 5, so the name starts at 6. The pointer goes into
	// fPath and lasts only until the entry is set again, unset or destroyed.
	return fPath.c_str() + fPath.rfind('/') + 1;
}

status_t BEntry::Remove()
{
	if (fStatus != B_OK)
		return B_NO_INIT;
	struct stat st;
	if (!LStat(fPath, &st))
		return StatusFromErrno(errno);
	// rmdir takes only an empty folder, and unlink removes a link rather than its target. fPath
	// stays set afterwards.
	int result = S_ISDIR(st.st_mode) ? rmdir(fPath.c_str()) : unlink(fPath.c_str());
	return result == 0 ? B_OK : StatusFromErrno(errno);
}
