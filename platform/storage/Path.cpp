/*
 * Builds and holds one absolute path string, with a status saying whether it can be used. The
 * constructors, the other SetTo overloads and Append all end in the string form of SetTo, which
 * joins, makes absolute and optionally normalizes. A SetTo that fails leaves the path empty.
 */
#include "Path.h"

#include <string>

#include "Directory.h"
#include "detail/PathNames.h"

using platform::detail::AbsolutePath;
using platform::detail::JoinPath;
using platform::detail::NormalizePath;

BPath::BPath() = default;

BPath::BPath(const char* path, const char* leaf, bool normalize)
{
	SetTo(path, leaf, normalize);
}

BPath::BPath(const BDirectory* dir, const char* leaf, bool normalize)
{
	SetTo(dir, leaf, normalize);
}

BPath::BPath(const entry_ref* ref)
{
	SetTo(ref);
}

BPath::~BPath() = default;

status_t BPath::SetTo(const char* path, const char* leaf, bool normalize)
{
	Unset();
	if (path == nullptr || path[0] == '\0')
		return fStatus = B_BAD_VALUE;
	// A leaf is a name, or a path below the folder; an absolute one would
	// silently discard the folder.
	if (leaf != nullptr && leaf[0] == '/')
		return fStatus = B_BAD_VALUE;
	std::string full = AbsolutePath(leaf ? JoinPath(path, leaf) : std::string(path));
	if (full.empty())
		return fStatus = B_ENTRY_NOT_FOUND;
	fPath = normalize ? NormalizePath(full) : full;
	return fStatus = B_OK;
}

status_t BPath::SetTo(const BDirectory* dir, const char* leaf, bool normalize)
{
	// The string overload isn't reached here, so the old path has to be dropped explicitly.
	if (dir == nullptr || dir->InitCheck() != B_OK) {
		Unset();
		return fStatus = B_BAD_VALUE;
	}
	std::string folder = dir->PathName();
	return SetTo(folder.c_str(), leaf, normalize);
}

status_t BPath::SetTo(const entry_ref* ref)
{
	// A null or invalid ref gives an empty string, which SetTo turns into B_BAD_VALUE.
	return SetTo(platform::detail::PathOf(ref).c_str());
}

void BPath::Unset()
{
	fPath.clear();
	fStatus = B_NO_INIT;
}

status_t BPath::Append(const char* path, bool normalize)
{
	if (fStatus != B_OK)
		return B_BAD_VALUE;
	// Refused before anything changes, so the object keeps its path.
	if (path == nullptr || path[0] == '/')
		return B_BAD_VALUE;
	// SetTo clears fPath before reading its argument, so the folder is passed as a copy.
	std::string folder = fPath;
	return SetTo(folder.c_str(), path, normalize);
}

const char* BPath::Path() const
{
	return fStatus == B_OK ? fPath.c_str() : nullptr;
}

const char* BPath::Leaf() const
{
	if (fStatus != B_OK)
		return nullptr;
	// An absolute path has a slash, so rfind succeeds: "/a/b" gives "b", and the root gives "".
	return fPath.c_str() + fPath.rfind('/') + 1;
}

status_t BPath::GetParent(BPath* path) const
{
	if (path == nullptr)
		return B_BAD_VALUE;
	if (fStatus != B_OK)
		return B_NO_INIT;
	// The parent is a separate string, so path may be this same object.
	std::string parent = platform::detail::ParentOf(fPath);
	if (parent.empty()) {
		path->Unset();
		return B_ENTRY_NOT_FOUND;
	}
	return path->SetTo(parent.c_str());
}
