// Giving a benchmark's baseline the allocation the kit's own code gets, so
// that a ratio compares the work and not the memory behind it.
//
// The kit asks for transparent huge pages for large bitmaps and message
// fields, and keeps one freed large field block for the next large field.
// A baseline that mallocs gets neither. So each comparison runs two ways:
// - pages 0: no huge pages for anyone (PR_SET_THP_DISABLE for the process
//   while it runs), the baseline's buffer from malloc;
// - pages 1: huge pages for both, the baseline's buffer mapped and advised
//   exactly as the kit maps a large bitmap.
// and, where a message field is made, with the kept block reused (as in a
// loop of imports) or kept from use (as in the program's one import).
#pragma once

#include <sys/mman.h>
#include <sys/prctl.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include <app/Message.h>

namespace bench_allocation {

// Huge pages on or off for the whole process, for the life of the object.
class HugePages {
public:
	explicit HugePages(bool on) { prctl(PR_SET_THP_DISABLE, on ? 0 : 1, 0, 0, 0); }
	~HugePages() { prctl(PR_SET_THP_DISABLE, 0, 0, 0, 0); }
};

constexpr size_t kHugePage = 2 << 20;

// A buffer for the baseline: malloc, or pages of its own advised for huge
// pages, as the kit's large bitmaps get.
class Buffer {
public:
	Buffer(size_t bytes, bool hugePages) : fBytes(bytes), fMapped(hugePages)
	{
		if (fMapped) {
			void* pages = mmap(nullptr, bytes, PROT_READ | PROT_WRITE,
				MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
			fData = pages == MAP_FAILED ? nullptr : static_cast<char*>(pages);
			if (fData != nullptr)
				madvise(fData, bytes, MADV_HUGEPAGE);
		} else
			fData = static_cast<char*>(malloc(bytes));
	}
	~Buffer()
	{
		if (fMapped && fData != nullptr)
			munmap(fData, fBytes);
		else
			free(fData);
	}
	Buffer(const Buffer&) = delete;
	Buffer& operator=(const Buffer&) = delete;
	char* Data() const { return fData; }

private:
	size_t fBytes;
	bool fMapped;
	char* fData;
};

// The kit keeps one freed field block of 8 MiB or more and hands it to the
// next field that fits it well (no more than twice the size asked). Leaving
// a small kept block there (8 MiB, which a field of 64 MiB never takes)
// keeps every large field on fresh memory; draining it lets the next large
// field's block be kept and reused.
inline void KeepLargeFieldsFresh(size_t largeField)
{
	const size_t small = 8 << 20;
	std::vector<char> bytes(largeField);
	BMessage drain;
	drain.AddData("large", B_RAW_TYPE, bytes.data(), largeField);
	{
		BMessage kept;
		kept.AddData("small", B_RAW_TYPE, bytes.data(), small);
	}
}

inline void LetLargeFieldsReuse(size_t largeField)
{
	// Whatever block is kept goes to a field of its size, and is then freed
	// while a block is kept no more, so the next large field's is kept.
	std::vector<char> bytes(largeField);
	BMessage take;
	take.AddData("small", B_RAW_TYPE, bytes.data(), 8 << 20);
	BMessage takeLarge;
	takeLarge.AddData("large", B_RAW_TYPE, bytes.data(), largeField);
	// Both freed here: the first to go is kept, and it is the large one.
}

}  // namespace bench_allocation
