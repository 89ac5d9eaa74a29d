#include "detail/InPlaceAppend.h"

#include <algorithm>
#include <cstring>

#include "detail/DurableIO.h"

namespace platform::detail {

namespace {

constexpr uint64 kBase = ResourceLayout::kBase;
constexpr uint32 kEntrySize = ResourceLayout::kEntrySize;
constexpr uint64 kCountAt = kBase + ResourceLayout::kCountField;
constexpr uint64 kTablePointerAt = kBase + ResourceLayout::kTablePointer;

// The count and the table pointer lie in the file's first sector, with
// nothing between them that changes: written in one piece, a reader sees
// both new or both old, and the file passes the strict check at every
// moment.
constexpr size_t kHeadSpan = kTablePointerAt + 8 - kCountAt;
static_assert(kTablePointerAt + 8 <= 512, "count and table pointer share the first sector");

status_t WriteCountAndTable(int fd, const uint8* head, uint32 count, uint32 tableOffset,
	uint32 tableSize)
{
	uint8 bytes[kHeadSpan];
	memcpy(bytes, head, kHeadSpan);
	ResourceLayout::PutWord(bytes, count);
	ResourceLayout::PutWord(bytes + (kTablePointerAt - kCountAt), tableOffset);
	ResourceLayout::PutWord(bytes + (kTablePointerAt - kCountAt) + 4, tableSize);
	return DurableIO::Write(fd, kCountAt, bytes, kHeadSpan);
}

status_t WritePair(int fd, uint64 position, uint32 first, uint32 second)
{
	uint8 bytes[8];
	ResourceLayout::PutWord(bytes, first);
	ResourceLayout::PutWord(bytes + 4, second);
	return DurableIO::Write(fd, position, bytes, 8);
}

}  // namespace

// The protocol the header describes, step by step; it stays in one piece so
// that its order can be read (and checked against the crash tests) at once.
status_t InPlaceAppend::Run(File* file, const std::vector<ResourceEntry>& listing,
	const std::vector<iovec>& data, const std::function<status_t()>& lastCheck, bool* repaired)
{
	const uint64 runStart = kBase + file->dataEnd;
	auto writeData = [&](uint64 from, uint64 to) {
		return DurableIO::WriteGathered(file->fd, runStart + from, DurableIO::Slice(data, from, to));
	};
	return Run(file, listing, 1, writeData, lastCheck, repaired);
}

status_t InPlaceAppend::Run(File* file, const std::vector<ResourceEntry>& listing, uint32 added,
	const DataWriter& writeData, const std::function<status_t()>& lastCheck, bool* repaired)
{
	*repaired = true;
	if (added == 0 || added > listing.size() || listing.size() - added != file->count)
		return B_BAD_VALUE;
	int fd = file->fd;
	uint32 count = file->count;
	uint32 dataEnd = file->dataEnd;
	uint64 areaEnd = file->fileSize - kBase;
	Span old;
	old.table.resize(file->tableSize);
	if (status_t status
		= DurableIO::Read(fd, kBase + file->tableOffset, old.table.data(), old.table.size());
		status != B_OK)
		return status;
	if (status_t status = DurableIO::Read(fd, kCountAt, old.head, sizeof(old.head));
		status != B_OK)
		return status;
	uint64 slot = kBase + ResourceLayout::EntryOffset(count);
	old.slots.resize(size_t(kEntrySize) * added);
	if (status_t status = DurableIO::Read(fd, slot, old.slots.data(), old.slots.size());
		status != B_OK)
		return status;

	uint64 dataSize = 0;
	for (size_t i = count; i < listing.size(); i++)
		dataSize += listing[i].size;
	std::vector<uint8> newTable = ResourceLayout::BuildInfoTable(listing);
	uint32 newTableOffset = dataEnd + dataSize;
	uint64 runLength = uint64(dataSize) + newTable.size();
	uint64 newFileSize = kBase + dataEnd + runLength;
	if (newFileSize - kBase > UINT32_MAX)
		return B_BAD_VALUE;
	old.copyOffset = std::max<uint64>(dataEnd + runLength, areaEnd);
	// The run's bytes inside the old file; put back if the add gives up.
	uint64 inside = std::min<uint64>(areaEnd - dataEnd, runLength);
	old.overwritten.resize(size_t(inside));
	if (status_t status
		= DurableIO::Read(fd, kBase + dataEnd, old.overwritten.data(), old.overwritten.size());
		status != B_OK)
		return status;

	// The data and the new table form one run of bytes starting where the data ends.
	auto writeRun = [&](uint64 from, uint64 to) -> status_t {
		uint64 runStart = kBase + dataEnd;
		if (from < dataSize) {
			uint64 end = std::min<uint64>(to, dataSize);
			if (status_t status = writeData(from, end); status != B_OK)
				return status;
			from = end;
		}
		if (from < to) {
			if (status_t status = DurableIO::Write(fd, runStart + from,
					newTable.data() + (from - dataSize), to - from);
				status != B_OK)
				return status;
		}
		return B_OK;
	};
	std::vector<uint8> entries(old.slots.size());
	uint32 at = dataEnd;
	for (uint32 i = 0; i < added; i++) {
		const ResourceEntry& resource = listing[count + i];
		ResourceLayout::PutEntry(entries.data() + size_t(kEntrySize) * i, at, resource.size);
		at += resource.size;
	}

	status_t status = writeRun(inside, runLength);
	if (status == B_OK)
		status = DurableIO::Write(fd, kBase + old.copyOffset, old.table.data(), old.table.size());
	if (status == B_OK)
		status = DurableIO::Write(fd, slot, entries.data(), entries.size());
	if (status == B_OK)
		status = DurableIO::Sync(fd);
	bool copyComplete = status == B_OK;
	if (status == B_OK)
		status = WritePair(fd, kTablePointerAt, uint32(old.copyOffset), file->tableSize);
	if (status == B_OK)
		status = DurableIO::Sync(fd);
	if (status == B_OK)
		status = writeRun(0, inside);
	if (status == B_OK)
		status = DurableIO::Sync(fd);
	// The last moment to give up: data for a file that lost its name goes nowhere.
	if (status == B_OK)
		status = lastCheck();
	if (status == B_OK)
		status = WriteCountAndTable(fd, old.head, count + added, newTableOffset,
			uint32(newTable.size()));
	if (status == B_OK)
		status = DurableIO::Sync(fd);
	if (status == B_OK)
		status = DurableIO::Truncate(fd, newFileSize);
	if (status != B_OK) {
		*repaired = Restore(*file, old, copyComplete) == B_OK;
		return status;
	}
	file->count = count + added;
	file->dataEnd = newTableOffset;
	file->tableOffset = newTableOffset;
	file->tableSize = uint32(newTable.size());
	file->fileSize = newFileSize;
	return B_OK;
}

// Puts back every byte an unfinished append may have changed, in an order
// that keeps each moment's file readable, so a crash during the repair is
// harmless too. Once the copy of the old table is complete the index may
// point anywhere among the old table, the copy and the new table.
status_t InPlaceAppend::Restore(const File& file, const Span& old, bool copyComplete)
{
	int fd = file.fd;
	status_t result = B_OK;
	auto keep = [&result](status_t status) {
		if (result == B_OK)
			result = status;
	};
	if (copyComplete) {
		keep(WriteCountAndTable(fd, old.head, file.count, uint32(old.copyOffset), file.tableSize));
		keep(DurableIO::Sync(fd));
		keep(DurableIO::Write(fd, kBase + file.dataEnd, old.overwritten.data(),
			old.overwritten.size()));
		keep(DurableIO::Sync(fd));
		keep(WritePair(fd, kTablePointerAt, file.tableOffset, file.tableSize));
	}
	keep(DurableIO::Write(fd, kBase + ResourceLayout::EntryOffset(file.count), old.slots.data(),
		old.slots.size()));
	keep(DurableIO::Sync(fd));
	keep(DurableIO::Truncate(fd, file.fileSize));
	keep(DurableIO::Sync(fd));
	return result;
}

}  // namespace platform::detail
