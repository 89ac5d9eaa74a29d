#include "detail/ResourceFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "detail/DurableIO.h"
#include "detail/ErrnoStatus.h"
#include "detail/InPlaceAppend.h"
#include "detail/PathNames.h"
#include "detail/ResourceCheck.h"
#include "detail/ResourceLayout.h"
#include "../support/ByteOrder.h"

namespace platform::detail {

namespace {

constexpr uint64 kBase = ResourceLayout::kBase;
constexpr uint32 kEntrySize = ResourceLayout::kEntrySize;
constexpr uint32 kMaxResources = ResourceLayout::kMaxResources;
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

// ---- file changes ------------------------------------------------------------

// ---- reading -----------------------------------------------------------------

// What the header, index and info table say, checked against the file.
struct Layout {
	std::vector<ResourceEntry> entries;
	ResourceLayout::Head head;
	ResourceLayout::Facts facts;
};

// Reads the three parts a listing is made of, each checked before the next
// is read, so that a hostile header cannot make it read more than the file.
status_t ReadLayout(int fd, uint64 imageAt, uint64 fileSize, bool strict, Layout* layout,
	LayoutFault* fault)
{
	uint8 start[ResourceLayout::kMaxHeadSize] = {};
	size_t startSize = size_t(std::min<uint64>(fileSize, sizeof(start)));
	if (status_t status = DurableIO::Read(fd, imageAt, start, startSize); status != B_OK)
		return status;
	ResourceLayout::Head& head = layout->head;
	if (status_t status = ResourceLayout::ParseHead(start, fileSize, &head, fault); status != B_OK)
		return status;
	// Both sizes are now known to fit in the file.
	std::vector<uint8> entries(kEntrySize * size_t(head.slots));
	if (status_t status
		= DurableIO::Read(fd, imageAt + head.base + EntryOffset(0), entries.data(), entries.size());
		status != B_OK)
		return status;
	std::vector<uint8> table(head.tableSize);
	if (status_t status
		= DurableIO::Read(fd, imageAt + head.base + head.tableOffset, table.data(), table.size());
		status != B_OK)
		return status;
	return ResourceLayout::ParseBody(head, entries, table, fileSize, strict, &layout->entries,
		fault, &layout->facts);
}

// ---- the journal of a rewrite in place -------------------------------------------

// A file that cannot be replaced is written again within itself: the whole
// new file first goes past everything it holds, at a sector boundary, and is
// synced; then a trailer naming it is written after it and synced, which is
// the commit point; then it is copied to the start, synced, and the file cut
// to its length. A reader that finds the trailer reads the new file from
// where the trailer says, so each moment shows the old file or the new one;
// the next writer finishes the copy.
constexpr char kJournalMagic[8] = {'R', 'S', 'J', 'O', 'U', 'R', 'N', 'L'};
constexpr size_t kTrailerSize = 8 + 8 + 8 + 8;
constexpr uint64 kJournalAlign = 4096;

struct Journal {
	uint64 at = 0;   // where the new file lies
	uint64 length = 0;
};

uint64 Fnv(const uint8* bytes, size_t length)
{
	uint64 hash = 14695981039346656037ull;
	for (size_t i = 0; i < length; i++)
		hash = (hash ^ bytes[i]) * 1099511628211ull;
	return hash;
}

std::vector<uint8> Trailer(const Journal& journal)
{
	std::vector<uint8> trailer(kTrailerSize);
	memcpy(trailer.data(), kJournalMagic, 8);
	WriteLE64(trailer.data() + 8, journal.at);
	WriteLE64(trailer.data() + 16, journal.length);
	WriteLE64(trailer.data() + 24, Fnv(trailer.data(), 24));
	return trailer;
}

// True when the file ends in a whole trailer whose new file lies before it,
// past the place it is copied to.
bool FindJournal(int fd, uint64 fileSize, Journal* journal)
{
	if (fileSize < kTrailerSize)
		return false;
	uint8 trailer[kTrailerSize];
	if (DurableIO::Read(fd, fileSize - kTrailerSize, trailer, sizeof(trailer)) != B_OK)
		return false;
	if (memcmp(trailer, kJournalMagic, 8) != 0 || ReadLE64(trailer + 24) != Fnv(trailer, 24))
		return false;
	Journal found{ReadLE64(trailer + 8), ReadLE64(trailer + 16)};
	if (found.length > found.at || found.at > fileSize
		|| fileSize - found.at != found.length + kTrailerSize)
		return false;
	*journal = found;
	return true;
}

// Where in the regular file fd the image a reader reads lies: the whole
// file, or the new file of a rewrite in place that was not copied home.
status_t FindImage(int fd, uint64* imageAt, uint64* fileSize)
{
	struct stat st;
	if (fstat(fd, &st) != 0)
		return StatusFromErrno(errno);
	if (!S_ISREG(st.st_mode))
		return B_UNSUPPORTED_FILE_TYPE;
	*imageAt = 0;
	*fileSize = uint64(st.st_size);
	Journal journal;
	if (FindJournal(fd, *fileSize, &journal)) {
		*imageAt = journal.at;
		*fileSize = journal.length;
	}
	return B_OK;
}

// Copies length bytes at from to the start of the file.
status_t CopyToStart(int fd, uint64 from, uint64 length)
{
	std::vector<uint8> chunk(size_t(std::min<uint64>(length, kCopyChunk)));
	for (uint64 done = 0; done < length;) {
		size_t size = size_t(std::min<uint64>(chunk.size(), length - done));
		if (status_t status = DurableIO::Read(fd, from + done, chunk.data(), size); status != B_OK)
			return status;
		if (status_t status = DurableIO::Write(fd, done, chunk.data(), size); status != B_OK)
			return status;
		done += size;
	}
	return B_OK;
}

// *cut tells whether the journal was cut off, the file at its start then
// being the new one (though perhaps not yet synced).
status_t FinishJournal(int fd, const Journal& journal, bool* cut = nullptr)
{
	status_t status = CopyToStart(fd, journal.at, journal.length);
	if (status == B_OK)
		status = DurableIO::Sync(fd);
	if (status == B_OK)
		status = DurableIO::Truncate(fd, journal.length);
	if (cut != nullptr)
		*cut = status == B_OK;
	if (status == B_OK)
		status = DurableIO::Sync(fd);
	return status;
}

}  // namespace

// ---- life ----------------------------------------------------------------------

ResourceFile::~ResourceFile()
{
	Release();
}

status_t ResourceFile::Open(int fd, const char* path, bool clobber,
	std::unique_ptr<ResourceFile>* result, uint32* leftOut)
{
	if (leftOut != nullptr)
		*leftOut = 0;
	if (result == nullptr)
		return B_BAD_VALUE;
	result->reset();
	std::unique_ptr<ResourceFile> file(new ResourceFile());
	if (status_t status = file->Adopt(fd, path, clobber); status != B_OK) {
		if (leftOut != nullptr)
			*leftOut = file->fLeftOut;
		return status;
	}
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

	Journal journal;
	if (!clobber && FindJournal(fFd, fFileSize, &journal)) {
		if (!fWritable) {
			fImageAt = journal.at;
		} else if (status_t status = FinishJournal(fFd, journal); status != B_OK) {
			return status;
		}
		fFileSize = journal.length;
	}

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
		if (status_t status = DurableIO::LockExclusively(fFd); status != B_OK)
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

// A rewrite's copy carries the number of the file it replaces in its name.
// Only the holder of this file's lock makes such copies, so one found while
// holding it was left by a writer that died.
void ResourceFile::RemoveStaleTemporaries() const
{
	std::string path = CurrentPath();
	if (path.empty())
		return;
	DurableIO::RemoveTemporaries(ParentOf(path), DurableIO::TemporaryPrefix(fFd));
}

std::vector<uint8> ResourceFile::EmptyImage()
{
	std::vector<uint8> table = ResourceLayout::BuildInfoTable({});
	std::vector<uint8> image
		= ResourceLayout::BuildAdminArea({}, DataStart(0), uint32(table.size()));
	image.insert(image.end(), table.begin(), table.end());
	return image;
}

// The file's name may be as new as its contents (New Resource creates it
// just before), so the folder is synced too: an empty file reported as made
// is still there after a power cut.
status_t ResourceFile::WriteEmpty()
{
	fResources.clear();
	std::vector<uint8> image = EmptyImage();
	if (status_t status = DurableIO::Write(fFd, 0, image.data(), image.size()); status != B_OK)
		return status;
	if (status_t status = DurableIO::Truncate(fFd, image.size()); status != B_OK)
		return status;
	if (status_t status = DurableIO::Sync(fFd); status != B_OK)
		return status;
	std::string path = CurrentPath();
	if (path.empty())
		return B_ENTRY_NOT_FOUND;
	if (status_t status = DurableIO::SyncFolder(ParentOf(path)); status != B_OK)
		return status;
	fHeaderCount = 0;
	fBase = kBase;
	fLegacy = false;
	fTableOffset = DataStart(0);
	fTableSize = uint32(image.size() - kBase - fTableOffset);
	fFileSize = image.size();
	fCompact = true;
	fAppendable = true;
	return B_OK;
}

// The file is made complete without a name, or under a temporary one, and
// then linked to its name: link never takes a name another gave meanwhile.
status_t ResourceFile::Create(const char* path)
{
	std::string absolute;
	if (status_t status = ResolvePath(path, &absolute); status != B_OK)
		return status;
	std::string folder = ParentOf(absolute);
	int fd = -1;
	std::string temporary;
	if (status_t status = DurableIO::CreateTemporary(folder, ".rsrc-new-", &fd, &temporary);
		status != B_OK)
		return status == B_PERMISSION_DENIED ? B_FOLDER_NOT_WRITABLE : status;
	std::vector<uint8> image = EmptyImage();
	status_t status = DurableIO::Write(fd, 0, image.data(), image.size());
	if (status == B_OK && fchmod(fd, DurableIO::CreationMode()) != 0)
		status = StatusFromErrno(errno);
	if (status == B_OK)
		status = DurableIO::Sync(fd);
	if (status == B_OK)
		status = DurableIO::LinkNew(fd, temporary, absolute);
	close(fd);
	if (status != B_OK) {
		if (!temporary.empty())
			unlink(temporary.c_str());
		return status;
	}
	status = DurableIO::SyncFolder(folder);
	if (status != B_OK)
		unlink(absolute.c_str());
	return status;
}

status_t ResourceFile::Parse()
{
	Layout layout;
	if (status_t status = ReadLayout(fFd, fImageAt, fFileSize, false, &layout, nullptr);
		status != B_OK)
		return status;
	// The older layout is read, never written: a writer would turn the file
	// into another one under the user's hands.
	if (fWritable && layout.head.legacy)
		return B_LEGACY_RESOURCE_FILE;
	// Every later change writes the listing, so a writer would drop for
	// good what the reader passes over.
	if (fWritable && layout.facts.leftOut > 0) {
		fLeftOut = layout.facts.leftOut;
		return B_FILE_DAMAGED;
	}
	fResources.clear();
	for (ResourceEntry& entry : layout.entries)
		fResources.push_back({std::move(entry), {}});
	fHeaderCount = layout.head.count;
	fBase = layout.head.base;
	fLegacy = layout.head.legacy;
	fTableOffset = layout.head.tableOffset;
	fTableSize = layout.head.tableSize;
	fCompact = IsCompact();
	fAppendable = IsAppendable() && layout.facts.exact && (!fWritable || SpareEntriesClean());
	return B_OK;
}

// A batch that died before its commit may leave index entries past the
// count. Readers pass over them while no info names them, and an add in
// place writes over the first one; the others would stay in its file, so a
// file with them is written again at its next change instead.
bool ResourceFile::SpareEntriesClean() const
{
	uint64 from = EntryOffset(fHeaderCount + 1ull);
	uint64 end = ResourceLayout::IndexEnd(fHeaderCount);
	if (from >= end)
		return true;
	std::vector<uint8> spare(size_t(end - from));
	if (DurableIO::Read(fFd, kBase + from, spare.data(), spare.size()) != B_OK)
		return false;
	return ResourceLayout::IsFiller(spare.data(), from, spare.size());
}

status_t ResourceFile::Check(int fd, int32* count, std::string* reason, off_t* offset)
{
	uint64 imageAt = 0;
	uint64 fileSize = 0;
	if (status_t status = FindImage(fd, &imageAt, &fileSize); status != B_OK)
		return status;
	Layout layout;
	LayoutFault fault{"the file ends early", fileSize};
	status_t status = ReadLayout(fd, imageAt, fileSize, true, &layout, &fault);
	if (status != B_OK) {
		bool refused = status == B_BAD_DATA;
		if (reason != nullptr)
			*reason = refused ? fault.reason : "the file could not be read";
		if (offset != nullptr)
			*offset = refused ? off_t(fault.offset) : 0;
		return status;
	}
	if (count != nullptr)
		*count = int32(layout.entries.size());
	return B_OK;
}

status_t ResourceFile::Inspect(int fd, bool strict, int32* count,
	std::vector<CheckFinding>* faults, std::vector<CheckFinding>* warnings)
{
	uint64 imageAt = 0;
	uint64 fileSize = 0;
	if (status_t status = FindImage(fd, &imageAt, &fileSize); status != B_OK)
		return status;
	return ResourceCheck::Run(fd, imageAt, fileSize, strict, count, faults, warnings);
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
		DurableIO::Sync(fFd);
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
		if (DurableIO::Read(fFd, fImageAt + fBase + resource.offset, data->data(), data->size())
			!= B_OK)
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
	return DurableIO::Read(fFd, fImageAt + fBase + resource->offset + uint64(offset), buffer,
		length);
}

// ---- adding --------------------------------------------------------------------

// A rewrite in place whose copy to the start failed is finished before
// anything else changes the file: a change made past its end would write
// over the new file the trailer names.
status_t ResourceFile::CheckWritable()
{
	if (fFd < 0)
		return B_NO_INIT;
	if (!fWritable)
		return B_NOT_ALLOWED;
	if (fImageAt == 0)
		return B_OK;
	bool cut = false;
	status_t status = FinishJournal(fFd, Journal{fImageAt, fFileSize}, &cut);
	if (cut)
		fImageAt = 0;
	if (status != B_OK)
		return status;
	fCompact = IsCompact();
	fAppendable = IsAppendable();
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
	return AddResource(type, id, DurableIO::OnePiece(data, length), name);
}

status_t ResourceFile::AddResource(type_code type, int32 id, const std::vector<iovec>& pieces,
	const char* name)
{
	if (status_t status = CheckWritable(); status != B_OK)
		return status;
	if (fResources.size() >= kMaxResources)
		return B_NOT_ALLOWED;
	size_t length = 0;
	if (status_t status = DurableIO::GatheredLength(pieces, &length); status != B_OK)
		return status;
	ResourceEntry resource;
	if (status_t status = ResourceLayout::MakeEntry(type, id, length, name, &resource); status != B_OK)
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
	return ReplaceAt(index, DurableIO::OnePiece(data, length), name);
}

status_t ResourceFile::ReplaceAt(int32 index, const std::vector<iovec>& pieces, const char* name)
{
	if (status_t status = CheckWritable(); status != B_OK)
		return status;
	const Resource* old = ResourceAt(index);
	if (old == nullptr)
		return B_BAD_INDEX;
	size_t length = 0;
	if (status_t status = DurableIO::GatheredLength(pieces, &length); status != B_OK)
		return status;
	ResourceEntry resource;
	if (status_t status = ResourceLayout::MakeEntry(old->type, old->id, length, name, &resource); status != B_OK)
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

// The add's protocol is InPlaceAppend's; this object follows the file it leaves.
status_t ResourceFile::AppendInPlace(ResourceEntry resource, const std::vector<iovec>& data)
{
	InPlaceAppend::File file{fFd, uint32(fResources.size()), DataEnd(), fTableOffset, fTableSize,
		fFileSize};
	resource.offset = file.dataEnd;
	std::vector<ResourceEntry> listing = Listing();
	listing.push_back(resource);
	bool repaired = true;
	status_t status = InPlaceAppend::Run(&file, listing, data, [this] { return CheckNamed(); },
		&repaired);
	if (status != B_OK) {
		if (!repaired) {
			fCompact = false;
			fAppendable = false;
		}
		return status;
	}
	fResources.push_back({std::move(resource), {}});
	fHeaderCount = file.count;
	fTableOffset = file.tableOffset;
	fTableSize = file.tableSize;
	fFileSize = file.fileSize;
	fCompact = true;
	fAppendable = true;
	return B_OK;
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
	return DurableIO::CheckNamed(fFd);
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

std::string ResourceFile::CurrentPath() const
{
	return DurableIO::PathOf(fFd, fPath);
}

status_t ResourceFile::WriteCompactCopy(int fd, uint64 base, std::vector<Planned>& plan,
	const SpoolReader* spool, uint32* tableOffset, uint32* tableSize, uint64* fileSize)
{
	uint64 written = 0;
	Sink sink = [&](const std::vector<iovec>& pieces, size_t length) {
		status_t status = DurableIO::WriteGathered(fd, base + written, pieces);
		written += length;
		return status;
	};
	return WriteCompactImage(sink, plan, spool, tableOffset, tableSize, fileSize);
}

// The copy goes front to back through the descriptor's own position, so that
// it may be a pipe; it is no change to this file, so no test hook sees it.
status_t ResourceFile::WriteCopy(int fd)
{
	if (fFd < 0)
		return B_NO_INIT;
	if (fd < 0)
		return B_BAD_VALUE;
	std::vector<Planned> plan = CurrentPlan();
	Sink sink = [fd](const std::vector<iovec>& pieces, size_t) {
		return DurableIO::WriteStream(fd, pieces);
	};
	uint32 tableOffset = 0;
	uint32 tableSize = 0;
	uint64 fileSize = 0;
	return WriteCompactImage(sink, plan, nullptr, &tableOffset, &tableSize, &fileSize);
}

status_t ResourceFile::WriteCompactImage(const Sink& sink, std::vector<Planned>& plan,
	const SpoolReader* spool, uint32* tableOffset, uint32* tableSize, uint64* fileSize)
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
	std::vector<uint8> pending
		= ResourceLayout::BuildAdminArea(layout, uint32(at), uint32(table.size()));
	auto flush = [&]() -> status_t {
		if (pending.empty())
			return B_OK;
		status_t status = sink(DurableIO::OnePiece(pending.data(), pending.size()), pending.size());
		pending.clear();
		return status;
	};
	for (const Planned& planned : plan) {
		const Resource* source = planned.source >= 0 ? &fResources[size_t(planned.source)] : nullptr;
		bool spooled = source == nullptr && planned.spoolAt >= 0;
		if (spooled && spool == nullptr)
			return B_BAD_VALUE;
		// New data goes straight from where it lies, after what is pending;
		// only a small one is gathered with the rest.
		if (source == nullptr && !spooled && planned.resource.size >= kDirectFrom) {
			if (status_t status = flush(); status != B_OK)
				return status;
			if (status_t status = sink(planned.data, planned.resource.size); status != B_OK)
				return status;
			continue;
		}
		if (source == nullptr && !spooled) {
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
			if (spooled) {
				if (status_t status = (*spool)(uint64(planned.spoolAt) + done, pending.data() + end,
						chunk);
					status != B_OK)
					return status;
			} else if (source->data) {
				memcpy(pending.data() + end, source->data->data() + done, chunk);
			} else if (status_t status
				= DurableIO::Read(fFd, fImageAt + fBase + source->offset + done,
					pending.data() + end, chunk);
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
// Where a new file would not be the one the user has (other names lead to
// this one, or its owner or an attribute cannot be given to a new one) or
// the folder takes no new name, the file is written again within itself.
status_t ResourceFile::Rewrite(std::vector<Planned>& plan, const SpoolReader* spool,
	bool* changed)
{
	bool ignored = false;
	if (changed == nullptr)
		changed = &ignored;
	*changed = false;
	std::string path = CurrentPath();
	if (path.empty())
		return B_ENTRY_NOT_FOUND;
	struct stat st;
	if (fstat(fFd, &st) != 0)
		return StatusFromErrno(errno);
	if (st.st_nlink > 1)
		return RewriteInPlace(plan, spool, changed);
	std::string folder = ParentOf(path);
	std::string prefix = DurableIO::TemporaryPrefix(fFd);

	int fd = -1;
	std::string temporary;
	if (status_t status = DurableIO::CreateTemporary(folder, prefix, &fd, &temporary);
		status != B_OK) {
		if (status == B_PERMISSION_DENIED)
			return RewriteInPlace(plan, spool, changed);
		return status;
	}
	auto discard = [&](status_t status) {
		close(fd);
		if (!temporary.empty())
			unlink(temporary.c_str());
		return status;
	};

	// The traits first: a copy that cannot carry them is given up at once.
	bool complete = true;
	status_t status = DurableIO::CopyTraits(fFd, fd, &complete);
	if (status == B_OK && !complete) {
		discard(B_OK);
		return RewriteInPlace(plan, spool, changed);
	}
	uint32 tableOffset = 0;
	uint32 tableSize = 0;
	uint64 fileSize = 0;
	if (status == B_OK)
		status = DurableIO::LockExclusively(fd);
	if (status == B_OK)
		status = WriteCompactCopy(fd, 0, plan, spool, &tableOffset, &tableSize, &fileSize);
	if (status == B_OK)
		status = DurableIO::Sync(fd);
	if (status == B_OK && CurrentPath() != path)
		status = B_ENTRY_NOT_FOUND;
	if (status == B_OK && temporary.empty())
		status = DurableIO::LinkTemporary(fd, folder, prefix, &temporary);
	if (status == B_OK)
		status = DurableIO::Rename(temporary, path);
	if (status != B_OK)
		return discard(status);
	*changed = true;

	// The new file holds the name now: whatever the folder sync says, it is
	// the file this object reads and changes from here on.
	status_t lasting = DurableIO::SyncFolder(folder);
	fNameUnsynced = lasting != B_OK;

	// A batch spools its data past the old file's end; another name for
	// that file, if it has one, is given back the file as it was. The file
	// is no longer this object's, so this is no step of the change.
	if (spool != nullptr && ftruncate(fFd, off_t(fFileSize)) != 0) {
		// Its readers still find every resource it held.
	}
	close(fFd);
	fFd = fd;
	fPath = path;
	TakePlan(plan, tableOffset, tableSize, fileSize);
	return lasting;
}

// The journal's steps (see the journal's note above): the new file past
// everything, then its trailer, then the copy to the start.
status_t ResourceFile::RewriteInPlace(std::vector<Planned>& plan, const SpoolReader* spool,
	bool* changed)
{
	struct stat st;
	if (fstat(fFd, &st) != 0)
		return StatusFromErrno(errno);
	const uint64 oldSize = uint64(st.st_size);
	uint64 bound = kBase + DataStart(plan.size()) + 16;
	for (const Planned& planned : plan)
		bound += planned.resource.size + 23 + planned.resource.name.size();
	Journal journal;
	journal.at = (std::max(oldSize, bound) + kJournalAlign - 1) / kJournalAlign * kJournalAlign;

	uint32 tableOffset = 0;
	uint32 tableSize = 0;
	status_t status = WriteCompactCopy(fFd, journal.at, plan, spool, &tableOffset, &tableSize,
		&journal.length);
	if (status == B_OK)
		status = DurableIO::Sync(fFd);
	if (status == B_OK && journal.length > journal.at)
		status = B_ERROR;
	if (status == B_OK)
		status = CheckNamed();
	std::vector<uint8> trailer = Trailer(journal);
	if (status == B_OK)
		status = DurableIO::Write(fFd, journal.at + journal.length, trailer.data(), trailer.size());
	if (status == B_OK)
		status = DurableIO::Sync(fFd);
	if (status != B_OK) {
		// Nothing a reader looks at has changed; the bytes past the old end go.
		if (DurableIO::Truncate(fFd, oldSize) == B_OK)
			DurableIO::Sync(fFd);
		return status;
	}
	*changed = true;

	// The file holds the new set from here on; a failure to finish the copy
	// leaves the trailer, and reads and the next change go through it.
	bool cut = false;
	status = FinishJournal(fFd, journal, &cut);
	TakePlan(plan, tableOffset, tableSize, journal.length);
	if (!cut) {
		fImageAt = journal.at;
		fCompact = false;
		fAppendable = false;
	}
	return status;
}

// This object follows the file a rewrite made for the plan.
void ResourceFile::TakePlan(std::vector<Planned>& plan, uint32 tableOffset, uint32 tableSize,
	uint64 fileSize)
{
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
	fImageAt = 0;
	fBase = kBase;
	fLegacy = false;
	fCompact = true;
	fAppendable = true;
}

}  // namespace platform::detail
