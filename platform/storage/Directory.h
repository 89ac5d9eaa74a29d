// A folder: opened by path or ref, its entries listed one by one.
#pragma once

#include <string>
#include <vector>

#include "Entry.h"

class BDirectory {
public:
	BDirectory();
	explicit BDirectory(const char* path);
	explicit BDirectory(const entry_ref* ref);
	explicit BDirectory(const BEntry* entry);
	~BDirectory();

	status_t InitCheck() const { return fStatus; }
	status_t SetTo(const char* path);
	status_t SetTo(const entry_ref* ref);
	status_t SetTo(const BEntry* entry);
	void Unset();

	// Iteration in the order the file system gives; "." and ".." skipped.
	status_t GetNextEntry(BEntry* entry, bool traverse = false);
	status_t GetNextRef(entry_ref* ref);
	status_t Rewind();
	int32 CountEntries();

	bool Contains(const char* path) const;
	status_t GetEntry(BEntry* entry) const;
	const char* PathName() const { return fPath.c_str(); }

private:
	status_t Load();
	// The next name in the listing, loading it first when needed.
	status_t NextName(std::string* name);

	std::string fPath;
	std::vector<std::string> fNames;
	size_t fNext = 0;
	bool fLoaded = false;
	status_t fStatus = B_NO_INIT;
};
