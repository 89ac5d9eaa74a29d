/*
 * Collects adds and replacements for a resource file and makes them take effect together. Each
 * change's data joins one continuous spool: the part that would overwrite the old file stays in
 * memory, the rest is written past the file's end at once. Commit then either appends in place,
 * where the spool already lies at its final offsets, or rewrites the file, reading the data back
 * from the spool. A successful commit starts a new batch from the file's new state, while a
 * failure before the file has changed cuts the spooled bytes off again.
 */
#include "detail/ResourceBatchWriter.h"

#include <algorithm>
#include <cstring>

#include "detail/DurableIO.h"
#include "detail/InPlaceAppend.h"
#include "detail/ResourceFile.h"

namespace platform::detail {

namespace {

// Spool and resource offsets count from kBase, so each file access adds it back.
constexpr uint64 kBase = ResourceLayout::kBase;

// What one resource adds to ResourceFile::Addressable's bound on the table.
uint64 TableShare(const ResourceEntry& resource)
{
	return 23 + resource.name.size();
}

}  // namespace

ResourceBatchWriter::ResourceBatchWriter(ResourceFile* file)
	:
	fFile(file)
{
	Begin();
}

ResourceBatchWriter::~ResourceBatchWriter()
{
	Abandon();
}

// Snapshots the file's state and running totals. It drops the spool without truncating, which is
// right after a commit because an append has made those bytes part of the file.
void ResourceBatchWriter::Begin()
{
	fOpen = true;
	fCount = uint32(fFile->fResources.size());
	fFileSize = fFile->fFileSize;
	fAppendable = fFile->fAppendable;
	fAreaEnd = fFileSize - kBase;
	// An appendable file spools from the end of its data, over the old table, so the data needs no
	// move at commit. Otherwise the spool starts at the file's end and nothing is held in memory.
	fSpoolStart = fAppendable ? fFile->DataEnd() : fAreaEnd;
	fSpoolEnd = 0;
	fHeld.clear();
	fWrotePastEnd = false;
	fAdded.clear();
	fReplaced.clear();
	// -1 marks a resource not replaced; other values index fReplaced.
	fReplacement.assign(fCount, -1);
	fDataSum = 0;
	fTableBound = 16;
	for (const ResourceFile::Resource& resource : fFile->fResources) {
		fDataSum += resource.size;
		fTableBound += TableShare(resource);
	}
}

status_t ResourceBatchWriter::Add(type_code type, int32 id, const std::vector<iovec>& pieces,
	const char* name)
{
	if (!fOpen)
		return B_NOT_ALLOWED;
	if (status_t status = fFile->CheckWritable(); status != B_OK)
		return status;
	if (fCount + fAdded.size() >= ResourceLayout::kMaxResources)
		return B_NOT_ALLOWED;
	size_t length = 0;
	if (status_t status = DurableIO::GatheredLength(pieces, &length); status != B_OK)
		return status;
	Change change;
	if (status_t status = ResourceLayout::MakeEntry(type, id, length, name, &change.resource);
		status != B_OK)
		return status;
	// The new totals stay in locals until Spool succeeds, so a refused add leaves the batch's sums
	// as they were.
	uint64 dataSum = fDataSum + length;
	uint64 tableBound = fTableBound + TableShare(change.resource);
	if (!Addressable(fCount + fAdded.size() + 1, dataSum, tableBound))
		return B_BAD_VALUE;
	if (status_t status = Spool(pieces, length, &change.spoolAt); status != B_OK)
		return status;
	fDataSum = dataSum;
	fTableBound = tableBound;
	fAdded.push_back(std::move(change));
	return B_OK;
}

status_t ResourceBatchWriter::Replace(int32 index, const std::vector<iovec>& pieces,
	const char* name)
{
	if (!fOpen)
		return B_NOT_ALLOWED;
	if (status_t status = fFile->CheckWritable(); status != B_OK)
		return status;
	if (index < 0 || uint32(index) >= fCount)
		return B_BAD_INDEX;
	if (fReplacement[size_t(index)] >= 0)
		return B_BAD_VALUE;
	const ResourceFile::Resource& old = fFile->fResources[size_t(index)];
	size_t length = 0;
	if (status_t status = DurableIO::GatheredLength(pieces, &length); status != B_OK)
		return status;
	Change change;
	if (status_t status = ResourceLayout::MakeEntry(old.type, old.id, length, name,
			&change.resource);
		status != B_OK)
		return status;
	// The old size is still part of fDataSum, since a second replacement of the same index was
	// refused above, so the unsigned subtraction cannot wrap.
	uint64 dataSum = fDataSum - old.size + length;
	uint64 tableBound = fTableBound - TableShare(old) + TableShare(change.resource);
	if (!Addressable(fCount + fAdded.size(), dataSum, tableBound))
		return B_BAD_VALUE;
	if (status_t status = Spool(pieces, length, &change.spoolAt); status != B_OK)
		return status;
	fDataSum = dataSum;
	fTableBound = tableBound;
	fReplacement[size_t(index)] = int32(fReplaced.size());
	fReplaced.push_back(std::move(change));
	return B_OK;
}

// As ResourceFile::Addressable for the file the batch makes, kept as it grows.
bool ResourceBatchWriter::Addressable(uint64 count, uint64 dataSum, uint64 tableBound)
{
	return ResourceLayout::DataStart(count) + dataSum + 2 * tableBound <= UINT32_MAX;
}

// The spool's bytes that would fall on the old file are kept; the rest are
// written now, at the offset an add in place gives them.
status_t ResourceBatchWriter::Spool(const std::vector<iovec>& pieces, uint64 length, uint64* at)
{
	*at = fSpoolEnd;
	// With the spool starting at 1000 and the area ending at 1300, room is 300. A first resource
	// of 500 bytes keeps 300 in fHeld and writes the other 200 from area offset 1300.
	uint64 room = fAreaEnd - fSpoolStart;
	uint64 held = fSpoolEnd < room ? std::min(length, room - fSpoolEnd) : 0;
	for (const iovec& piece : DurableIO::Slice(pieces, 0, held)) {
		const uint8* bytes = static_cast<const uint8*>(piece.iov_base);
		fHeld.insert(fHeld.end(), bytes, bytes + piece.iov_len);
	}
	if (length > held) {
		// Set before the write, so that even a partly failed one is cut off by PutBack.
		fWrotePastEnd = true;
		if (status_t status = DurableIO::WriteGathered(fFile->fFd,
				kBase + fSpoolStart + fSpoolEnd + held, DurableIO::Slice(pieces, held, length));
			status != B_OK)
			return status;
	}
	fSpoolEnd += length;
	return B_OK;
}

status_t ResourceBatchWriter::ReadSpool(uint64 at, void* into, size_t length) const
{
	uint8* bytes = static_cast<uint8*>(into);
	// A read may straddle memory and file: with 300 bytes held, 100 bytes from 250 take 50 from
	// fHeld and 50 from the file at spool offset 300.
	if (at < fHeld.size()) {
		size_t held = size_t(std::min<uint64>(length, fHeld.size() - at));
		memcpy(bytes, fHeld.data() + at, held);
		bytes += held;
		at += held;
		length -= held;
	}
	if (length == 0)
		return B_OK;
	return DurableIO::Read(fFile->fFd, kBase + fSpoolStart + at, bytes, length);
}

status_t ResourceBatchWriter::Commit()
{
	if (!fOpen)
		return B_NOT_ALLOWED;
	// An empty batch succeeds without touching the file and stays open.
	if (CountChanges() == 0)
		return B_OK;
	status_t status = fFile->CheckWritable();
	if (status == B_OK)
		status = fFile->CheckNamed();
	if (status == B_OK)
		status = fFile->SyncPendingName();
	if (status != B_OK) {
		Abandon();
		return status;
	}
	return FitsInPlace() ? CommitInPlace() : CommitByRewrite();
}

// An add in place of them all when one by one each would have gone in place:
// only adds, to a file laid out for it, that leave the index section's size.
bool ResourceBatchWriter::FitsInPlace() const
{
	if (!fAppendable || !fReplaced.empty())
		return false;
	if (ResourceLayout::IndexSectionSize(fCount + fAdded.size())
		!= ResourceLayout::IndexSectionSize(fCount))
		return false;
	// The copy of the old table goes past everything and must stay addressable.
	uint64 runEnd = fSpoolStart + fSpoolEnd + fTableBound;
	// The larger end counts because a short run may stop inside the old file: with runEnd 1800 and
	// fAreaEnd 2000, the copy is reckoned from 2000.
	return std::max(runEnd, fAreaEnd) + fFile->fTableSize <= UINT32_MAX;
}

status_t ResourceBatchWriter::CommitInPlace()
{
	// Closed first, so a later Abandon, from the destructor or the caller, cannot truncate a
	// second time.
	fOpen = false;
	ResourceFile& file = *fFile;
	// Run works on this local layout; the file object takes over its values only after success.
	InPlaceAppend::File layout{file.fFd, fCount, uint32(fSpoolStart), file.fTableOffset,
		file.fTableSize, file.fFileSize};
	std::vector<ResourceEntry> listing = file.Listing();
	listing.reserve(listing.size() + fAdded.size());
	for (Change& change : fAdded) {
		// The narrowing is lossless, as FitsInPlace has bounded the whole run by UINT32_MAX.
		change.resource.offset = uint32(fSpoolStart + change.spoolAt);
		listing.push_back(change.resource);
	}
	// The spool lies where the run goes; only its held bytes are still to be written.
	auto writeData = [this](uint64 from, uint64 to) -> status_t {
		// With 300 bytes held, a request for 200 to 500 writes only 200 to 300, and one starting
		// at 300 writes nothing, because the rest was spooled to its place earlier.
		to = std::min<uint64>(to, fHeld.size());
		if (from >= to)
			return B_OK;
		return DurableIO::Write(fFile->fFd, kBase + fSpoolStart + from, fHeld.data() + from,
			size_t(to - from));
	};
	bool repaired = true;
	status_t status = InPlaceAppend::Run(&layout, listing, uint32(fAdded.size()), writeData,
		[this] { return fFile->CheckNamed(); }, &repaired);
	if (status != B_OK) {
		// Clearing fAppendable sends later batches on this file through the rewrite.
		if (!repaired) {
			file.fCompact = false;
			file.fAppendable = false;
		}
		PutBack();
		return status;
	}
	for (Change& change : fAdded)
		file.fResources.push_back({std::move(change.resource), {}});
	file.fHeaderCount = layout.count;
	file.fTableOffset = layout.tableOffset;
	file.fTableSize = layout.tableSize;
	file.fFileSize = layout.fileSize;
	file.fCompact = true;
	file.fAppendable = true;
	file.fDirty = true;
	// Must follow the field updates above, since it takes its snapshot from them.
	Begin();
	return B_OK;
}

status_t ResourceBatchWriter::CommitByRewrite()
{
	fOpen = false;
	ResourceFile& file = *fFile;
	std::vector<ResourceFile::Planned> plan;
	plan.reserve(fCount + fAdded.size());
	for (uint32 i = 0; i < fCount; i++) {
		int32 replacement = fReplacement[i];
		// A kept resource names its old index as its source; a changed one carries -1 and its
		// spool offset instead. Replacements stay at their old position and adds follow in the
		// order given.
		if (replacement < 0) {
			plan.push_back({file.fResources[i], int32(i), {}});
			continue;
		}
		const Change& change = fReplaced[size_t(replacement)];
		plan.push_back({change.resource, -1, {}, int64(change.spoolAt)});
	}
	for (const Change& change : fAdded)
		plan.push_back({change.resource, -1, {}, int64(change.spoolAt)});
	// The rewrite pulls data through this reader, so fHeld and the bytes past the old end must
	// survive until Rewrite returns; PutBack may run only afterwards.
	ResourceFile::SpoolReader spool = [this](uint64 at, void* into, size_t length) {
		return ReadSpool(at, into, length);
	};
	bool changed = false;
	status_t status = file.Rewrite(plan, &spool, &changed);
	// PutBack is skipped here even if status is a failure: fFileSize is still the size before the
	// rewrite, and truncating to it could cut the new content. After such a failure the writer
	// stays closed.
	if (changed) {
		// The file holds every change, whatever the last sync said.
		file.fDirty = true;
		if (status == B_OK)
			Begin();
		return status;
	}
	PutBack();
	return status;
}

void ResourceBatchWriter::Abandon()
{
	if (!fOpen)
		return;
	fOpen = false;
	PutBack();
}

// Cuts off what was spooled past the file's end, and makes the cut last, so
// that the file is again byte for byte what it was.
status_t ResourceBatchWriter::PutBack()
{
	fAdded.clear();
	fReplaced.clear();
	fHeld.clear();
	fHeld.shrink_to_fit();
	// A batch whose data was all held in memory never wrote to the file, so it needs neither
	// truncate nor sync.
	if (!fWrotePastEnd)
		return B_OK;
	fWrotePastEnd = false;
	status_t status = DurableIO::Truncate(fFile->fFd, fFileSize);
	if (status == B_OK)
		status = DurableIO::Sync(fFile->fFd);
	return status;
}

}  // namespace platform::detail
