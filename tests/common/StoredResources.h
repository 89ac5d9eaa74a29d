// What a resource file holds, read back through the storage kit: every
// resource with its type, ID, name and bytes.
#pragma once

#include <storage/File.h>
#include <storage/Resources.h>

#include <string>
#include <vector>

struct Stored {
	type_code type;
	int32 id;
	std::string name;
	std::string data;
};

// Every resource of a file, in position order; empty when it is no resource file.
inline std::vector<Stored> ReadResources(const std::string& path)
{
	std::vector<Stored> all;
	BFile file(path.c_str(), B_READ_ONLY);
	BResources resources;
	if (resources.SetTo(&file, false) != B_OK)
		return all;
	type_code type;
	int32 id;
	const char* name;
	size_t length;
	for (int32 i = 0; resources.GetResourceInfo(i, &type, &id, &name, &length); i++) {
		size_t size = 0;
		const void* data = resources.LoadResource(type, id, &size);
		all.push_back({type, id, name != nullptr ? name : "",
			std::string(static_cast<const char*>(data), size)});
	}
	return all;
}
