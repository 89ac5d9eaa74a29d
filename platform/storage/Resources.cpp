/*
 * Turns requests for a type and id or name into a position in the listing of a ResourceFile, which
 * does the reading and writing. SetTo has to succeed first: until then fFile is null and calls on
 * the object answer B_NO_INIT, false, 0 or null. The searches run from the front of the listing,
 * so among resources with equal keys the earliest one answers. CreateFile and CheckFile are static
 * and work without an object.
 */
#include "Resources.h"

#include <cstring>

#include "../support/GatheredData.h"
#include "File.h"
#include "detail/ResourceFile.h"

using platform::detail::ResourceFile;

namespace {

// Points into the resource's own string, so the caller must not keep it past a change to the
// listing; an empty name gives "", not null.
const char* NameOf(const ResourceFile::Resource& resource)
{
	return resource.name.c_str();
}

void Report(const ResourceFile::Resource& resource, type_code* type, int32* id,
	const char** name, size_t* length)
{
	if (type != nullptr)
		*type = resource.type;
	if (id != nullptr)
		*id = resource.id;
	if (name != nullptr)
		*name = NameOf(resource);
	if (length != nullptr)
		*length = resource.size;
}

// The position of the first resource that matches, or -1.
template <typename Match>
int32 FirstIndex(const ResourceFile* file, Match match)
{
	// A null file counts as no match, which lets callers pass fFile.get() untested.
	if (file == nullptr)
		return -1;
	for (int32 i = 0; i < file->CountResources(); i++) {
		if (match(*file->ResourceAt(i)))
			return i;
	}
	return -1;
}

int32 IndexOf(const ResourceFile* file, type_code type, int32 id)
{
	return FirstIndex(file, [&](const ResourceFile::Resource& resource) {
		return resource.type == type && resource.id == id;
	});
}

int32 IndexOf(const ResourceFile* file, type_code type, const char* name)
{
	// Comparing a string with a null pointer is undefined, so a null name finds nothing.
	if (name == nullptr)
		return -1;
	return FirstIndex(file, [&](const ResourceFile::Resource& resource) {
		return resource.type == type && resource.name == name;
	});
}

}  // namespace

BResources::BResources() = default;

BResources::BResources(const BFile* file, bool clobber)
{
	// A constructor returns no status; callers learn the outcome from InitCheck.
	SetTo(file, clobber);
}

// Defined here because the header only declares ResourceFile, and unique_ptr needs the complete
// type to delete it.
BResources::~BResources() = default;

status_t BResources::SetTo(const BFile* file, bool clobber)
{
	// The old file goes first, even if the new one is then refused. This also gives up its writer
	// lock, which would otherwise make reopening the same file for writing fail with B_BUSY.
	Unset();
	if (file == nullptr || file->InitCheck() != B_OK)
		return fStatus = B_BAD_VALUE;
	std::unique_ptr<ResourceFile> resources;
	uint32 leftOut = 0;
	status_t status = ResourceFile::Open(file->Descriptor(), file->PathName(), clobber, &resources,
		&leftOut);
	if (status != B_OK) {
		// fFile stays null here; only the status and this count outlive the refusal.
		fLeftOut = int32(leftOut);
		return fStatus = status;
	}
	fFile = std::move(resources);
	return fStatus = B_OK;
}

status_t BResources::CreateFile(const char* path)
{
	return ResourceFile::Create(path);
}

void BResources::Unset()
{
	fFile.reset();
	fStatus = B_NO_INIT;
	fLeftOut = 0;
}

status_t BResources::InitCheck() const
{
	return fStatus;
}

status_t BResources::AddResource(type_code type, int32 id, const void* data, size_t length,
	const char* name)
{
	if (!fFile)
		return B_NO_INIT;
	return fFile->AddResource(type, id, data, length, name);
}

status_t BResources::AddResource(type_code type, int32 id, const BGatheredData* data,
	const char* name)
{
	if (!fFile)
		return B_NO_INIT;
	if (data == nullptr)
		return B_BAD_VALUE;
	// Copies only the address and length pairs, so the gathered bytes must stay in place until the
	// call returns.
	std::vector<iovec> pieces(data->Pieces(), data->Pieces() + data->CountPieces());
	return fFile->AddResource(type, id, pieces, name);
}

status_t BResources::RemoveResource(type_code type, int32 id)
{
	if (!fFile)
		return B_NO_INIT;
	int32 index = IndexOf(fFile.get(), type, id);
	// Removes one match per call: if two resources share type and id, the second remains and is
	// found next time.
	return index < 0 ? B_ENTRY_NOT_FOUND : fFile->RemoveAt(index);
}

status_t BResources::RemoveResourceAt(int32 index)
{
	return fFile ? fFile->RemoveAt(index) : B_NO_INIT;
}

status_t BResources::ReplaceResourceAt(int32 index, const void* data, size_t length,
	const char* name)
{
	return fFile ? fFile->ReplaceAt(index, data, length, name) : B_NO_INIT;
}

status_t BResources::ReplaceResourceAt(int32 index, const BGatheredData* data, const char* name)
{
	if (!fFile)
		return B_NO_INIT;
	if (data == nullptr)
		return B_BAD_VALUE;
	std::vector<iovec> pieces(data->Pieces(), data->Pieces() + data->CountPieces());
	return fFile->ReplaceAt(index, pieces, name);
}

status_t BResources::RenameResourceAt(int32 index, int32 newId, const char* newName)
{
	return fFile ? fFile->RenameAt(index, newId, newName) : B_NO_INIT;
}

status_t BResources::CheckFile(const BFile* file, int32* count, std::string* fault,
	off_t* faultOffset)
{
	if (file == nullptr || file->InitCheck() != B_OK)
		return B_BAD_VALUE;
	if (!file->IsReadable())
		return B_NOT_ALLOWED;
	return ResourceFile::Check(file->Descriptor(), count, fault, faultOffset);
}

status_t BResources::CheckFile(const BFile* file, check_level level, int32* count,
	std::vector<CheckFinding>* faults, std::vector<CheckFinding>* warnings)
{
	// The outputs are reset before any check, so an early return leaves no results of a previous
	// call.
	if (faults != nullptr)
		faults->clear();
	if (warnings != nullptr)
		warnings->clear();
	if (count != nullptr)
		*count = 0;
	if (file == nullptr || file->InitCheck() != B_OK)
		return B_BAD_VALUE;
	if (!file->IsReadable())
		return B_NOT_ALLOWED;
	// Slot 0 takes faults and slot 1 warnings, the same order as in the array of destinations
	// below.
	std::vector<platform::detail::CheckFinding> found[2];
	status_t status = ResourceFile::Inspect(file->Descriptor(), level == B_CHECK_STRICT, count,
		&found[0], &found[1]);
	std::vector<CheckFinding>* into[2] = {faults, warnings};
	for (int i = 0; i < 2; i++) {
		if (into[i] == nullptr)
			continue;
		// Findings are handed over whatever the status, since B_BAD_DATA is just when the caller
		// needs them. The internal type differs from the public one, so each is converted.
		for (platform::detail::CheckFinding& finding : found[i])
			into[i]->push_back({std::move(finding.reason), off_t(finding.offset)});
	}
	return status;
}

bool BResources::IsLegacyFormat() const
{
	return fFile && fFile->IsLegacy();
}

status_t BResources::WriteCopyTo(int fd)
{
	return fFile ? fFile->WriteCopy(fd) : B_NO_INIT;
}

bool BResources::HasResource(type_code type, int32 id)
{
	return GetResourceInfo(type, id, nullptr, nullptr);
}

bool BResources::HasResource(type_code type, const char* name)
{
	return IndexOf(fFile.get(), type, name) >= 0;
}

bool BResources::GetResourceInfo(int32 index, type_code* typeFound, int32* idFound,
	const char** nameFound, size_t* lengthFound)
{
	if (!fFile)
		return false;
	const ResourceFile::Resource* resource = fFile->ResourceAt(index);
	if (resource == nullptr)
		return false;
	Report(*resource, typeFound, idFound, nameFound, lengthFound);
	return true;
}

bool BResources::GetResourceInfo(type_code type, int32 index, int32* idFound,
	const char** nameFound, size_t* lengthFound)
{
	if (!fFile || index < 0)
		return false;
	for (int32 i = 0; i < fFile->CountResources(); i++) {
		const ResourceFile::Resource* resource = fFile->ResourceAt(i);
		if (resource->type != type)
			continue;
		// Counts down over resources of this type only. With types A, B, A and index 1 for A,
		// position 0 lowers index to 0, position 1 is skipped and position 2 is reported.
		if (index-- == 0) {
			Report(*resource, nullptr, idFound, nameFound, lengthFound);
			return true;
		}
	}
	return false;
}

bool BResources::GetResourceInfo(type_code type, int32 id, const char** nameFound,
	size_t* lengthFound)
{
	int32 index = IndexOf(fFile.get(), type, id);
	if (index < 0)
		return false;
	Report(*fFile->ResourceAt(index), nullptr, nullptr, nameFound, lengthFound);
	return true;
}

int32 BResources::CountResources() const
{
	return fFile ? fFile->CountResources() : 0;
}

const void* BResources::LoadResource(type_code type, int32 id, size_t* outSize)
{
	int32 index = IndexOf(fFile.get(), type, id);
	// A null fFile gives index -1, so it is not dereferenced; when nothing matches, *outSize is
	// left untouched.
	return index < 0 ? nullptr : fFile->LoadResource(index, outSize);
}

const void* BResources::LoadResource(type_code type, const char* name, size_t* outSize)
{
	int32 index = IndexOf(fFile.get(), type, name);
	return index < 0 ? nullptr : fFile->LoadResource(index, outSize);
}

const void* BResources::LoadResourceAt(int32 index, size_t* outSize)
{
	return fFile && index >= 0 && index < fFile->CountResources()
		? fFile->LoadResource(index, outSize) : nullptr;
}

status_t BResources::ReadResource(type_code type, int32 id, void* data, off_t offset,
	size_t length)
{
	// Tested apart from the search, whose -1 could not tell a missing file from a missing
	// resource.
	if (!fFile)
		return B_NO_INIT;
	int32 index = IndexOf(fFile.get(), type, id);
	return index < 0 ? B_ENTRY_NOT_FOUND : fFile->ReadResource(index, data, offset, length);
}
