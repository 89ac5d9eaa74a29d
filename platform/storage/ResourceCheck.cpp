#include "detail/ResourceCheck.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <utility>

#include "../support/Checksum.h"
#include "detail/DurableIO.h"
#include "detail/ResourceLayout.h"

namespace platform::detail {

namespace {

using Layout = ResourceLayout;

constexpr uint32 kEntrySize = Layout::kEntrySize;
constexpr uint32 kIndexOffset = Layout::kHeaderSize;
constexpr uint32 kSeparator = 0xFFFFFFFF;

std::string TypeName(type_code type)
{
	char name[4];
	for (int i = 0; i < 4; i++) {
		char c = char(type >> (24 - 8 * i));
		name[i] = c >= 0x20 && c < 0x7F ? c : '.';
	}
	return "'" + std::string(name, 4) + "'";
}

std::string Hex(uint64 value)
{
	char text[24];
	snprintf(text, sizeof(text), "0x%llX", static_cast<unsigned long long>(value));
	return text;
}

// One info of the table, as it lies there.
struct Info {
	type_code type = 0;
	int32 id = 0;
	uint32 index = 0;
	uint64 at = 0;   // in the area
	uint16 nameSize = 0;
	std::string name;
};

// One run of the table: its type and how many infos it holds.
struct TableRun {
	type_code type = 0;
	uint64 at = 0;
	uint32 infos = 0;
};

// A live resource: an info that names an index entry, the first to name it.
struct Live {
	int32 position = 0;
	uint32 slot = 0;
	const Info* info = nullptr;
	uint32 offset = 0;
	uint32 size = 0;
};

class Checker {
public:
	Checker(bool strict, std::vector<CheckFinding>* faults, std::vector<CheckFinding>* warnings)
		:
		fStrict(strict),
		fFaults(faults),
		fWarnings(warnings)
	{
	}

	status_t Check(int fd, uint64 imageAt, uint64 fileSize, int32* count);

private:
	status_t ReadParts(int fd);
	void CheckPads();
	void WalkTable();
	void CheckInfos();
	void CheckEntries();
	void CheckData();
	void CheckStrictLayout();

	// A finding at offset of the area, or of the file.
	void Fault(uint64 areaOffset, std::string reason)
	{
		fFaults->push_back({std::move(reason), fImageAt + fHead.base + areaOffset});
	}
	// A warning, or at the strict level a fault.
	void Departure(uint64 areaOffset, std::string reason)
	{
		CheckFinding finding{std::move(reason), fImageAt + fHead.base + areaOffset};
		(fStrict ? fFaults : fWarnings)->push_back(std::move(finding));
	}
	void StrictFault(uint64 areaOffset, std::string reason)
	{
		if (fStrict)
			Fault(areaOffset, std::move(reason));
	}

	uint32 WordAt(uint64 areaOffset) const
	{
		return Layout::WordAt(fAdmin.data() + areaOffset, fHead.bigEndian);
	}
	const uint8* EntryAt(uint32 slot) const { return fAdmin.data() + Layout::EntryOffset(slot); }
	uint32 EntryWord(uint32 slot, int word) const
	{
		return Layout::WordAt(EntryAt(slot) + 4 * word, fHead.bigEndian);
	}
	bool IsFillerEntry(uint32 slot) const
	{
		return Layout::IsFiller(EntryAt(slot), Layout::EntryOffset(slot), kEntrySize,
			fHead.bigEndian);
	}
	// Reports each run of words in [from, to) of the area that is not what
	// expected gives, as one finding.
	template <typename Expected>
	void CheckWords(uint64 from, uint64 to, Expected expected, const std::string& what)
	{
		to = std::min<uint64>(to, fAdmin.size());
		for (uint64 at = from; at + 4 <= to; at += 4) {
			if (WordAt(at) == expected(at))
				continue;
			uint64 start = at;
			while (at + 4 <= to && WordAt(at) != expected(at))
				at += 4;
			Departure(start,
				what + " holds " + std::to_string(at - start) + " bytes of leftover data");
		}
	}
	// Counted from 1, as the window and tamsel-res number resources.
	std::string Label(const Live& live) const
	{
		return "resource " + std::to_string(live.position + 1) + " ("
			+ TypeName(live.info->type) + " " + std::to_string(live.info->id) + ")";
	}

	bool fStrict;
	std::vector<CheckFinding>* fFaults;
	std::vector<CheckFinding>* fWarnings;
	uint64 fImageAt = 0;
	uint64 fFileSize = 0;
	uint64 fAreaSize = 0;
	Layout::Head fHead;
	Layout::Facts fFacts;
	bool fReaderTakesIt = false;
	std::vector<uint8> fAdmin;   // the area up to the data, or as much as the file holds
	std::vector<uint8> fTable;
	uint32 fSlots = 0;   // index entries up to the end marker
	std::vector<Info> fInfos;
	bool fTableWhole = true;   // walked to its end without a fault
	bool fTableClosed = false;
	std::vector<Live> fLive;   // in index order
	std::set<uint32> fNamed;   // the slots an info names
};

status_t Checker::Check(int fd, uint64 imageAt, uint64 fileSize, int32* count)
{
	fImageAt = imageAt;
	fFileSize = fileSize;
	uint8 start[Layout::kMaxHeadSize] = {};
	size_t startSize = size_t(std::min<uint64>(fileSize, sizeof(start)));
	if (status_t status = DurableIO::Read(fd, imageAt, start, startSize); status != B_OK)
		return status;
	LayoutFault fault;
	if (Layout::ParseHead(start, fileSize, &fHead, &fault) != B_OK) {
		fFaults->push_back({fault.reason, imageAt + fault.offset});
		return B_BAD_DATA;
	}
	fAreaSize = fileSize - fHead.base;
	if (status_t status = ReadParts(fd); status != B_OK)
		return status;

	// What the reader itself makes of it: the count, and a fault of its own
	// should the walk below find none.
	std::vector<uint8> entries(fAdmin.begin() + std::ptrdiff_t(Layout::EntryOffset(0)),
		fAdmin.begin() + std::ptrdiff_t(Layout::EntryOffset(fHead.slots)));
	std::vector<ResourceEntry> listing;
	LayoutFault readerFault;
	fReaderTakesIt = Layout::ParseBody(fHead, entries, fTable, fileSize, false, &listing,
		&readerFault, &fFacts) == B_OK;
	*count = fReaderTakesIt ? int32(listing.size()) : 0;

	if (fHead.legacy && fStrict) {
		fFaults->push_back({"the file is of the PowerPC era (a \"Joy!resf\" header), not the "
							"x86 layout",
			imageAt});
	}
	CheckPads();
	while (fSlots < fHead.slots && !IsFillerEntry(fSlots))
		fSlots++;
	WalkTable();
	CheckInfos();
	CheckEntries();
	CheckData();
	if (fStrict)
		CheckStrictLayout();
	if (!fReaderTakesIt && fFaults->empty())
		fFaults->push_back({readerFault.reason, imageAt + readerFault.offset});

	auto byOffset = [](const CheckFinding& a, const CheckFinding& b) {
		return a.offset < b.offset;
	};
	std::stable_sort(fFaults->begin(), fFaults->end(), byOffset);
	std::stable_sort(fWarnings->begin(), fWarnings->end(), byOffset);
	return fFaults->empty() ? status_t(B_OK) : status_t(B_BAD_DATA);
}

// The header, index and unknown section, and the info table: ParseHead has
// checked both against the file.
status_t Checker::ReadParts(int fd)
{
	uint64 adminSize = std::min<uint64>(fAreaSize, Layout::DataStart(fHead.count));
	fAdmin.resize(size_t(adminSize));
	if (status_t status = DurableIO::Read(fd, fImageAt + fHead.base, fAdmin.data(), fAdmin.size());
		status != B_OK)
		return status;
	fTable.resize(fHead.tableSize);
	return DurableIO::Read(fd, fImageAt + fHead.base + fHead.tableOffset, fTable.data(),
		fTable.size());
}

// The header's pad is zero, and filler lies everywhere the layout puts it.
void Checker::CheckPads()
{
	const uint64 indexEnd = Layout::IndexEnd(fHead.count);
	auto zero = [](uint64) { return 0u; };
	auto filler = [](uint64 at) { return Layout::FillerAt(at); };
	CheckWords(16, Layout::kHeaderSize, zero, "the resources header's pad");
	// The index section's own header: filler but for its named words.
	const uint32 named[] = {0, 4, 12, 16, 120, 124};
	uint64 at = kIndexOffset;
	for (uint32 word : named) {
		CheckWords(at, kIndexOffset + word, filler, "the index section's header");
		at = kIndexOffset + word + 4;
	}
	CheckWords(at, kIndexOffset + Layout::kIndexHeaderSize, filler, "the index section's header");
	CheckWords(indexEnd, indexEnd + Layout::kUnknownSize, filler, "the unknown section");
}

// The table as it lies, run by run, noting what the reader would refuse or
// lose; a fault that leaves the rest unreadable ends the walk.
void Checker::WalkTable()
{
	const uint8* bytes = fTable.data();
	const size_t size = fTable.size();
	const bool big = fHead.bigEndian;
	const uint64 origin = fHead.tableOffset;
	size_t at = 0;
	auto separatorAt = [&](size_t where) {
		return size - where >= 8 && Layout::WordAt(bytes + where, false) == kSeparator
			&& Layout::WordAt(bytes + where + 4, false) == kSeparator;
	};
	while (at < size) {
		size_t left = size - at;
		if (left == 8 && Layout::WordAt(bytes + at + 4, big) == 0) {
			fTableClosed = true;
			if (Layout::WordAt(bytes + at, big) != WordChecksum(bytes, at))
				Fault(origin + at, "the info table's checksum does not match its bytes");
			return;
		}
		if (separatorAt(at)) {
			at += 8;
			continue;
		}
		if (left < 12) {
			Fault(origin + at, "the info table holds " + std::to_string(left)
				+ " bytes after its last run");
			fTableWhole = false;
			return;
		}
		TableRun run{Layout::WordAt(bytes + at, big), origin + at, 0};
		at += 4;
		while (true) {
			if (separatorAt(at)) {
				at += 8;
				break;
			}
			if (size - at < 10) {
				Fault(origin + at, "an info of type " + TypeName(run.type)
					+ " is cut off by the end of the info table");
				fTableWhole = false;
				return;
			}
			Info info;
			info.type = run.type;
			info.id = int32(Layout::WordAt(bytes + at, big));
			info.index = Layout::WordAt(bytes + at + 4, big);
			info.nameSize = Layout::HalfAt(bytes + at + 8, big);
			info.at = origin + at;
			at += 10;
			std::string label = TypeName(info.type) + " " + std::to_string(info.id);
			if (info.nameSize > size - at) {
				Fault(info.at + 8, label + ": its name is cut short by the end of the info table");
				fTableWhole = false;
				return;
			}
			const char* name = reinterpret_cast<const char*>(bytes + at);
			size_t length = strnlen(name, info.nameSize);
			info.name.assign(name, length);
			if (info.nameSize > 0 && length + 1 < info.nameSize)
				Fault(info.at + 10 + length, label + ": its name is cut short by a NUL inside it");
			else if (info.nameSize > 0 && length == info.nameSize)
				StrictFault(info.at + 8, label + ": its name has no terminating NUL");
			at += info.nameSize;
			run.infos++;
			fInfos.push_back(std::move(info));
		}
		if (run.infos == 0)
			Departure(run.at,
				"the info table's run of type " + TypeName(run.type) + " holds no infos");
	}
	Departure(origin + size, "the info table does not close with its checksum");
}

// Each info names one index entry that the index holds, and no entry is
// named twice.
void Checker::CheckInfos()
{
	std::map<uint32, const Info*> byIndex;
	for (const Info& info : fInfos) {
		std::string label = TypeName(info.type) + " " + std::to_string(info.id);
		if (info.index < 1 || info.index > fSlots) {
			Fault(info.at + 4, label + ": its info names index entry " + std::to_string(info.index)
				+ ", which the index does not hold");
			continue;
		}
		auto [found, added] = byIndex.emplace(info.index, &info);
		if (!added) {
			Fault(info.at + 4, label + ": its info names index entry "
				+ std::to_string(info.index) + ", as the info of " + TypeName(found->second->type)
				+ " " + std::to_string(found->second->id) + " does");
		}
	}
	int32 position = 0;
	for (auto& [index, info] : byIndex) {
		uint32 slot = index - 1;
		fNamed.insert(slot);
		// Past the count the reader passes over an entry whose data is not
		// in the file, so it is no resource of the listing.
		if (slot >= fHead.count && uint64(EntryWord(slot, 0)) + EntryWord(slot, 1) > fAreaSize) {
			Fault(Layout::EntryOffset(slot), TypeName(info->type) + " " + std::to_string(info->id)
				+ ": its index entry " + std::to_string(index)
				+ ", past the count, points outside the file");
			continue;
		}
		fLive.push_back({position++, slot, info, EntryWord(slot, 0), EntryWord(slot, 1)});
	}
}

// The count matches the entries; an entry no info names holds nothing the
// reader loses.
void Checker::CheckEntries()
{
	if (fSlots != fHead.count) {
		Departure(Layout::kCountField, "the header's count is " + std::to_string(fHead.count)
			+ ", but the index holds " + std::to_string(fSlots) + " entries");
	}
	for (uint32 slot = 0; slot < std::max(fSlots, fHead.count) && slot < fHead.slots; slot++) {
		uint64 at = Layout::EntryOffset(slot);
		std::string label = "index entry " + std::to_string(slot + 1);
		if (slot >= fSlots) {
			// Past the end marker: only an entry before the count that
			// holds data loses it.
			if (!IsFillerEntry(slot) && EntryWord(slot, 1) > 0) {
				Fault(at, label + ": holds " + std::to_string(EntryWord(slot, 1))
					+ " bytes past the end of the index, which the reader loses");
			}
			continue;
		}
		if (EntryWord(slot, 2) != 0)
			Departure(at + 8, label + ": its last word is not zero");
		// Which entries no info names is known only of a table read whole.
		if (fNamed.count(slot) != 0 || !fTableWhole)
			continue;
		uint32 size = EntryWord(slot, 1);
		if (size == 0) {
			Departure(at, label + ": emptied (no data) and named by no info");
		} else if (slot < fHead.count && (fFacts.leftOut > 0 || !fReaderTakesIt)) {
			Fault(at, label + ": holds " + std::to_string(size)
				+ " bytes that no info names, which the reader loses");
		} else if (slot < fHead.count) {
			Departure(at, label + ": holds " + std::to_string(size)
				+ " bytes of an add that did not finish, which no info names");
		} else {
			Departure(at, label + ": past the count, holds " + std::to_string(size)
				+ " bytes that no info names");
		}
	}
	// The room after the end marker holds only filler.
	uint64 roomEnd = Layout::IndexEnd(fHead.count);
	uint64 from = Layout::EntryOffset(std::max(fSlots, fHead.count));
	CheckWords(std::min(from, roomEnd), roomEnd, [](uint64 at) { return Layout::FillerAt(at); },
		"the index's unused room");
}

// Every live resource's data lies in the file, clear of the header, the
// index section, the info table and every other resource's data.
void Checker::CheckData()
{
	const uint64 indexEnd = Layout::IndexEnd(fHead.count);
	const uint64 tableStart = fHead.tableOffset;
	const uint64 tableEnd = tableStart + fHead.tableSize;
	if (fHead.tableSize > 0 && tableStart < Layout::kHeaderSize)
		Fault(Layout::kTablePointer, "the info table overlaps the resources header");
	else if (fHead.tableSize > 0 && tableStart < indexEnd)
		Fault(Layout::kTablePointer, "the info table overlaps the index section");

	std::vector<const Live*> inFile;
	for (const Live& live : fLive) {
		uint64 start = live.offset;
		uint64 end = start + live.size;
		if (end > fAreaSize) {
			Fault(Layout::EntryOffset(live.slot), Label(live) + ": data lies outside the file");
			continue;
		}
		if (live.size == 0)
			continue;
		if (start < Layout::kHeaderSize)
			Fault(start, Label(live) + ": data overlaps the resources header");
		if (start < indexEnd && end > kIndexOffset) {
			Fault(std::max<uint64>(start, kIndexOffset),
				Label(live) + ": data overlaps the index section");
		}
		if (start < tableEnd && end > tableStart)
			Fault(std::max(start, tableStart), Label(live) + ": data overlaps the info table");
		inFile.push_back(&live);
	}
	std::stable_sort(inFile.begin(), inFile.end(),
		[](const Live* a, const Live* b) { return a->offset < b->offset; });
	const Live* reaching = nullptr;   // of those before, the one whose data ends last
	for (const Live* live : inFile) {
		if (reaching != nullptr && uint64(reaching->offset) + reaching->size > live->offset) {
			Fault(live->offset, Label(*live) + ": data overlaps that of " + Label(*reaching));
		}
		if (reaching == nullptr
			|| uint64(live->offset) + live->size > uint64(reaching->offset) + reaching->size)
			reaching = live;
	}
	if (tableEnd < fAreaSize) {
		Departure(tableEnd, std::to_string(fAreaSize - tableEnd)
			+ " bytes lie after the info table");
	}
}

// What a writer makes and nothing else: the data back to back in index
// order from the end of the unknown section, the table right after it and
// built as a writer builds it, each type and ID once.
void Checker::CheckStrictLayout()
{
	uint64 expected = Layout::DataStart(fHead.count);
	for (const Live& live : fLive) {
		if (live.offset != expected) {
			Fault(Layout::EntryOffset(live.slot), Label(live) + ": data at " + Hex(live.offset)
				+ ", not right after the data before it (" + Hex(expected) + ")");
		}
		expected = uint64(live.offset) + live.size;
	}
	if (fHead.tableOffset != expected) {
		Fault(Layout::kTablePointer, "the info table at " + Hex(fHead.tableOffset)
			+ " does not follow the data directly (" + Hex(expected) + ")");
	}
	std::map<std::pair<type_code, int32>, const Live*> seen;
	for (const Live& live : fLive) {
		auto [found, added] = seen.emplace(std::make_pair(live.info->type, live.info->id), &live);
		if (!added)
			Fault(live.info->at, Label(live) + ": same type and ID as " + Label(*found->second));
	}
	uint32 last = 0;
	bool ordered = true;
	for (const Info& info : fInfos) {
		if (info.index < last) {
			ordered = false;
			Fault(info.at + 4, TypeName(info.type) + " " + std::to_string(info.id)
				+ ": its info comes after that of a later index entry");
		}
		last = std::max(last, info.index);
	}
	// Anything else a writer would have built otherwise (a type's infos in
	// two runs, say) shows against the table it builds.
	if (!ordered || !fTableWhole || !fTableClosed || fHead.legacy || fLive.size() != fSlots
		|| fInfos.size() != fLive.size())
		return;
	std::vector<ResourceEntry> listing;
	for (const Live& live : fLive)
		listing.push_back({live.info->type, live.info->id, live.info->name, live.info->nameSize > 0,
			live.offset, live.size});
	std::vector<uint8> built = Layout::BuildInfoTable(listing);
	if (built == fTable)
		return;
	size_t differs = 0;
	while (differs < built.size() && differs < fTable.size() && built[differs] == fTable[differs])
		differs++;
	Fault(fHead.tableOffset + differs, "the info table is not laid out as a writer lays it out");
}

}  // namespace

status_t ResourceCheck::Run(int fd, uint64 imageAt, uint64 fileSize, bool strict, int32* count,
	std::vector<CheckFinding>* faults, std::vector<CheckFinding>* warnings)
{
	int32 ownCount = 0;
	if (count == nullptr)
		count = &ownCount;
	*count = 0;
	Checker checker(strict, faults, warnings);
	return checker.Check(fd, imageAt, fileSize, count);
}

}  // namespace platform::detail
