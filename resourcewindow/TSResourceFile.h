// The main window's resource file, apart from showing it in the log: binding
// a resource file object to a chosen file or to a newly made one, and reading
// one resource as the texts its description shows.
#pragma once

#include <support/SupportDefs.h>

#include <memory>
#include <string>

class BResources;
struct entry_ref;

class TSResourceFile {
public:
	// One resource as its description in the log shows it.
	struct Description {
		size_t length = 0;
		std::string type;
		std::string id;
		std::string name;
	};

	// Binds resources to the existing file ref names, opened for reading and
	// writing, keeping the resources it holds.
	static status_t Open(const entry_ref& ref, BResources* resources);

	// Makes name in directory an empty resource file, reusing a file of that
	// name, and gives it the resource file type. *resources is set only when
	// the file is bound; a file made before a later step failed stays on disk.
	static status_t Create(const entry_ref& directory, const char* name,
		std::unique_ptr<BResources>* resources);

	// False when resources holds nothing at index (or is none).
	static bool Describe(BResources* resources, int32 index, Description* description);
};
