// The byte layout of a resource file: the header, the index and the info
// table, built from a listing and read back into one. Nothing here touches a
// file; ResourceFile reads and writes the bytes, and asks this what they say.
#pragma once

#include <string>
#include <vector>

#include "../../support/SupportDefs.h"

namespace platform::detail {

// One resource as the index and the info table describe it.
struct ResourceEntry {
	type_code type = 0;
	int32 id = 0;
	std::string name;
	bool named = false;
	uint32 offset = 0;   // from the start of the resource area
	uint32 size = 0;
};

// Where and why bytes fail the reader's rules.
struct LayoutFault {
	std::string reason;
	uint64 offset = 0;   // from the start of the file
};

class ResourceLayout {
public:
	// Offsets count from the resource area, which starts after the file magic.
	static constexpr uint64 kBase = 4;
	// The file magic, the header and the index section's own header: what a
	// reader reads first.
	static constexpr uint32 kHeadSize = 4 + 0x44 + 132;
	// A file of the PowerPC era starts with a 40-byte header ("Joy!resf"),
	// its resource area after it; the most a reader reads first.
	static constexpr uint64 kLegacyBase = 40;
	static constexpr uint32 kMaxHeadSize = kLegacyBase + 0x44 + 132;
	static constexpr uint32 kEntrySize = 12;
	// The sections' fixed sizes, in the resource area.
	static constexpr uint32 kHeaderSize = 0x44;
	static constexpr uint32 kIndexHeaderSize = 132;
	static constexpr uint32 kUnknownSize = 0x168;
	static constexpr uint32 kMaxResources = 10000;
	// In the resource area: the count, and the info table's offset and size.
	static constexpr uint32 kCountField = 4;
	static constexpr uint32 kTablePointer = 0x44 + 30 * 4;

	static uint32 IndexSectionSize(uint64 count);
	// Where the data of count resources starts, after the unknown section.
	static uint32 DataStart(uint64 count);
	// Where the index entry of the resource at index lies.
	static uint64 EntryOffset(uint64 index);

	// The entry for a new resource, or B_NAME_TOO_LONG or B_BAD_VALUE when
	// the name or the size do not fit the layout. No name (null) is unnamed.
	static status_t MakeEntry(type_code type, int32 id, size_t length, const char* name,
		ResourceEntry* entry);

	// "RS\0\0", the header and the index section for these resources, the
	// unknown section; everything not named is filler.
	static std::vector<uint8> BuildAdminArea(const std::vector<ResourceEntry>& entries,
		uint32 tableOffset, uint32 tableSize);
	// The info table, by type in the listing's order, with its checksum.
	static std::vector<uint8> BuildInfoTable(const std::vector<ResourceEntry>& entries);
	static void PutWord(uint8* at, uint32 value);
	// One index entry, kEntrySize bytes.
	static void PutEntry(uint8* at, uint32 offset, uint32 size);
	// True when the bytes, which lie at offset of the resource area, are
	// the filler BuildAdminArea puts there (in the area's byte order).
	static bool IsFiller(const uint8* bytes, uint64 offset, size_t length, bool big = false);
	// The filler word at offset (a multiple of 4) of the resource area.
	static uint32 FillerAt(uint64 offset);
	// A word, or half of one, of a resource area in its byte order.
	static uint32 WordAt(const uint8* at, bool big);
	static uint16 HalfAt(const uint8* at, bool big);
	// Where the index section ends, for count resources.
	static uint64 IndexEnd(uint64 count);

	// What the first bytes of a file of fileSize bytes say.
	struct Head {
		uint32 count = 0;
		uint32 tableOffset = 0;
		uint32 tableSize = 0;
		// Where the resource area starts in the file, and its byte order:
		// a file of the PowerPC era has its area at kLegacyBase, in either.
		uint64 base = kBase;
		bool legacy = false;
		bool bigEndian = false;
		// The index entries' room: the index section's, or as much of it
		// as the file holds.
		uint32 slots = 0;
	};
	// head holds the first kMaxHeadSize bytes of the file, or all of it when
	// it is shorter, zeros after them.
	static status_t ParseHead(const uint8* head, uint64 fileSize, Head* result,
		LayoutFault* fault);
	// What ParseBody saw beside the listing.
	struct Facts {
		// The resources the index holds (before its count, with data) that
		// the listing leaves out, but for those an add that did not finish
		// left: index entries after every listed one, back to back after
		// their data, with the info table past them all, where an add in
		// place keeps the old table's copy. Emptied entries (no data) and
		// entries past the count that no info names lose nothing.
		uint32 leftOut = 0;
		// The infos name exactly the entries 1 to count, and nothing past
		// them: only then may an add write index entries past the count,
		// where no info of the old table can name them.
		bool exact = false;
	};
	// The listing from the index entries (kEntrySize * head.slots bytes from
	// EntryOffset(0)) and the info table (head.tableSize bytes from
	// head.tableOffset). The index runs to its end marker (an entry that is
	// the filler at its place) or the end of its room, past the count too:
	// an entry that an info names is live wherever it lies, one no info
	// names is passed over. strict also refuses what the reader passes over
	// and loses data with: an info that names no index entry, an entry
	// before the count that no info names, an index that ends before its
	// count.
	static status_t ParseBody(const Head& head, const std::vector<uint8>& entries,
		const std::vector<uint8>& table, uint64 fileSize, bool strict,
		std::vector<ResourceEntry>* result, LayoutFault* fault, Facts* facts = nullptr);
};

}  // namespace platform::detail
