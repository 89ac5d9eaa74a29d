#include "detail/ResourceFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>

#include "detail/ErrnoStatus.h"
#include "detail/PathNames.h"
#include "detail/DurableIO.h"
#include "detail/ResourceLayout.h"

namespace platform::detail {

namespace {

constexpr uint64 kBase = ResourceLayout::kBase;
constexpr uint32 kEntrySize = ResourceLayout::kEntrySize;
constexpr uint32 kMaxResources = ResourceLayout::kMaxResources;
constexpr uint32 kCountField = ResourceLayout::kCountField;
constexpr uint32 kTablePointer = ResourceLayout::kTablePointer;
constexpr size_t kCopyChunk = 1 << 20;
// New data at least this large is written from where it lies, not copied.
constexpr size_t kDirectFrom = 64 * 1024;

uint32 DataStart(uint64 count)
{
	return ResourceLayout::DataStart(count);
}

uint64 EntryOffset(uint64 index)
{
	return ResourceLayout::EntryOffset(index);
}

void PutWord(uint8* at, uint32 value)
{
	ResourceLayout::PutWord(at, value);
}

// ---- file changes ------------------------------------------------------------

status_t WriteAt(int fd, uint64 position, const void* data, size_t length)
{
	return DurableIO::Write(fd, position, data, length);
}

status_t WriteWord(int fd, uint64 position, uint32 value)
{
	uint8 bytes[4];
	PutWord(bytes, value);
	return WriteAt(fd, position, bytes, 4);
}

status_t WritePair(int fd, uint64 position, uint32 first, uint32 second)
{
	uint8 bytes[8];
	PutWord(bytes, first);
	PutWord(bytes + 4, second);
	return WriteAt(fd, position, bytes, 8);
}

status_t WriteGatheredAt(int fd, uint64 position, const std::vector<iovec>& pieces)
{
	return DurableIO::WriteGathered(fd, position, pieces);
}

// Bytes from to to of the pieces' bytes taken one after another, as pieces.
std::vector<iovec> Slice(const std::vector<iovec>& pieces, uint64 from, uint64 to)
{
	std::vector<iovec> slice;
	uint64 at = 0;
	for (const iovec& piece : pieces) {
		uint64 end = at + piece.iov_len;
		if (end > from && at < to) {
			uint64 start = std::max(at, from);
			uint64 stop = std::min(end, to);
			slice.push_back({static_cast<uint8*>(piece.iov_base) + (start - at), size_t(stop - start)});
		}
		at = end;
	}
	return slice;
}

// The bytes the pieces hold together, which a resource's size must fit.
status_t GatheredLength(const std::vector<iovec>& pieces, size_t* length)
{
	size_t total = 0;
	for (const iovec& piece : pieces) {
		if (piece.iov_base == nullptr && piece.iov_len > 0)
			return B_BAD_VALUE;
		if (piece.iov_len > UINT32_MAX - total)
			return B_BAD_VALUE;
		total += piece.iov_len;
	}
	*length = total;
	return B_OK;
}

// One piece for data held in one run.
std::vector<iovec> OnePiece(const void* data, size_t length)
{
	if (length == 0)
		return {};
	return {iovec{const_cast<void*>(data), length}};
}

status_t SyncFile(int fd)
{
	return DurableIO::Sync(fd);
}

status_t TruncateFile(int fd, uint64 size)
{
	return DurableIO::Truncate(fd, size);
}

status_t ReadAt(int fd, uint64 position, void* data, size_t length)
{
	return DurableIO::Read(fd, position, data, length);
}

// ---- reading -----------------------------------------------------------------

// What the header, index and info table say, checked against the file.
struct Layout {
	std::vector<ResourceEntry> entries;
	ResourceLayout::Head head;
};

// Reads the three parts a listing is made of, each checked before the next
// is read, so that a hostile header cannot make it read more than the file.
status_t ReadLayout(int fd, uint64 fileSize, bool strict, Layout* layout, LayoutFault* fault)
{
	uint8 start[ResourceLayout::kHeadSize] = {};
	if (fileSize >= sizeof(start)) {
		if (status_t status = ReadAt(fd, 0, start, sizeof(start)); status != B_OK)
			return status;
	}
	ResourceLayout::Head& head = layout->head;
	if (status_t status = ResourceLayout::ParseHead(start, fileSize, &head, fault); status != B_OK)
		return status;
	// Both sizes are now known to fit in the file.
	std::vector<uint8> entries(kEntrySize * size_t(head.count));
	if (status_t status = ReadAt(fd, kBase + EntryOffset(0), entries.data(), entries.size());
		status != B_OK)
		return status;
	std::vector<uint8> table(head.tableSize);
	if (status_t status = ReadAt(fd, kBase + head.tableOffset, table.data(), table.size());
		status != B_OK)
		return status;
	return ResourceLayout::ParseBody(head, entries, table, fileSize, strict, &layout->entries,
		fault);
}

}  // namespace

// ---- hooks ---------------------------------------------------------------------

void ResourceFile::InjectFault(int32 step, StorageFault fault, uint32 keptChanges)
{
	DurableIO::InjectFault(step, fault, keptChanges);
}

int32 ResourceFile::MutationCount()
{
	return DurableIO::MutationCount();
}

void ResourceFile::CutPower()
{
	DurableIO::CutPower();
}

// ---- life ----------------------------------------------------------------------

ResourceFile::~ResourceFile()
{
	Release();
}

status_t ResourceFile::Open(int fd, const char* path, bool clobber,
	std::unique_ptr<ResourceFile>* result)
{
	if (result == nullptr)
		return B_BAD_VALUE;
	result->reset();
	std::unique_ptr<ResourceFile> file(new ResourceFile());
	if (status_t status = file->Adopt(fd, path, clobber); status != B_OK)
		return status;
	*result = std::move(file);
	return B_OK;
}

status_t ResourceFile::Adopt(int fd, const char* path, bool clobber)
{
	int flags = fcntl(fd, F_GETFL);
	if (flags < 0)
		return B_FILE_ERROR;
	int access = flags & O_ACCMODE;
	// Resources are read back from the file, so it must be readable.
	if (access == O_WRONLY)
		return B_NOT_ALLOWED;
	fWritable = access == O_RDWR;
	if (path != nullptr && path[0] != '\0') {
		std::unique_ptr<char, decltype(&free)> real(realpath(path, nullptr), &free);
		fPath = real ? real.get() : path;
	}

	// A writer opens a description of its own: its lock then lasts exactly
	// as long as this object, and no positioned write follows an append mode.
	// A reader shares the caller's unless that appends.
	if (fWritable || (flags & O_APPEND)) {
		std::string self = "/proc/self/fd/" + std::to_string(fd);
		fFd = open(self.c_str(), (fWritable ? O_RDWR : O_RDONLY) | O_CLOEXEC | O_NOCTTY);
	}
	if (fFd < 0) {
		fFd = fcntl(fd, F_DUPFD_CLOEXEC, 0);
		if (flags & O_APPEND)
			fWritable = false;
	}
	if (fFd < 0)
		return StatusFromErrno(errno);

	struct stat st;
	if (fstat(fFd, &st) != 0)
		return StatusFromErrno(errno);
	if (!S_ISREG(st.st_mode))
		return B_UNSUPPORTED_FILE_TYPE;
	if (fWritable) {
		if (status_t status = TakeWriterLock(); status != B_OK)
			return status;
		if (fstat(fFd, &st) != 0)
			return StatusFromErrno(errno);
		RemoveStaleTemporaries();
	}
	fFileSize = uint64(st.st_size);

	if (clobber) {
		if (!fWritable)
			return B_NOT_ALLOWED;
		return WriteEmpty();
	}
	if (fFileSize == 0)
		return B_BAD_DATA;
	return Parse();
}

namespace {

// An exclusive lock on the open file, refused at once when another holds
// one. Open file description locks belong to this object's descriptor alone;
// where the kernel has none, flock does the same.
status_t LockExclusively(int fd)
{
	struct flock lock = {};
	lock.l_type = F_WRLCK;
	lock.l_whence = SEEK_SET;
	if (fcntl(fd, F_OFD_SETLK, &lock) == 0)
		return B_OK;
	if (errno == EAGAIN || errno == EACCES)
		return B_BUSY;
	if (errno != EINVAL)
		return StatusFromErrno(errno);
	if (flock(fd, LOCK_EX | LOCK_NB) == 0)
		return B_OK;
	if (errno == EWOULDBLOCK)
		return B_BUSY;
	// A file system that keeps no locks at all cannot keep writers apart;
	// refusing would make every file on it read-only.
	if (errno == ENOLCK || errno == EOPNOTSUPP || errno == ENOSYS)
		return B_OK;
	return StatusFromErrno(errno);
}

bool SameFile(const struct stat& a, const struct stat& b)
{
	return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

constexpr int kLockTries = 8;

}  // namespace

// Between opening and locking, another writer may have renamed a new file
// over this one and let it go: then the name leads to that file, which is
// the one to hold. A writer that keeps replacing it makes this one busy.
status_t ResourceFile::TakeWriterLock()
{
	for (int attempt = 0; attempt < kLockTries; attempt++) {
		if (status_t status = LockExclusively(fFd); status != B_OK)
			return status;
		struct stat mine;
		if (fstat(fFd, &mine) != 0)
			return StatusFromErrno(errno);
		struct stat named;
		if (fPath.empty() || (mine.st_nlink > 0 && stat(fPath.c_str(), &named) == 0
			&& SameFile(mine, named)))
			return B_OK;
		if (mine.st_nlink > 0 && !CurrentPath().empty())
			return B_OK;   // moved, but still a named file
		if (stat(fPath.c_str(), &named) != 0)
			return B_ENTRY_NOT_FOUND;
		int fd = open(fPath.c_str(), O_RDWR | O_CLOEXEC | O_NOCTTY);
		if (fd < 0)
			return StatusFromErrno(errno);
		close(fFd);
		fFd = fd;
	}
	return B_BUSY;
}

std::string ResourceFile::TemporaryPrefix() const
{
	struct stat st;
	if (fstat(fFd, &st) != 0)
		return ".rsrc-";
	char prefix[64];
	snprintf(prefix, sizeof(prefix), ".rsrc-%llx-", static_cast<unsigned long long>(st.st_ino));
	return prefix;
}

// A rewrite's copy carries the number of the file it replaces in its name.
// Only the holder of this file's lock makes such copies, so one found while
// holding it was left by a writer that died.
void ResourceFile::RemoveStaleTemporaries() const
{
	std::string path = CurrentPath();
	if (path.empty())
		return;
	std::string folder = ParentOf(path);
	std::string prefix = TemporaryPrefix();
	DIR* dir = opendir(folder.c_str());
	if (dir == nullptr)
		return;
	std::vector<std::string> stale;
	while (dirent* entry = readdir(dir)) {
		std::string name = entry->d_name;
		if (name.size() == prefix.size() + 6 && name.compare(0, prefix.size(), prefix) == 0)
			stale.push_back(JoinPath(folder, name));
	}
	closedir(dir);
	for (const std::string& temporary : stale)
		unlink(temporary.c_str());
}

status_t ResourceFile::WriteEmpty()
{
	fResources.clear();
	std::vector<uint8> table = ResourceLayout::BuildInfoTable({});
	uint32 tableOffset = DataStart(0);
	std::vector<uint8> image = ResourceLayout::BuildAdminArea({}, tableOffset, uint32(table.size()));
	image.insert(image.end(), table.begin(), table.end());
	if (status_t status = WriteAt(fFd, 0, image.data(), image.size()); status != B_OK)
		return status;
	if (status_t status = TruncateFile(fFd, image.size()); status != B_OK)
		return status;
	if (status_t status = SyncFile(fFd); status != B_OK)
		return status;
	fHeaderCount = 0;
	fTableOffset = tableOffset;
	fTableSize = uint32(table.size());
	fFileSize = image.size();
	fCompact = true;
	fAppendable = true;
	return B_OK;
}

status_t ResourceFile::Parse()
{
	Layout layout;
	if (status_t status = ReadLayout(fFd, fFileSize, false, &layout, nullptr); status != B_OK)
		return status;
	fResources.clear();
	for (ResourceEntry& entry : layout.entries)
		fResources.push_back({std::move(entry), {}});
	fHeaderCount = layout.head.count;
	fTableOffset = layout.head.tableOffset;
	fTableSize = layout.head.tableSize;
	fCompact = IsCompact();
	fAppendable = IsAppendable();
	return B_OK;
}

status_t ResourceFile::Check(int fd, int32* count, std::string* reason, off_t* offset)
{
	struct stat st;
	if (fstat(fd, &st) != 0)
		return StatusFromErrno(errno);
	if (!S_ISREG(st.st_mode))
		return B_UNSUPPORTED_FILE_TYPE;
	Layout layout;
	LayoutFault fault{"the file ends early", uint64(st.st_size)};
	status_t status = ReadLayout(fd, uint64(st.st_size), true, &layout, &fault);
	if (status == B_BAD_DATA) {
		if (reason != nullptr)
			*reason = fault.reason;
		if (offset != nullptr)
			*offset = off_t(fault.offset);
		return status;
	}
	if (status != B_OK) {
		if (reason != nullptr)
			*reason = "the file could not be read";
		if (offset != nullptr)
			*offset = 0;
		return status;
	}
	if (count != nullptr)
		*count = int32(layout.entries.size());
	return B_OK;
}

// True when every index entry is named and the data lies back to back after
// the unknown section; *end is then where the data ends.
bool ResourceFile::BackToBack(uint64* end) const
{
	if (fHeaderCount != fResources.size())
		return false;
	uint64 at = DataStart(fResources.size());
	for (const Resource& resource : fResources) {
		if (resource.offset != at)
			return false;
		at += resource.size;
	}
	*end = at;
	return true;
}

// True when the file is exactly what this class writes for its listing: the
// data back to back, the info table right after it and nothing after the table.
bool ResourceFile::IsCompact() const
{
	uint64 end = 0;
	return BackToBack(&end) && fTableOffset == end && kBase + end + fTableSize == fFileSize;
}

// True when an add can go in place: the compact layout, but for bytes that
// an add that did not finish left after the data (the table among them,
// wherever it lies).
bool ResourceFile::IsAppendable() const
{
	uint64 end = 0;
	return BackToBack(&end) && fTableOffset >= end;
}

std::vector<ResourceEntry> ResourceFile::Listing() const
{
	return std::vector<ResourceEntry>(fResources.begin(), fResources.end());
}

void ResourceFile::Release()
{
	if (fFd < 0)
		return;
	if (fDirty && fWritable && !fCompact) {
		std::vector<Planned> plan = CurrentPlan();
		Rewrite(plan);
	}
	if (fDirty)
		SyncFile(fFd);
	close(fFd);
	fFd = -1;
}

// ---- queries -------------------------------------------------------------------

const ResourceFile::Resource* ResourceFile::ResourceAt(int32 index) const
{
	if (index < 0 || size_t(index) >= fResources.size())
		return nullptr;
	return &fResources[size_t(index)];
}

const void* ResourceFile::LoadResource(int32 index, size_t* size)
{
	if (index < 0 || size_t(index) >= fResources.size())
		return nullptr;
	Resource& resource = fResources[size_t(index)];
	if (!resource.data) {
		auto data = std::make_unique<std::vector<uint8>>(resource.size);
		if (ReadAt(fFd, kBase + resource.offset, data->data(), data->size()) != B_OK)
			return nullptr;
		resource.data = std::move(data);
	}
	if (size != nullptr)
		*size = resource.size;
	// A resource with no bytes still has an address, so callers can tell it
	// from a missing one.
	static const uint8 kNothing = 0;
	return resource.data->empty() ? &kNothing : resource.data->data();
}

status_t ResourceFile::ReadResource(int32 index, void* buffer, off_t offset, size_t length)
{
	const Resource* resource = ResourceAt(index);
	if (resource == nullptr)
		return B_ENTRY_NOT_FOUND;
	if (offset < 0 || uint64(offset) > resource->size || (buffer == nullptr && length > 0))
		return B_BAD_VALUE;
	length = size_t(std::min<uint64>(length, resource->size - uint64(offset)));
	if (length == 0)
		return B_OK;
	if (resource->data) {
		memcpy(buffer, resource->data->data() + offset, length);
		return B_OK;
	}
	return ReadAt(fFd, kBase + resource->offset + uint64(offset), buffer, length);
}

// ---- adding --------------------------------------------------------------------

status_t ResourceFile::CheckWritable() const
{
	if (fFd < 0)
		return B_NO_INIT;
	if (!fWritable)
		return B_NOT_ALLOWED;
	return B_OK;
}

status_t ResourceFile::MakeResource(type_code type, int32 id, size_t length, const char* name,
	ResourceEntry* resource)
{
	size_t nameLength = name ? strlen(name) : 0;
	if (nameLength + 1 > UINT16_MAX)
		return B_NAME_TOO_LONG;
	if (length > UINT32_MAX)
		return B_BAD_VALUE;
	resource->type = type;
	resource->id = id;
	resource->named = name != nullptr;
	resource->name = name ? std::string(name, nameLength) : std::string();
	resource->size = uint32(length);
	return B_OK;
}

// Offsets are 32-bit: the file, with the copy of the table that an append
// writes past its end, must stay addressable.
bool ResourceFile::Addressable(const std::vector<Planned>& plan)
{
	uint64 dataSum = 0;
	uint64 tableBound = 16;
	for (const Planned& planned : plan) {
		dataSum += planned.resource.size;
		tableBound += 23 + planned.resource.name.size();
	}
	return DataStart(plan.size()) + dataSum + 2 * tableBound <= UINT32_MAX;
}

std::vector<ResourceFile::Planned> ResourceFile::CurrentPlan() const
{
	std::vector<Planned> plan;
	for (size_t i = 0; i < fResources.size(); i++)
		plan.push_back({fResources[i], int32(i), {}});
	return plan;
}

status_t ResourceFile::AddResource(type_code type, int32 id, const void* data, size_t length,
	const char* name)
{
	if (data == nullptr && length > 0)
		return B_BAD_VALUE;
	return AddResource(type, id, OnePiece(data, length), name);
}

status_t ResourceFile::AddResource(type_code type, int32 id, const std::vector<iovec>& pieces,
	const char* name)
{
	if (status_t status = CheckWritable(); status != B_OK)
		return status;
	if (fResources.size() >= kMaxResources)
		return B_NOT_ALLOWED;
	size_t length = 0;
	if (status_t status = GatheredLength(pieces, &length); status != B_OK)
		return status;
	ResourceEntry resource;
	if (status_t status = MakeResource(type, id, length, name, &resource); status != B_OK)
		return status;

	std::vector<Planned> plan = CurrentPlan();
	plan.push_back({resource, -1, pieces});
	if (!Addressable(plan))
		return B_BAD_VALUE;

	if (status_t status = CheckNamed(); status != B_OK)
		return status;
	if (status_t status = SyncPendingName(); status != B_OK)
		return status;
	bool indexGrows = ResourceLayout::IndexSectionSize(fResources.size() + 1)
		!= ResourceLayout::IndexSectionSize(fResources.size());
	// The copy of the old table goes past everything in the file, dead bytes
	// included, and must stay addressable too.
	uint64 inPlaceEnd = fFileSize - kBase + length + 2 * uint64(fTableSize) + 39
		+ resource.name.size();
	bool inPlace = fAppendable && !indexGrows && inPlaceEnd <= UINT32_MAX;
	status_t status = inPlace ? AppendInPlace(std::move(resource), pieces) : Rewrite(plan);
	if (status == B_OK)
		fDirty = true;
	return status;
}

status_t ResourceFile::RemoveAt(int32 index)
{
	if (status_t status = CheckWritable(); status != B_OK)
		return status;
	if (ResourceAt(index) == nullptr)
		return B_BAD_INDEX;
	std::vector<Planned> plan = CurrentPlan();
	plan.erase(plan.begin() + index);
	return Change(plan);
}

status_t ResourceFile::ReplaceAt(int32 index, const void* data, size_t length, const char* name)
{
	if (data == nullptr && length > 0)
		return B_BAD_VALUE;
	return ReplaceAt(index, OnePiece(data, length), name);
}

status_t ResourceFile::ReplaceAt(int32 index, const std::vector<iovec>& pieces, const char* name)
{
	if (status_t status = CheckWritable(); status != B_OK)
		return status;
	const Resource* old = ResourceAt(index);
	if (old == nullptr)
		return B_BAD_INDEX;
	size_t length = 0;
	if (status_t status = GatheredLength(pieces, &length); status != B_OK)
		return status;
	ResourceEntry resource;
	if (status_t status = MakeResource(old->type, old->id, length, name, &resource); status != B_OK)
		return status;
	std::vector<Planned> plan = CurrentPlan();
	plan[size_t(index)] = {resource, -1, pieces};
	return Change(plan);
}

status_t ResourceFile::RenameAt(int32 index, int32 newId, const char* newName)
{
	if (status_t status = CheckWritable(); status != B_OK)
		return status;
	if (ResourceAt(index) == nullptr)
		return B_BAD_INDEX;
	if (newName != nullptr && strlen(newName) + 1 > UINT16_MAX)
		return B_NAME_TOO_LONG;
	std::vector<Planned> plan = CurrentPlan();
	ResourceEntry& resource = plan[size_t(index)].resource;
	resource.id = newId;
	if (newName != nullptr) {
		resource.name = newName;
		resource.named = true;
	}
	return Change(plan);
}

// Any change but an append moves data, so the file is written again whole.
status_t ResourceFile::Change(std::vector<Planned>& plan)
{
	if (!Addressable(plan))
		return B_BAD_VALUE;
	if (status_t status = CheckNamed(); status != B_OK)
		return status;
	if (status_t status = SyncPendingName(); status != B_OK)
		return status;
	status_t status = Rewrite(plan);
	if (status == B_OK)
		fDirty = true;
	return status;
}

// The new data and info table go where the data ends, over the old table
// and any bytes a change that did not finish left after the data (the old
// table may lie anywhere past the data). While they are written the old
// table lives on in a copy past everything, so that each moment's file names
// only bytes that are complete:
//   1. write the part of the run beyond the end of the file, the copy of the
//      old table and the new index entry (beyond the count, so unread); sync
//   2. point the index at the copy; sync
//   3. write the rest of the run, over the old table; sync
//   4. point the index at the new table, then raise the count; sync
//   5. cut the copy off.
// Either order of the two small writes in step 4 is readable: a table that
// names an index past the count is skipped, and an index entry that no info
// names is dropped.
status_t ResourceFile::AppendInPlace(ResourceEntry resource, const std::vector<iovec>& data)
{
	uint32 count = uint32(fResources.size());
	Span old;
	old.tableOffset = fTableOffset;
	old.tableSize = fTableSize;
	old.fileSize = fFileSize;
	uint64 areaEnd = fFileSize - kBase;
	uint32 dataEnd = DataEnd();

	old.table.resize(fTableSize);
	if (status_t status = ReadAt(fFd, kBase + fTableOffset, old.table.data(), old.table.size());
		status != B_OK)
		return status;
	uint64 slot = kBase + EntryOffset(count);
	if (status_t status = ReadAt(fFd, slot, old.slot, sizeof(old.slot)); status != B_OK)
		return status;

	resource.offset = dataEnd;
	uint32 dataSize = resource.size;
	fResources.push_back({std::move(resource), {}});
	std::vector<uint8> newTable = ResourceLayout::BuildInfoTable(Listing());
	uint32 newTableOffset = dataEnd + dataSize;
	uint64 runLength = uint64(dataSize) + newTable.size();
	uint64 newFileSize = kBase + dataEnd + runLength;
	old.copyOffset = std::max<uint64>(dataEnd + runLength, areaEnd);
	// The run's bytes inside the old file; put back if the add gives up.
	uint64 inside = std::min<uint64>(areaEnd - dataEnd, runLength);
	old.overwritten.resize(size_t(inside));
	if (status_t status = ReadAt(fFd, kBase + dataEnd, old.overwritten.data(), old.overwritten.size());
		status != B_OK) {
		fResources.pop_back();
		return status;
	}

	// The data and the new table form one run of bytes starting where the data ends.
	auto writeRun = [&](uint64 from, uint64 to) -> status_t {
		uint64 runStart = kBase + dataEnd;
		if (from < dataSize) {
			uint64 end = std::min<uint64>(to, dataSize);
			if (status_t status = WriteGatheredAt(fFd, runStart + from, Slice(data, from, end));
				status != B_OK)
				return status;
			from = end;
		}
		if (from < to) {
			if (status_t status = WriteAt(fFd, runStart + from, newTable.data() + (from - dataSize),
					to - from);
				status != B_OK)
				return status;
		}
		return B_OK;
	};
	uint8 entry[kEntrySize];
	ResourceLayout::PutEntry(entry, dataEnd, dataSize);

	status_t status = writeRun(inside, runLength);
	if (status == B_OK)
		status = WriteAt(fFd, kBase + old.copyOffset, old.table.data(), old.table.size());
	if (status == B_OK)
		status = WriteAt(fFd, slot, entry, sizeof(entry));
	if (status == B_OK)
		status = SyncFile(fFd);
	bool copyComplete = status == B_OK;
	if (status == B_OK)
		status = WritePair(fFd, kBase + kTablePointer, uint32(old.copyOffset), fTableSize);
	if (status == B_OK)
		status = SyncFile(fFd);
	if (status == B_OK)
		status = writeRun(0, inside);
	if (status == B_OK)
		status = SyncFile(fFd);
	// The last moment to give up: data for a file that lost its name goes nowhere.
	if (status == B_OK)
		status = CheckNamed();
	if (status == B_OK)
		status = WritePair(fFd, kBase + kTablePointer, newTableOffset, uint32(newTable.size()));
	if (status == B_OK)
		status = WriteWord(fFd, kBase + kCountField, count + 1);
	if (status == B_OK)
		status = SyncFile(fFd);
	if (status == B_OK)
		status = TruncateFile(fFd, newFileSize);
	if (status != B_OK) {
		fResources.pop_back();
		RestoreAfterAppend(old, copyComplete);
		return status;
	}
	fHeaderCount = count + 1;
	fTableOffset = newTableOffset;
	fTableSize = uint32(newTable.size());
	fFileSize = newFileSize;
	fCompact = true;
	fAppendable = true;
	return B_OK;
}

// Puts back every byte an unfinished append may have changed, in an order
// that keeps each moment's file readable, so a crash during the repair is
// harmless too. Once the copy of the old table is complete the index may
// point anywhere among the old table, the copy and the new table.
status_t ResourceFile::RestoreAfterAppend(const Span& old, bool copyComplete)
{
	uint32 count = uint32(fResources.size());
	status_t result = B_OK;
	auto keep = [&result](status_t status) {
		if (result == B_OK)
			result = status;
	};
	if (copyComplete) {
		keep(WriteWord(fFd, kBase + kCountField, count));
		keep(WritePair(fFd, kBase + kTablePointer, uint32(old.copyOffset), old.tableSize));
		keep(SyncFile(fFd));
		keep(WriteAt(fFd, kBase + DataEnd(), old.overwritten.data(), old.overwritten.size()));
		keep(SyncFile(fFd));
		keep(WritePair(fFd, kBase + kTablePointer, old.tableOffset, old.tableSize));
	}
	keep(WriteAt(fFd, kBase + EntryOffset(count), old.slot, kEntrySize));
	keep(SyncFile(fFd));
	keep(TruncateFile(fFd, old.fileSize));
	keep(SyncFile(fFd));
	if (result != B_OK) {
		fCompact = false;
		fAppendable = false;
	}
	return result;
}

// Where the data of the listed resources ends; they lie back to back.
uint32 ResourceFile::DataEnd() const
{
	uint64 at = DataStart(fResources.size());
	for (const Resource& resource : fResources)
		at += resource.size;
	return uint32(at);
}

// An add that writes to a file without a name would report data that went nowhere.
status_t ResourceFile::CheckNamed() const
{
	struct stat st;
	if (fstat(fFd, &st) != 0)
		return StatusFromErrno(errno);
	if (st.st_nlink == 0)
		return B_ENTRY_NOT_FOUND;
	return B_OK;
}

// A rename whose folder sync failed may not last; until a sync of the
// folder succeeds, no later change is reported as lasting either.
status_t ResourceFile::SyncPendingName()
{
	if (!fNameUnsynced)
		return B_OK;
	std::string path = CurrentPath();
	if (path.empty())
		return B_ENTRY_NOT_FOUND;
	if (status_t status = DurableIO::SyncFolder(ParentOf(path)); status != B_OK)
		return status;
	fNameUnsynced = false;
	return B_OK;
}

// ---- rewriting -----------------------------------------------------------------

namespace {

// Owner, mode and the user's extended attributes (the file type among them)
// go with the file's contents to the new file.
status_t CopyFileTraits(int from, int to)
{
	struct stat st;
	if (fstat(from, &st) != 0)
		return StatusFromErrno(errno);
	if (fchown(to, st.st_uid, st.st_gid) != 0) {
		// Only the superuser may give a file away; the mode still follows.
	}
	if (fchmod(to, st.st_mode & 07777) != 0)
		return StatusFromErrno(errno);

	ssize_t listSize = flistxattr(from, nullptr, 0);
	if (listSize < 0)
		return errno == ENOTSUP ? B_OK : StatusFromErrno(errno);
	std::vector<char> names(size_t(listSize) + 1);
	listSize = flistxattr(from, names.data(), names.size() - 1);
	if (listSize < 0)
		return StatusFromErrno(errno);
	for (ssize_t at = 0; at < listSize; at += ssize_t(strlen(names.data() + at)) + 1) {
		const char* name = names.data() + at;
		if (strncmp(name, "user.", 5) != 0)
			continue;
		ssize_t valueSize = fgetxattr(from, name, nullptr, 0);
		if (valueSize < 0)
			return StatusFromErrno(errno);
		std::vector<char> value(size_t(valueSize) + 1);
		valueSize = fgetxattr(from, name, value.data(), value.size() - 1);
		if (valueSize < 0)
			return StatusFromErrno(errno);
		if (fsetxattr(to, name, value.data(), size_t(valueSize), 0) != 0)
			return StatusFromErrno(errno);
	}
	return B_OK;
}

}  // namespace

std::string ResourceFile::CurrentPath() const
{
	struct stat mine;
	if (fstat(fFd, &mine) != 0)
		return std::string();
	auto isMine = [&mine](const std::string& path) {
		struct stat st;
		return !path.empty() && lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)
			&& st.st_dev == mine.st_dev && st.st_ino == mine.st_ino;
	};
	// The file may have been moved since it was opened; the kernel knows where.
	char link[4096];
	std::string self = "/proc/self/fd/" + std::to_string(fFd);
	ssize_t length = readlink(self.c_str(), link, sizeof(link) - 1);
	if (length > 0) {
		std::string path(link, size_t(length));
		if (isMine(path))
			return path;
	}
	return isMine(fPath) ? fPath : std::string();
}

status_t ResourceFile::WriteCompactCopy(int fd, std::vector<Planned>& plan,
	uint32* tableOffset, uint32* tableSize, uint64* fileSize)
{
	std::vector<ResourceEntry> layout;
	uint64 at = DataStart(plan.size());
	for (Planned& planned : plan) {
		planned.resource.offset = uint32(at);
		at += planned.resource.size;
		layout.push_back(planned.resource);
	}
	std::vector<uint8> table = ResourceLayout::BuildInfoTable(layout);

	// Everything goes out in large writes, however small the resources are.
	std::vector<uint8> pending = ResourceLayout::BuildAdminArea(layout, uint32(at), uint32(table.size()));
	uint64 pendingAt = 0;
	auto flush = [&]() -> status_t {
		if (pending.empty())
			return B_OK;
		status_t status = WriteAt(fd, pendingAt, pending.data(), pending.size());
		pendingAt += pending.size();
		pending.clear();
		return status;
	};
	for (const Planned& planned : plan) {
		const Resource* source = planned.source >= 0 ? &fResources[size_t(planned.source)] : nullptr;
		// New data goes straight from where it lies, after what is pending;
		// only a small one is gathered with the rest.
		if (source == nullptr && planned.resource.size >= kDirectFrom) {
			if (status_t status = flush(); status != B_OK)
				return status;
			if (status_t status = WriteGatheredAt(fd, pendingAt, planned.data); status != B_OK)
				return status;
			pendingAt += planned.resource.size;
			continue;
		}
		if (source == nullptr) {
			for (const iovec& piece : planned.data) {
				const uint8* bytes = static_cast<const uint8*>(piece.iov_base);
				pending.insert(pending.end(), bytes, bytes + piece.iov_len);
			}
			continue;
		}
		for (uint64 done = 0; done < planned.resource.size;) {
			size_t room = pending.size() < kCopyChunk ? kCopyChunk - pending.size() : 0;
			if (room == 0) {
				if (status_t status = flush(); status != B_OK)
					return status;
				continue;
			}
			size_t chunk = size_t(std::min<uint64>(room, planned.resource.size - done));
			size_t end = pending.size();
			pending.resize(end + chunk);
			if (source->data) {
				memcpy(pending.data() + end, source->data->data() + done, chunk);
			} else if (status_t status
				= ReadAt(fFd, kBase + source->offset + done, pending.data() + end, chunk);
				status != B_OK) {
				return status;
			}
			done += chunk;
		}
	}
	pending.insert(pending.end(), table.begin(), table.end());
	if (status_t status = flush(); status != B_OK)
		return status;
	*tableOffset = uint32(at);
	*tableSize = uint32(table.size());
	*fileSize = kBase + at + table.size();
	return B_OK;
}

// The whole file is written again beside the old one and renamed over it, so
// the name always leads to one complete file or the other. The copy has no
// name until it is complete and synced, where the file system allows; it is
// locked before it can be seen, so the lock passes to it with the name.
status_t ResourceFile::Rewrite(std::vector<Planned>& plan)
{
	std::string path = CurrentPath();
	if (path.empty())
		return B_ENTRY_NOT_FOUND;
	std::string folder = ParentOf(path);
	std::string prefix = TemporaryPrefix();

	int fd = -1;
	std::string temporary;
	if (status_t status = DurableIO::CreateTemporary(folder, prefix, &fd, &temporary);
		status != B_OK)
		return status;
	auto discard = [&](status_t status) {
		close(fd);
		if (!temporary.empty())
			unlink(temporary.c_str());
		return status;
	};

	uint32 tableOffset = 0;
	uint32 tableSize = 0;
	uint64 fileSize = 0;
	status_t status = LockExclusively(fd);
	if (status == B_OK)
		status = WriteCompactCopy(fd, plan, &tableOffset, &tableSize, &fileSize);
	if (status == B_OK)
		status = CopyFileTraits(fFd, fd);
	if (status == B_OK)
		status = SyncFile(fd);
	if (status == B_OK && CurrentPath() != path)
		status = B_ENTRY_NOT_FOUND;
	if (status == B_OK && temporary.empty())
		status = DurableIO::LinkTemporary(fd, folder, prefix, &temporary);
	if (status == B_OK)
		status = DurableIO::Rename(temporary, path);
	if (status != B_OK)
		return discard(status);

	// The new file holds the name now: whatever the folder sync says, it is
	// the file this object reads and changes from here on.
	status_t lasting = DurableIO::SyncFolder(folder);
	fNameUnsynced = lasting != B_OK;

	close(fFd);
	fFd = fd;
	fPath = path;
	std::vector<Resource> resources;
	for (Planned& planned : plan) {
		Resource resource{planned.resource, {}};
		if (planned.source >= 0)
			resource.data = std::move(fResources[size_t(planned.source)].data);
		resources.push_back(std::move(resource));
	}
	fResources = std::move(resources);
	fHeaderCount = uint32(plan.size());
	fTableOffset = tableOffset;
	fTableSize = tableSize;
	fFileSize = fileSize;
	fCompact = true;
	fAppendable = true;
	return lasting;
}

}  // namespace platform::detail
