// What a file panel knows about paths and folders: reading a folder into
// the rows it lists, in the order it lists them, and turning typed paths
// into absolute ones. Names are bytes; only their display is UTF-8.
#pragma once

#include <string>
#include <vector>

#include "../../support/SupportDefs.h"
#include "../../storage/Entry.h"

namespace platform::detail {

struct FilePanelEntry {
	std::string name;      // the bytes on disk
	std::string display;   // valid UTF-8 for drawing
	bool isFolder = false;
};

class FilePanelFolder {
public:
	// The rows of a folder: folders first, then files, each by name. B_OK,
	// or the reason it could not be read (entries then empty).
	static status_t Read(const std::string& folder, bool showHidden,
		std::vector<FilePanelEntry>* entries);

	// Case-insensitive in ASCII, then by bytes: the same order whatever the
	// locale, and a total one.
	static bool NameLess(const std::string& a, const std::string& b);
	static bool RowLess(const FilePanelEntry& a, const FilePanelEntry& b);
	// Invalid UTF-8 sequences become U+FFFD.
	static std::string DisplayName(const std::string& bytes);

	// "~" and "~/..." are the home folder; a relative path is taken from
	// current; ".", ".." and repeated slashes are resolved.
	static std::string Resolve(const std::string& current, const std::string& typed);
	static std::string Normalize(const std::string& absolute);
	static std::string Join(const std::string& folder, const std::string& leaf);
	static std::string Parent(const std::string& path);
	static std::string Leaf(const std::string& path);
	static std::string Home();
	static bool IsFolder(const std::string& path);
	static bool Exists(const std::string& path);
	// Makes one folder (not its parents). B_OK, or why it could not.
	static status_t MakeFolder(const std::string& path);

	// A folder as a ref: its parent and its leaf ("/" is "/" and "").
	static entry_ref FolderRef(const std::string& folder);
};

}  // namespace platform::detail
