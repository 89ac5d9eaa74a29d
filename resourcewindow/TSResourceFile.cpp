/*
 * Binds a BResources object to an existing or a newly made file, and turns the entry at one index
 * into texts ready to show. Failures come back as a status or as false, and Create() and
 * Describe() then leave the caller's output as it was.
 */
#include "TSResourceFile.h"

#include <codes/Codes.h>
#include <storage/Directory.h>
#include <storage/Entry.h>
#include <storage/File.h>
#include <storage/NodeInfo.h>
#include <storage/Path.h>
#include <storage/Resources.h>

#include <cstring>

namespace {

const char* const kResourceFileType = "application/x-be-resource";

// The name must stand for one entry inside the chosen folder.
bool IsUsableLeafName(const char* name)
{
	if (name == nullptr || name[0] == '\0')
		return false;
	if (strcmp(name, ".") == 0 || strcmp(name, "..") == 0)
		return false;
	return strchr(name, '/') == nullptr;
}

}  // namespace

status_t TSResourceFile::Open(const entry_ref& ref, BResources* resources)
{
	BFile file(&ref, B_READ_WRITE);
	status_t status = file.InitCheck();
	if (status != B_OK)
		return status;
	// The false keeps what the file already holds; Create() passes true to start empty.
	return resources->SetTo(&file, false);
}

status_t TSResourceFile::Create(const entry_ref& directory, const char* name,
	std::unique_ptr<BResources>* resources)
{
	// Checked before the disk is touched: a name such as "../x" would make the path built below
	// leave the chosen folder.
	if (!IsUsableLeafName(name))
		return B_BAD_VALUE;

	BDirectory folder;
	status_t status = folder.SetTo(&directory);
	if (status == B_OK)
		status = folder.InitCheck();
	if (status != B_OK)
		return status;

	BPath path;
	status = path.SetTo(&folder, name, false);
	if (status == B_OK)
		status = path.InitCheck();
	if (status != B_OK)
		return status;

	BFile file(path.Path(), B_READ_WRITE | B_CREATE_FILE);
	status = file.InitCheck();
	if (status != B_OK)
		return status;

	// Owned here until the bind succeeds, so an early return deletes it.
	auto created = std::make_unique<BResources>();
	status = created->SetTo(&file, true);
	if (status != B_OK)
		return status;

	BNodeInfo info;
	info.SetTo(&file);
	info.SetType(kResourceFileType);
	*resources = std::move(created);
	return B_OK;
}

bool TSResourceFile::Describe(BResources* resources, int32 index, Description* description)
{
	type_code type = 0;
	int32 id = 0;
	const char* name = nullptr;
	size_t length = 0;
	// A listing also ends here: ListResources() counts up from 0 until this gives false.
	if (resources == nullptr
		|| !resources->GetResourceInfo(index, &type, &id, &name, &length))
		return false;

	// One buffer serves both conversions, so the type must be copied out before the id overwrites
	// it.
	char text[256];
	description->length = length;
	TypeString(type, text);
	description->type = text;
	Long2Str(id, text);
	description->id = text;
	// Names in opened files can be longer than any fixed line buffer.
	description->name = name != nullptr ? name : "";
	return true;
}
