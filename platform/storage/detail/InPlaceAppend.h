// An add that goes in place: the new data (of one resource or of several,
// back to back) and info table go where the data ends, over the old table and any bytes a change that did not finish left
// after the data (the old table may lie anywhere past the data). While they
// are written the old table lives on in a copy past everything, so that each
// moment's file names only bytes that are complete:
//   1. write the part of the run beyond the end of the file, the copy of the
//      old table and the new index entries (past the count); sync
//   2. point the index at the copy; sync
//   3. write the rest of the run, over the old table; sync
//   4. point the index at the new table and raise the count, in one write
//      within the first sector; sync
//   5. cut the copy off.
// Readers take index entries past the count when an info names them, so the
// new entries stay out of every listing only while no info of the old table
// names them: an add goes in place only in a file whose infos name exactly
// the entries up to the count (ResourceLayout::Facts::exact); any other is
// written again. Each moment's file then reads as the old set until step 4,
// as the new one after it, and passes the strict check. (Files an older
// writer left between the two halves of step 4 stay readable: with the
// count raised, a trailing index entry that no info names is dropped; with
// the table new, the entry past the count that it names is live.)
#pragma once

#include <sys/uio.h>

#include <functional>
#include <vector>

#include "../../support/SupportDefs.h"
#include "ResourceLayout.h"

namespace platform::detail {

class InPlaceAppend {
public:
	// The file an append changes: count resources whose data lies back to
	// back up to dataEnd, the info table anywhere past it.
	struct File {
		int fd = -1;
		uint32 count = 0;
		uint32 dataEnd = 0;
		uint32 tableOffset = 0;
		uint32 tableSize = 0;
		uint64 fileSize = 0;
	};

	// Adds the last resource of listing (the file's listing and then the new
	// one, at offset dataEnd) with the pieces as its data. lastCheck is asked
	// at the last moment the add can give up. B_OK leaves *file describing
	// the changed file; otherwise every byte the add changed is put back, and
	// *repaired is false when that failed too.
	static status_t Run(File* file, const std::vector<ResourceEntry>& listing,
		const std::vector<iovec>& data, const std::function<status_t()>& lastCheck,
		bool* repaired);

	// Writes bytes [from, to) of the new resources' data, counted from where
	// the file's data ends, to their place in the file (or knows them there).
	using DataWriter = std::function<status_t(uint64 from, uint64 to)>;
	// The same for the last added resources of listing, whose data lies back
	// to back from dataEnd; they must fit the file's index section. The
	// steps, and their number, do not depend on how many there are.
	static status_t Run(File* file, const std::vector<ResourceEntry>& listing, uint32 added,
		const DataWriter& writeData, const std::function<status_t()>& lastCheck,
		bool* repaired);

private:
	// What an append changes, kept to put back if it gives up.
	struct Span {
		std::vector<uint8> table;
		std::vector<uint8> overwritten;   // the run's bytes inside the old file
		std::vector<uint8> slots;   // the index entries' room, before the adds
		// The file's bytes from the count to the end of the table pointer.
		uint8 head[ResourceLayout::kTablePointer + 8 - ResourceLayout::kCountField] = {};
		uint64 copyOffset = 0;
	};

	static status_t Restore(const File& file, const Span& old, bool copyComplete);
};

}  // namespace platform::detail
