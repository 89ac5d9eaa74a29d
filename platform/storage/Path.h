// An absolute path. With normalize false the path is taken as given (only
// joined); with normalize true ".", ".." and repeated slashes are resolved.
#pragma once

#include <string>

#include "Entry.h"

class BDirectory;

class BPath {
public:
	BPath();
	explicit BPath(const char* path, const char* leaf = nullptr, bool normalize = false);
	BPath(const BDirectory* dir, const char* leaf, bool normalize = false);
	explicit BPath(const entry_ref* ref);
	BPath(const BPath& other) = default;
	BPath& operator=(const BPath& other) = default;
	~BPath();

	status_t InitCheck() const { return fStatus; }
	status_t SetTo(const char* path, const char* leaf = nullptr, bool normalize = false);
	status_t SetTo(const BDirectory* dir, const char* leaf, bool normalize = false);
	status_t SetTo(const entry_ref* ref);
	void Unset();
	status_t Append(const char* path, bool normalize = false);

	const char* Path() const;   // null when not initialised
	const char* Leaf() const;
	status_t GetParent(BPath* path) const;

	bool operator==(const BPath& other) const { return fPath == other.fPath; }
	bool operator!=(const BPath& other) const { return !(*this == other); }

private:
	std::string fPath;
	status_t fStatus = B_NO_INIT;
};
