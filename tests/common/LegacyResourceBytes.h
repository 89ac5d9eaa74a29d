// The data of one resource in an older resource file, found the simple way
// and without the storage kit, so that tests of what those resources hold do
// not depend on the file reader: the resource area starts after a 40-byte
// "Joy!resf" header (or the 4-byte x86 magic), its byte order is the one its
// magic 0x444F1000 reads in, and the index entries (offset, size, 0) follow
// the index section's 132-byte header, offsets counted from the area's start.
#pragma once

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Fixtures.h"

namespace legacy {

using Bytes = std::vector<char>;

inline Bytes ReadWholeFile(const std::string& path)
{
	std::ifstream in(path, std::ios::binary);
	if (!in)
		return {};
	return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline uint32_t Word(const Bytes& file, size_t at, bool bigEndian)
{
	const auto* b = reinterpret_cast<const unsigned char*>(file.data() + at);
	return bigEndian ? uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | b[3]
					 : uint32_t(b[3]) << 24 | uint32_t(b[2]) << 16 | uint32_t(b[1]) << 8 | b[0];
}

// The resource at an index position; false when the file has no such entry.
// fileOffset, when given, receives where its data starts in the file.
inline bool ResourceAt(const Bytes& file, size_t position, Bytes* data,
	size_t* fileOffset = nullptr)
{
	const size_t base = file.size() >= 8 && memcmp(file.data(), "Joy!resf", 8) == 0 ? 40 : 4;
	if (file.size() < base + 0x44 + 132)
		return false;
	const bool bigEndian = Word(file, base, true) == 0x444F1000;
	if (!bigEndian && Word(file, base, false) != 0x444F1000)
		return false;
	const size_t entry = base + 0x44 + 132 + 12 * position;
	if (entry + 12 > file.size())
		return false;
	const size_t offset = base + Word(file, entry, bigEndian);
	const size_t size = Word(file, entry + 4, bigEndian);
	if (Word(file, entry + 8, bigEndian) != 0 || offset > file.size()
		|| size > file.size() - offset)
		return false;
	data->assign(file.begin() + offset, file.begin() + offset + size);
	if (fileOffset != nullptr)
		*fileOffset = offset;
	return true;
}

// The whole of a file in rsrc-legacy/, empty (with a test failure naming
// the path) when it is missing.
inline Bytes LoadFixture(const char* name)
{
	const std::string path = fixtures::Path(std::string("rsrc-legacy/") + name);
	if (!fixtures::Check(path))
		return {};
	return ReadWholeFile(path);
}

}  // namespace legacy
