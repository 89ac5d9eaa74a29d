// entry_ref names a file by its folder and its leaf name; BEntry is a
// location in the file system that may or may not exist.
#pragma once

#include <string>

#include "../support/SupportDefs.h"
#include "StorageDefs.h"

struct entry_ref {
	std::string directory;   // absolute path of the folder ("/" for the root)
	std::string name;        // leaf name, no '/'

	entry_ref() = default;
	entry_ref(std::string dir, std::string leaf) : directory(std::move(dir)), name(std::move(leaf)) {}

	// The leaf name, or "" for an empty ref.
	const char* Name() const { return name.c_str(); }
	// directory + "/" + name ("" for an empty ref).
	std::string Path() const
	{
		if (name.empty()) return directory;
		if (directory.empty() || directory == "/") return "/" + name;
		return directory + "/" + name;
	}
	bool IsValid() const { return !directory.empty(); }

	bool operator==(const entry_ref& o) const { return directory == o.directory && name == o.name; }
	bool operator!=(const entry_ref& o) const { return !(*this == o); }
	bool operator<(const entry_ref& o) const
	{
		return directory != o.directory ? directory < o.directory : name < o.name;
	}
};

class BPath;
class BDirectory;

class BEntry {
public:
	BEntry();
	explicit BEntry(const char* path, bool traverse = false);
	explicit BEntry(const entry_ref* ref, bool traverse = false);
	BEntry(const BDirectory* dir, const char* path, bool traverse = false);
	~BEntry();

	status_t InitCheck() const { return fStatus; }
	status_t SetTo(const char* path, bool traverse = false);
	status_t SetTo(const entry_ref* ref, bool traverse = false);
	status_t SetTo(const BDirectory* dir, const char* path, bool traverse = false);
	void Unset();

	bool Exists() const;
	bool IsFile() const;
	bool IsDirectory() const;
	bool IsSymLink() const;
	status_t GetRef(entry_ref* ref) const;
	status_t GetPath(BPath* path) const;
	status_t GetParent(BEntry* entry) const;
	status_t GetName(char* buffer) const;   // buffer of B_FILE_NAME_LENGTH
	const char* Name() const;
	status_t Remove();

private:
	std::string fPath;   // absolute, normalised
	status_t fStatus = B_NO_INIT;
};
