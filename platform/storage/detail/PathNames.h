// Work on path strings shared by the storage kit's classes: lexical, and
// the reading of the forms in which their SetTo methods take a location.
#pragma once

#include <string>

#include "../../support/SupportDefs.h"

struct entry_ref;
class BDirectory;
class BEntry;

namespace platform::detail {

// The path made absolute against the working folder, with trailing slashes
// dropped (except for the root). Empty when the working folder is unknown.
std::string AbsolutePath(const std::string& path);
// ".", ".." and repeated slashes resolved without touching the disk.
std::string NormalizePath(const std::string& absolutePath);
std::string JoinPath(const std::string& folder, const std::string& leaf);
// The last component ("" for the root) and everything before it ("/" for a
// top-level entry, "" for the root itself).
std::string LeafOf(const std::string& absolutePath);
std::string ParentOf(const std::string& absolutePath);

// A path argument checked and made absolute: B_BAD_VALUE for none or "",
// B_ENTRY_NOT_FOUND when the working folder is unknown.
status_t ResolvePath(const char* path, std::string* absolute);

// The path each location form names, or "" when it names none: every
// SetTo(const char* path) refuses "" as B_BAD_VALUE, as these forms refuse an
// invalid ref, entry or folder. A relative path counts from dir, an absolute
// one stands alone.
std::string PathOf(const entry_ref* ref);
std::string PathOf(const BEntry* entry);
std::string PathIn(const BDirectory* dir, const char* path);

}  // namespace platform::detail
