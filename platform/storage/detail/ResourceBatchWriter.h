// The work behind BResourceBatch. Each new resource's data goes, when it is
// given, to where an add in place would put it: past the old file's end, and
// into memory for the few bytes that would fall on the old file's tail (its
// info table, and what an add that died left there). Nothing a reader looks
// at changes until the commit, which is then one durable step: InPlaceAppend's
// when every change is an add that fits the index section, otherwise
// ResourceFile's rewrite, which copies the spooled data into the new file.
// Either way the syncs are as many as for one add.
#pragma once

#include <sys/uio.h>

#include <vector>

#include "../../support/SupportDefs.h"
#include "ResourceLayout.h"

namespace platform::detail {

class ResourceFile;

class ResourceBatchWriter {
public:
	// file must be open for writing.
	explicit ResourceBatchWriter(ResourceFile* file);
	// Puts the file back unless the batch was committed.
	~ResourceBatchWriter();

	status_t Add(type_code type, int32 id, const std::vector<iovec>& pieces, const char* name);
	status_t Replace(int32 index, const std::vector<iovec>& pieces, const char* name);
	// B_OK: the file holds every change and a new, empty batch begins on it.
	// Otherwise the file is put back (unless it was already replaced, when
	// only the folder sync failed) and the batch holds nothing more.
	status_t Commit();
	// Puts the file back as it was; the batch holds nothing more.
	void Abandon();
	int32 CountChanges() const { return int32(fAdded.size() + fReplaced.size()); }

	ResourceBatchWriter(const ResourceBatchWriter&) = delete;
	ResourceBatchWriter& operator=(const ResourceBatchWriter&) = delete;

private:
	// A new resource and where its data lies in the spool.
	struct Change {
		ResourceEntry resource;
		uint64 spoolAt;
	};

	void Begin();
	status_t Spool(const std::vector<iovec>& pieces, uint64 length, uint64* at);
	status_t ReadSpool(uint64 at, void* into, size_t length) const;
	static bool Addressable(uint64 count, uint64 dataSum, uint64 tableBound);
	bool FitsInPlace() const;
	status_t CommitInPlace();
	status_t CommitByRewrite();
	status_t PutBack();

	ResourceFile* fFile;
	bool fOpen = false;
	// The file when the batch began.
	uint32 fCount = 0;
	uint64 fFileSize = 0;
	bool fAppendable = false;
	// Spool offset 0 lies at this offset of the resource area, where the
	// data ends (or, when an add cannot go in place, where the file ends);
	// the spool's bytes before the old file's end are held in fHeld.
	uint64 fSpoolStart = 0;
	uint64 fAreaEnd = 0;
	uint64 fSpoolEnd = 0;
	std::vector<uint8> fHeld;
	bool fWrotePastEnd = false;
	std::vector<Change> fAdded;
	std::vector<Change> fReplaced;
	std::vector<int32> fReplacement;   // by the file's index, into fReplaced, or -1
	// What ResourceFile::Addressable sums for the file the batch makes.
	uint64 fDataSum = 0;
	uint64 fTableBound = 0;
};

}  // namespace platform::detail
