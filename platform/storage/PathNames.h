// Lexical work on path strings shared by the storage kit's classes.
#pragma once

#include <string>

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

}  // namespace platform::detail
