#include "detail/ResourceLayout.h"

#include <algorithm>
#include <cstring>
#include <map>

#include "../support/ByteOrder.h"
#include "../support/Checksum.h"

namespace platform::detail {

namespace {

constexpr uint64 kBase = ResourceLayout::kBase;
constexpr uint8 kFileMagic[4] = {'R', 'S', 0, 0};
constexpr uint32 kResourcesMagic = 0x444F1000;
constexpr uint32 kHeaderSize = 0x44;
constexpr uint32 kIndexOffset = 0x44;
constexpr uint32 kIndexHeaderSize = 132;
constexpr uint32 kEntrySize = ResourceLayout::kEntrySize;
constexpr uint32 kSectionAlign = 0x600;
constexpr uint32 kSeparator = 0xFFFFFFFF;
constexpr uint32 kFillerPattern[3] = {0xFFFFFFFF, 0x000003E9, 0x00000000};

// The head ends where the first index entry begins, so the fixed fields can be checked before the
// entries are read.
static_assert(ResourceLayout::kHeadSize == kBase + kHeaderSize + kIndexHeaderSize);

// The three words repeat by position, counted from kBase: offset 68 is word 17, and 17 % 3 is 2,
// so it gets 0x00000000. Writer and reader must count from the same origin, or unused index slots
// are not recognised.
uint32 FillerAt(uint64 offset)
{
	return kFillerPattern[(offset / 4) % 3];
}

void AppendWord(std::vector<uint8>& out, uint32 value)
{
	size_t at = out.size();
	out.resize(at + 4);
	ResourceLayout::PutWord(out.data() + at, value);
}

constexpr uint8 kLegacyMagic[8] = {'J', 'o', 'y', '!', 'r', 'e', 's', 'f'};

// The words of a resource area, in its byte order.
uint32 Word(const uint8* at, bool big)
{
	return big ? ReadBE32(at) : ReadLE32(at);
}

uint16 Half(const uint8* at, bool big)
{
	return big ? ReadBE16(at) : ReadLE16(at);
}

// The separator's bytes are the same in either order.
bool IsSeparator(const uint8* at)
{
	return ReadLE32(at) == kSeparator && ReadLE32(at + 4) == kSeparator;
}

bool IsFillerIn(const uint8* bytes, uint64 offset, size_t length, bool big)
{
	if (offset % 4 != 0 || length % 4 != 0)
		return false;
	for (size_t at = 0; at < length; at += 4) {
		if (Word(bytes + at, big) != FillerAt(offset + at))
			return false;
	}
	return true;
}

status_t Refuse(LayoutFault* fault, const char* reason, uint64 offset)
{
	if (fault != nullptr) {
		fault->reason = reason;
		fault->offset = offset;
	}
	return B_BAD_DATA;
}

struct Info {
	type_code type;
	int32 id;
	std::string name;
	bool named;
};

// Reads the info table, which lies at file offset origin, into infos by
// 1-based index, for count index entries of which counted lie before the
// header's count. Infos that name no index entry are skipped (refused when
// strict), and so is a second info for an entry past the count; a second
// info for one before it, a truncated info, leftover bytes or a wrong
// checksum make the table unreadable. *stray counts the infos skipped.
status_t ParseInfoTable(const std::vector<uint8>& table, uint64 origin, uint32 count,
	uint32 counted, bool strict, bool big, std::map<uint32, Info>* infos, uint32* stray,
	LayoutFault* fault)
{
	*stray = 0;
	const uint8* bytes = table.data();
	size_t size = table.size();
	size_t at = 0;
	while (at < size) {
		size_t left = size - at;
		if (left == 8 && Word(bytes + at + 4, big) == 0) {
			if (Word(bytes + at, big) != WordChecksum(bytes, at))
				return Refuse(fault, "the info table's checksum does not match", origin + at);
			return B_OK;
		}
		if (left >= 8 && IsSeparator(bytes + at)) {
			at += 8;
			continue;
		}
		if (left < 12)
			return Refuse(fault, "bytes left over after the last info", origin + at);
		type_code type = Word(bytes + at, big);
		at += 4;
		while (true) {
			if (size - at >= 8 && IsSeparator(bytes + at)) {
				at += 8;
				break;
			}
			if (size - at < 10)
				return Refuse(fault, "an info is cut off by the end of the table", origin + at);
			uint64 infoAt = origin + at;
			int32 id = int32(Word(bytes + at, big));
			uint32 index = Word(bytes + at + 4, big);
			uint16 nameSize = Half(bytes + at + 8, big);
			at += 10;
			if (nameSize > size - at)
				return Refuse(fault, "a name runs past the end of the table", infoAt + 8);
			const char* name = reinterpret_cast<const char*>(bytes + at);
			Info info{type, id, std::string(name, strnlen(name, nameSize)), nameSize > 0};
			at += nameSize;
			if (index < 1 || index > count) {
				if (strict)
					return Refuse(fault, "an info names no index entry", infoAt + 4);
				(*stray)++;
				continue;
			}
			if (infos->emplace(index, std::move(info)).second)
				continue;
			// Past the count a reader once passed every info over, and
			// still takes whatever it took then.
			if (strict || index <= counted)
				return Refuse(fault, "two infos name one index entry", infoAt + 4);
			(*stray)++;
		}
	}
	return B_OK;
}

// The resources ParseBody's listing leaves out (see Facts::leftOut): index
// entries before the count that hold data (past the end marker too) and that
// no info names. An add in place that did not finish may leave the count
// raised while the index still points at the old table's copy: then the
// unnamed entries follow every named one, their data back to back after the
// named data, and the copy lies past it all. Those were never reported as
// added, and are not counted.
uint32 CountLeftOut(const ResourceLayout::Head& head, const std::vector<uint8>& entries,
	const std::map<uint32, Info>& infos)
{
	const bool big = head.bigEndian;
	auto entry = [&](uint32 i) { return entries.data() + kEntrySize * i; };
	std::vector<uint32> unnamed;
	// The infos are in position order: one walk beside the entries.
	auto named = infos.begin();
	for (uint32 i = 0; i < head.count; i++) {
		while (named != infos.end() && named->first < i + 1)
			++named;
		if ((named != infos.end() && named->first == i + 1) || Word(entry(i) + 4, big) == 0
			|| IsFillerIn(entry(i), ResourceLayout::EntryOffset(i), kEntrySize, big))
			continue;
		unnamed.push_back(i);
	}
	if (unnamed.empty())
		return 0;
	uint32 first = unnamed.front();
	auto after = infos.upper_bound(first);
	if (after != infos.end() && after->first <= head.count)
		return uint32(unnamed.size());
	uint64 end = ResourceLayout::DataStart(head.count);
	if (first > 0)
		end = uint64(Word(entry(first - 1), big)) + Word(entry(first - 1) + 4, big);
	for (uint32 i = first; i < head.count; i++) {
		if (Word(entry(i), big) != end)
			return uint32(unnamed.size());
		end += Word(entry(i) + 4, big);
	}
	return head.tableOffset > end ? 0 : uint32(unnamed.size());
}

}  // namespace

// Rounds header and entries up to a multiple of 0x600. No entries need 132 bytes and get 1536; at
// 12 bytes an entry, 117 fill 1536 exactly and one more makes it 3072.
uint32 ResourceLayout::IndexSectionSize(uint64 count)
{
	uint64 needed = kIndexHeaderSize + kEntrySize * count;
	return uint32((needed + kSectionAlign - 1) / kSectionAlign * kSectionAlign);
}

// Counted from kBase; with no entries it is 68 + 1536 + 360 = 1964.
uint32 ResourceLayout::DataStart(uint64 count)
{
	return kIndexOffset + IndexSectionSize(count) + kUnknownSize;
}

uint64 ResourceLayout::EntryOffset(uint64 index)
{
	return kIndexOffset + kIndexHeaderSize + kEntrySize * index;
}

void ResourceLayout::PutWord(uint8* at, uint32 value)
{
	value = HostToLittle32(value);
	memcpy(at, &value, 4);
}

void ResourceLayout::PutEntry(uint8* at, uint32 offset, uint32 size)
{
	PutWord(at, offset);
	PutWord(at + 4, size);
	PutWord(at + 8, 0);
}

bool ResourceLayout::IsFiller(const uint8* bytes, uint64 offset, size_t length, bool big)
{
	return IsFillerIn(bytes, offset, length, big);
}

uint32 ResourceLayout::FillerAt(uint64 offset)
{
	return platform::detail::FillerAt(offset);
}

uint32 ResourceLayout::WordAt(const uint8* at, bool big)
{
	return Word(at, big);
}

uint16 ResourceLayout::HalfAt(const uint8* at, bool big)
{
	return Half(at, big);
}

uint64 ResourceLayout::IndexEnd(uint64 count)
{
	return kIndexOffset + IndexSectionSize(count);
}

// A name's size, with its end byte, is 16 bits; a resource's size is 32.
status_t ResourceLayout::MakeEntry(type_code type, int32 id, size_t length, const char* name,
	ResourceEntry* resource)
{
	size_t nameLength = name ? strlen(name) : 0;
	// The end byte counts too, so the longest name is 65534 bytes.
	if (nameLength + 1 > UINT16_MAX)
		return B_NAME_TOO_LONG;
	if (length > UINT32_MAX)
		return B_BAD_VALUE;
	// Filled in after both checks, so a refusal leaves *resource as it was. The offset is not set
	// here.
	resource->type = type;
	resource->id = id;
	resource->named = name != nullptr;
	resource->name = name ? std::string(name, nameLength) : std::string();
	resource->size = uint32(length);
	return B_OK;
}

std::vector<uint8> ResourceLayout::BuildAdminArea(const std::vector<ResourceEntry>& entries,
	uint32 tableOffset, uint32 tableSize)
{
	uint64 count = entries.size();
	uint32 indexSize = IndexSectionSize(count);
	std::vector<uint8> image(kBase + DataStart(count));
	memcpy(image.data(), kFileMagic, 4);
	uint8* area = image.data() + kBase;
	// The filler goes down first and the fields are written over it. Index words left alone keep
	// the pattern, by which ParseBody knows an unused slot.
	for (uint32 at = kHeaderSize; at < DataStart(count); at += 4)
		PutWord(area + at, FillerAt(at));

	PutWord(area + 0, kResourcesMagic);
	PutWord(area + kCountField, uint32(count));
	PutWord(area + 8, kIndexOffset);
	PutWord(area + 12, kIndexOffset + indexSize);

	uint8* index = area + kIndexOffset;
	PutWord(index + 0, kIndexOffset);
	PutWord(index + 4, indexSize);
	PutWord(index + 12, kIndexOffset + indexSize);
	PutWord(index + 16, kUnknownSize);
	PutWord(area + kTablePointer, tableOffset);
	PutWord(area + kTablePointer + 4, tableSize);
	for (uint64 i = 0; i < count; i++)
		PutEntry(area + EntryOffset(i), entries[i].offset, entries[i].size);
	return image;
}

// Neighbours of one type share a group: types A, A, B give two groups, but A, B, A give three,
// since the order is kept. One unnamed resource takes 4 + 10 + 8 + 8 = 30 bytes, trailer included.
std::vector<uint8> ResourceLayout::BuildInfoTable(const std::vector<ResourceEntry>& entries)
{
	std::vector<uint8> table;
	for (size_t i = 0; i < entries.size(); i++) {
		const ResourceEntry& entry = entries[i];
		if (i == 0 || entries[i - 1].type != entry.type)
			AppendWord(table, entry.type);
		AppendWord(table, uint32(entry.id));
		AppendWord(table, uint32(i + 1));
		// The name "ab" gives 3, an empty name 1 and no name 0.
		uint16 nameSize = entry.named ? uint16(entry.name.size() + 1) : 0;
		uint16 littleSize = HostToLittle16(nameSize);
		const uint8* sizeBytes = reinterpret_cast<const uint8*>(&littleSize);
		table.insert(table.end(), sizeBytes, sizeBytes + 2);
		if (nameSize > 0) {
			table.insert(table.end(), entry.name.begin(), entry.name.end());
			table.push_back(0);
		}
		if (i + 1 == entries.size() || entries[i + 1].type != entry.type) {
			AppendWord(table, kSeparator);
			AppendWord(table, kSeparator);
		}
	}
	if (entries.empty()) {
		AppendWord(table, kSeparator);
		AppendWord(table, kSeparator);
	}
	uint32 checksum = WordChecksum(table.data(), table.size());
	AppendWord(table, checksum);
	AppendWord(table, 0);
	return table;
}

status_t ResourceLayout::ParseHead(const uint8* head, uint64 fileSize, Head* result,
	LayoutFault* fault)
{
	if (fileSize == 0)
		return Refuse(fault, "the file is empty", 0);
	bool legacy = fileSize >= sizeof(kLegacyMagic)
		&& memcmp(head, kLegacyMagic, sizeof(kLegacyMagic)) == 0;
	uint64 base = legacy ? kLegacyBase : kBase;
	if (fileSize < base + kHeaderSize + kIndexHeaderSize)
		return Refuse(fault, "the file ends inside the header", fileSize);
	const uint8* area = head + base;
	if (!legacy && memcmp(head, kFileMagic, 4) != 0)
		return Refuse(fault, "no resource file magic", 0);
	// The magic read in the area's own order tells which order that is; an
	// x86 file has only the one.
	bool big = legacy && ReadLE32(area) != kResourcesMagic && ReadBE32(area) == kResourcesMagic;
	if (Word(area, big) != kResourcesMagic)
		return Refuse(fault, "no resources header magic", base);
	uint32 count = Word(area + kCountField, big);
	if (count > kMaxResources)
		return Refuse(fault, "the resource count is too large", base + kCountField);
	uint32 indexSize = IndexSectionSize(count);
	struct Field {
		uint32 at;
		uint32 expected;
		const char* reason;
	};
	const Field fields[] = {
		{8, kIndexOffset, "the index section offset is wrong"},
		{12, kIndexOffset + indexSize, "the admin section size does not fit the count"},
		{kIndexOffset, kIndexOffset, "the index section's own offset is wrong"},
		{kIndexOffset + 4, indexSize, "the index section size does not fit the count"},
		{kIndexOffset + 12, kIndexOffset + indexSize, "the unknown section offset is wrong"},
		{kIndexOffset + 16, kUnknownSize, "the unknown section size is wrong"},
	};
	for (const Field& field : fields) {
		if (Word(area + field.at, big) != field.expected)
			return Refuse(fault, field.reason, base + field.at);
	}

	uint64 areaSize = fileSize - base;
	uint32 tableOffset = Word(area + kTablePointer, big);
	uint32 tableSize = Word(area + kTablePointer + 4, big);
	if (EntryOffset(count) > areaSize)
		return Refuse(fault, "the index entries run past the end of the file", fileSize);
	if (uint64(tableOffset) + tableSize > areaSize)
		return Refuse(fault, "the info table lies outside the file", base + kTablePointer);
	uint64 room = (uint64(indexSize) - kIndexHeaderSize) / kEntrySize;
	uint64 held = (areaSize - EntryOffset(0)) / kEntrySize;
	*result = {count, tableOffset, tableSize, base, legacy, big, uint32(std::min(room, held))};
	return B_OK;
}

status_t ResourceLayout::ParseBody(const Head& head, const std::vector<uint8>& entries,
	const std::vector<uint8>& table, uint64 fileSize, bool strict,
	std::vector<ResourceEntry>* result, LayoutFault* fault, Facts* facts)
{
	if (entries.size() != size_t(kEntrySize) * head.slots || table.size() != head.tableSize)
		return B_BAD_VALUE;
	const bool big = head.bigEndian;
	auto entry = [&](uint32 i) { return entries.data() + kEntrySize * i; };
	uint64 areaSize = fileSize - head.base;
	auto inFile = [&](uint32 i) {
		return uint64(Word(entry(i), big)) + Word(entry(i) + 4, big) <= areaSize;
	};

	uint32 slots = 0;
	while (slots < head.slots && !IsFillerIn(entry(slots), EntryOffset(slots), kEntrySize, big))
		slots++;
	if (strict && slots < head.count)
		return Refuse(fault, "the index ends before the count", head.base + EntryOffset(slots));
	const uint32 inCount = std::min(slots, head.count);
	for (uint32 i = 0; i < inCount; i++) {
		if (!inFile(i))
			return Refuse(fault, "a resource's data lies outside the file",
				head.base + EntryOffset(i));
	}

	std::map<uint32, Info> infos;
	uint32 stray = 0;
	if (status_t status = ParseInfoTable(table, head.base + head.tableOffset, slots, inCount,
			strict, big, &infos, &stray, fault);
		status != B_OK)
		return status;
	// Past the count only the entries an info names are the file's; one
	// whose data is not in the file is passed over, as all of them once were.
	for (auto named = infos.upper_bound(inCount); named != infos.end();) {
		if (inFile(named->first - 1)) {
			++named;
			continue;
		}
		if (strict)
			return Refuse(fault, "a resource's data lies outside the file",
				head.base + EntryOffset(named->first - 1));
		stray++;
		named = infos.erase(named);
	}
	if (strict) {
		for (uint32 i = 0; i < inCount; i++) {
			if (infos.count(i + 1) == 0)
				return Refuse(fault, "an index entry that no info names",
					head.base + EntryOffset(i));
		}
	}

	if (facts != nullptr) {
		facts->leftOut = CountLeftOut(head, entries, infos);
		facts->exact = stray == 0 && infos.size() == head.count
			&& (infos.empty() || infos.rbegin()->first == head.count);
	}

	result->clear();
	for (auto& [position, info] : infos) {
		const uint8* at = entry(position - 1);
		result->push_back({info.type, info.id, std::move(info.name), info.named, Word(at, big),
			Word(at + 4, big)});
	}
	return B_OK;
}

}  // namespace platform::detail
