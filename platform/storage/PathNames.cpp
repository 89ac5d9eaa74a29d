/*
 * Joins, splits and normalizes path strings, and extracts paths from entries, refs and folders.
 * Most failures are reported as an empty string, which callers must test for; ResolvePath turns it
 * into a status. Only the working folder lookup behind AbsolutePath asks the system directly.
 */
#include "detail/PathNames.h"

#include <unistd.h>

#include <memory>
#include <vector>

#include "Directory.h"
#include "Entry.h"

namespace platform::detail {

namespace {

std::string WorkingFolder()
{
	// With a null buffer getcwd allocates the result itself, so it is released with free.
	std::unique_ptr<char, decltype(&free)> cwd(getcwd(nullptr, 0), &free);
	return cwd ? std::string(cwd.get()) : std::string();
}

std::string DropTrailingSlashes(std::string path)
{
	// Stops at one character, so "/" survives and "//" becomes "/".
	while (path.size() > 1 && path.back() == '/')
		path.pop_back();
	return path;
}

}  // namespace

std::string AbsolutePath(const std::string& path)
{
	if (path.empty())
		return std::string();
	if (path[0] == '/')
		return DropTrailingSlashes(path);
	std::string cwd = WorkingFolder();
	if (cwd.empty())
		return std::string();
	return DropTrailingSlashes(JoinPath(cwd, path));
}

// Splits at slashes and keeps a stack of names: "/a//b/../c" becomes "/a/c". Since links aren't
// followed, ".." after a symbolic link may name a different folder than the kernel would reach.
std::string NormalizePath(const std::string& absolutePath)
{
	std::vector<std::string> parts;
	size_t start = 0;
	while (start <= absolutePath.size()) {
		size_t slash = absolutePath.find('/', start);
		if (slash == std::string::npos)
			slash = absolutePath.size();
		std::string part = absolutePath.substr(start, slash - start);
		if (part == "..") {
			// At the root ".." has nothing to remove, so "/../a" gives "/a".
			if (!parts.empty())
				parts.pop_back();
		} else if (!part.empty() && part != ".") {
			parts.push_back(std::move(part));
		}
		start = slash + 1;
	}
	std::string result;
	for (const std::string& part : parts)
		result += "/" + part;
	return result.empty() ? std::string("/") : result;
}

std::string JoinPath(const std::string& folder, const std::string& leaf)
{
	if (leaf.empty())
		return folder;
	// A folder that already ends in a slash gets no second one: "/" and "a" give "/a".
	if (folder.empty() || folder.back() == '/')
		return folder + leaf;
	return folder + "/" + leaf;
}

std::string LeafOf(const std::string& absolutePath)
{
	size_t slash = absolutePath.rfind('/');
	if (slash == std::string::npos)
		return absolutePath;
	return absolutePath.substr(slash + 1);
}

std::string ParentOf(const std::string& absolutePath)
{
	if (absolutePath.empty() || absolutePath == "/")
		return std::string();
	size_t slash = absolutePath.rfind('/');
	if (slash == std::string::npos)
		return std::string();
	// The root's slash is its whole name, so "/a" gives "/" where substr would give "".
	if (slash == 0)
		return "/";
	return absolutePath.substr(0, slash);
}

// A null or empty path leaves *absolute untouched; an unknown working folder leaves it empty.
status_t ResolvePath(const char* path, std::string* absolute)
{
	if (path == nullptr || path[0] == '\0')
		return B_BAD_VALUE;
	*absolute = AbsolutePath(path);
	if (absolute->empty())
		return B_ENTRY_NOT_FOUND;
	return B_OK;
}

std::string PathOf(const entry_ref* ref)
{
	if (ref == nullptr || !ref->IsValid())
		return std::string();
	return ref->Path();
}

std::string PathOf(const BEntry* entry)
{
	entry_ref ref;
	if (entry == nullptr || entry->GetRef(&ref) != B_OK)
		return std::string();
	return PathOf(&ref);
}

std::string PathIn(const BDirectory* dir, const char* path)
{
	// An absolute path doesn't need the folder, so dir may be null here.
	if (path != nullptr && path[0] == '/')
		return path;
	if (dir == nullptr || dir->InitCheck() != B_OK || path == nullptr)
		return std::string();
	return JoinPath(dir->PathName(), path);
}

}  // namespace platform::detail
