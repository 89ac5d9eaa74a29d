/*
 * Reads folders into sorted rows for the panel and does its path arithmetic, keeping no state
 * between calls. Read() lists one folder, decides which entries count as folders, makes each name
 * displayable and sorts the result. Normalize(), Join(), Parent() and Leaf() work on the text
 * alone, so ".." after a symbolic link leads to the parent as written, not to that of the link's
 * target.
 */
#include "detail/FilePanelFolder.h"

#include <dirent.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <memory>

namespace platform::detail {

namespace {

struct DirCloser {
	// unique_ptr calls its deleter only for a non-null pointer, so a failed opendir() never
	// reaches closedir().
	void operator()(DIR* dir) const { closedir(dir); }
};

unsigned char LowerAscii(unsigned char c)
{
	return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c - 'A' + 'a') : c;
}

// The length of the valid UTF-8 sequence at text[i], or 0.
size_t SequenceLength(const std::string& text, size_t i)
{
	const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
	const unsigned char lead = byte(i);
	if (lead < 0x80)
		return 1;
	size_t length = 0;
	// The smallest code that needs this many bytes; anything lower is an overlong form.
	uint32 min = 0;
	if ((lead & 0xe0) == 0xc0) { length = 2; min = 0x80; }
	else if ((lead & 0xf0) == 0xe0) { length = 3; min = 0x800; }
	else if ((lead & 0xf8) == 0xf0) { length = 4; min = 0x10000; }
	else return 0;
	if (i + length > text.size())
		return 0;
	// Keeps the lead byte's payload bits. For E2 82 AC the length is 3, the mask 0x0f and the
	// start value 2; the two following bytes bring it to 0x82 and then 0x20ac.
	uint32 code = lead & (0x7f >> length);
	for (size_t k = 1; k < length; k++) {
		if ((byte(i + k) & 0xc0) != 0x80)
			return 0;
		code = (code << 6) | (byte(i + k) & 0x3f);
	}
	// Overlong forms, surrogates and values past Unicode are not characters.
	if (code < min || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff))
		return 0;
	return length;
}

}  // namespace

bool FilePanelFolder::NameLess(const std::string& a, const std::string& b)
{
	const size_t common = std::min(a.size(), b.size());
	for (size_t i = 0; i < common; i++) {
		const unsigned char x = LowerAscii(static_cast<unsigned char>(a[i]));
		const unsigned char y = LowerAscii(static_cast<unsigned char>(b[i]));
		if (x != y)
			return x < y;
	}
	if (a.size() != b.size())
		return a.size() < b.size();
	// Names that differ only in ASCII case, such as "Readme" and "readme", are ordered by their
	// bytes, so the sort has a definite order for them.
	return a < b;
}

bool FilePanelFolder::RowLess(const FilePanelEntry& a, const FilePanelEntry& b)
{
	if (a.isFolder != b.isFolder)
		return a.isFolder;
	return NameLess(a.name, b.name);
}

std::string FilePanelFolder::DisplayName(const std::string& bytes)
{
	std::string shown;
	shown.reserve(bytes.size());
	for (size_t i = 0; i < bytes.size();) {
		const size_t length = SequenceLength(bytes, i);
		if (length == 0) {
			// Each bad byte becomes one replacement character and only that byte is skipped, so
			// valid text after it survives. The row's name keeps the raw bytes, which are needed
			// to find the file again.
			shown += "\xef\xbf\xbd";
			i++;
			continue;
		}
		shown.append(bytes, i, length);
		i += length;
	}
	return shown;
}

status_t FilePanelFolder::Read(const std::string& folder, bool showHidden,
	std::vector<FilePanelEntry>* entries)
{
	// Cleared before the folder is opened, so a failure leaves no rows of an earlier folder
	// behind.
	entries->clear();
	std::unique_ptr<DIR, DirCloser> dir(opendir(folder.c_str()));
	if (!dir)
		return B_FROM_POSIX_ERROR(errno);

	while (const dirent* entry = readdir(dir.get())) {
		const std::string name = entry->d_name;
		if (name == "." || name == "..")
			continue;
		if (!showHidden && name[0] == '.')
			continue;
		FilePanelEntry row;
		row.name = name;
		row.display = DisplayName(name);
		// The type from readdir() saves a stat() for plain entries. Links need one to see their
		// target, and some file systems report no type at all.
		if (entry->d_type == DT_DIR)
			row.isFolder = true;
		else if (entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN)
			row.isFolder = IsFolder(Join(folder, name));   // a link to a folder is a folder
		entries->push_back(std::move(row));
	}
	std::sort(entries->begin(), entries->end(), RowLess);
	return B_OK;
}

std::string FilePanelFolder::Home()
{
	const char* home = getenv("HOME");
	// A HOME that is not absolute is passed over for the password database, and the root is the
	// last resort.
	if (home != nullptr && home[0] == '/')
		return Normalize(home);
	if (const passwd* user = getpwuid(getuid()); user != nullptr && user->pw_dir != nullptr
		&& user->pw_dir[0] == '/')
		return Normalize(user->pw_dir);
	return "/";
}

std::string FilePanelFolder::Normalize(const std::string& absolute)
{
	std::vector<std::string> parts;
	size_t start = 0;
	while (start <= absolute.size()) {
		size_t end = absolute.find('/', start);
		if (end == std::string::npos)
			end = absolute.size();
		const std::string part = absolute.substr(start, end - start);
		// Each ".." removes the part before it, and at the root it has no effect: "/a/./b//../c"
		// becomes "/a/c", and "/../x" becomes "/x".
		if (part == "..") {
			if (!parts.empty())
				parts.pop_back();
		} else if (!part.empty() && part != ".") {
			parts.push_back(part);
		}
		start = end + 1;
	}
	std::string path;
	for (const std::string& part : parts)
		path += "/" + part;
	return path.empty() ? "/" : path;
}

std::string FilePanelFolder::Resolve(const std::string& current, const std::string& typed)
{
	// Only "~" alone or before a slash means home; "~name" is an ordinary relative name. Empty
	// text resolves to the current folder.
	if (typed == "~")
		return Home();
	if (typed.rfind("~/", 0) == 0)
		return Normalize(Home() + typed.substr(1));
	if (!typed.empty() && typed[0] == '/')
		return Normalize(typed);
	return Normalize(current + "/" + typed);
}

std::string FilePanelFolder::Join(const std::string& folder, const std::string& leaf)
{
	if (folder.empty() || folder == "/")
		return "/" + leaf;
	return folder + "/" + leaf;
}

std::string FilePanelFolder::Parent(const std::string& path)
{
	// Expects a normalized path: a trailing slash would make the parent of "/a/b/" come out as
	// "/a/b".
	const size_t slash = path.rfind('/');
	if (slash == std::string::npos || slash == 0)
		return "/";
	return path.substr(0, slash);
}

std::string FilePanelFolder::Leaf(const std::string& path)
{
	if (path == "/")
		return "";
	const size_t slash = path.rfind('/');
	return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool FilePanelFolder::IsFolder(const std::string& path)
{
	struct stat info;
	// stat() follows links, so a link to a folder counts as one and a broken link does not.
	return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool FilePanelFolder::Exists(const std::string& path)
{
	struct stat info;
	// lstat() looks at the link itself, so a broken link still counts as a name in use.
	return lstat(path.c_str(), &info) == 0;
}

status_t FilePanelFolder::MakeFolder(const std::string& path)
{
	// The process's umask narrows these permissions. An existing name or a missing parent is an
	// error.
	if (mkdir(path.c_str(), 0777) != 0)
		return B_FROM_POSIX_ERROR(errno);
	return B_OK;
}

entry_ref FilePanelFolder::FolderRef(const std::string& folder)
{
	// The root has no leaf, so it is its own parent with an empty name.
	if (folder == "/")
		return entry_ref("/", "");
	return entry_ref(Parent(folder), Leaf(folder));
}

}  // namespace platform::detail
