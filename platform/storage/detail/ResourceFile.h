// The resource file behind BResources: reads the platform's x86 layout (and
// the older one of the PowerPC era, which it never writes), keeps the
// listing in memory and changes the file so that it opens, with
// every resource intact, whatever moment the process stops at. One writer at
// a time holds a file; readers are never kept out. The bytes' meaning is
// ResourceLayout's, every change to the file goes through DurableIO, and an
// add in place follows InPlaceAppend's protocol. ResourceBatchWriter makes
// many changes as one through the same steps.
#pragma once

#include <sys/types.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "../../support/SupportDefs.h"
#include "DurableIO.h"
#include "ResourceCheck.h"
#include "ResourceLayout.h"

namespace platform::detail {

class ResourceFile {
public:
	// A resource of the listing, with its bytes once they were loaded.
	struct Resource : ResourceEntry {
		std::unique_ptr<std::vector<uint8>> data;   // filled on first load
	};

	~ResourceFile();

	// Takes a descriptor of its own on the open file fd, which was opened by
	// path. clobber true makes the file an empty resource file. A writer (fd
	// open for reading and writing) holds an exclusive lock on the file for
	// as long as this object lives: B_BUSY while another writer holds it.
	// A writer is refused a file whose index holds resources the listing
	// leaves out (B_FILE_DAMAGED, their number in *leftOut), since its first
	// change would drop them.
	static status_t Open(int fd, const char* path, bool clobber,
		std::unique_ptr<ResourceFile>* result, uint32* leftOut = nullptr);

	// Makes path a new, empty resource file: its name appears only once the
	// file is complete and synced, and lasts once this returns B_OK. Nothing
	// changes when the name is taken (B_FILE_EXISTS), by a dangling symbolic
	// link too; B_FOLDER_NOT_WRITABLE when the folder takes no new name. A
	// failure leaves no name.
	static status_t Create(const char* path);

	int32 CountResources() const { return int32(fResources.size()); }
	const Resource* ResourceAt(int32 index) const;
	bool IsWritable() const { return fWritable; }
	// A file of the PowerPC era, which is read but never written.
	bool IsLegacy() const { return fLegacy; }

	status_t AddResource(type_code type, int32 id, const void* data, size_t length,
		const char* name);
	// The same, the data being the pieces' bytes one after another, written
	// straight from where they lie.
	status_t AddResource(type_code type, int32 id, const std::vector<iovec>& pieces,
		const char* name);
	// By position; each is one durable step like AddResource.
	status_t RemoveAt(int32 index);
	status_t ReplaceAt(int32 index, const void* data, size_t length, const char* name);
	status_t ReplaceAt(int32 index, const std::vector<iovec>& pieces, const char* name);
	status_t RenameAt(int32 index, int32 newId, const char* newName);
	// Pointer to the cached data (valid while this object lives), or null.
	const void* LoadResource(int32 index, size_t* size);
	status_t ReadResource(int32 index, void* buffer, off_t offset, size_t length);
	// Every resource, as a compact file in the layout this class writes, to
	// fd from its position on, front to back.
	status_t WriteCopy(int fd);

	// The reader's rules, strictly, on an open descriptor that is only read:
	// B_OK and the count, or an error with the reason and file offset of the
	// first fault.
	static status_t Check(int fd, int32* count, std::string* reason, off_t* offset);
	// ResourceCheck's checks of the file the descriptor reads (through a
	// rewrite's journal, as a reader does).
	static status_t Inspect(int fd, bool strict, int32* count, std::vector<CheckFinding>* faults,
		std::vector<CheckFinding>* warnings);

	// Test hooks, as DurableIO gives them: the step'th file change from
	// now on meets the fault; step 0 disarms. MutationCount tells how many
	// changes were made since arming, SyncCount how many of them were syncs
	// that succeeded; CutPower loses the power at once.
	static void InjectFault(int32 step, StorageFault fault, uint32 keptChanges = 0)
	{
		DurableIO::InjectFault(step, fault, keptChanges);
	}
	static void InjectPowerLoss(int32 step, uint32 keptChanges = 0)
	{
		DurableIO::InjectPowerLoss(step, keptChanges);
	}
	static int32 MutationCount() { return DurableIO::MutationCount(); }
	static int32 SyncCount() { return DurableIO::SyncCount(); }
	[[noreturn]] static void CutPower() { DurableIO::CutPower(); }

	ResourceFile(const ResourceFile&) = delete;
	ResourceFile& operator=(const ResourceFile&) = delete;

private:
	// A batch changes the file through the same steps as the changes here.
	friend class ResourceBatchWriter;

	// One resource of the file a change makes: its data comes from the
	// resource at source in this file, or, when source is -1, from the
	// pieces of data or, when spoolAt is not -1, from that offset of a
	// batch's spool.
	struct Planned {
		ResourceEntry resource;
		int32 source;
		std::vector<iovec> data;
		int64 spoolAt = -1;
	};
	// Reads length bytes at offset at of a batch's spool.
	using SpoolReader = std::function<status_t(uint64 at, void* into, size_t length)>;

	ResourceFile() = default;

	status_t Adopt(int fd, const char* path, bool clobber);
	status_t WriteEmpty();
	static std::vector<uint8> EmptyImage();
	status_t Parse();
	bool IsCompact() const;
	bool SpareEntriesClean() const;
	bool BackToBack(uint64* end) const;
	std::vector<ResourceEntry> Listing() const;

	status_t AppendInPlace(ResourceEntry resource, const std::vector<iovec>& data);
	bool IsAppendable() const;
	uint32 DataEnd() const;
	status_t CheckNamed() const;
	status_t SyncPendingName();
	status_t TakeWriterLock();
	void RemoveStaleTemporaries() const;
	status_t CheckWritable();
	static bool Addressable(const std::vector<Planned>& plan);
	std::vector<Planned> CurrentPlan() const;
	status_t Change(std::vector<Planned>& plan);
	// *changed tells whether the file holds the plan's set, which it may
	// even when the status is not B_OK (a sync after the commit failed).
	status_t Rewrite(std::vector<Planned>& plan, const SpoolReader* spool = nullptr,
		bool* changed = nullptr);
	status_t RewriteInPlace(std::vector<Planned>& plan, const SpoolReader* spool, bool* changed);
	// Takes the bytes of a compact file in order, length of them at a time.
	using Sink = std::function<status_t(const std::vector<iovec>& pieces, size_t length)>;
	// Writes the compact file for the plan at offset base of fd.
	status_t WriteCompactCopy(int fd, uint64 base, std::vector<Planned>& plan,
		const SpoolReader* spool, uint32* tableOffset, uint32* tableSize, uint64* fileSize);
	status_t WriteCompactImage(const Sink& sink, std::vector<Planned>& plan,
		const SpoolReader* spool, uint32* tableOffset, uint32* tableSize, uint64* fileSize);
	void TakePlan(std::vector<Planned>& plan, uint32 tableOffset, uint32 tableSize,
		uint64 fileSize);
	std::string CurrentPath() const;
	void Release();

	int fFd = -1;
	bool fWritable = false;
	bool fDirty = false;
	bool fCompact = false;
	bool fAppendable = false;
	bool fNameUnsynced = false;
	std::string fPath;
	std::vector<Resource> fResources;
	uint32 fHeaderCount = 0;
	uint32 fTableOffset = 0;
	uint32 fTableSize = 0;
	uint64 fFileSize = 0;
	uint32 fLeftOut = 0;
	// Where the file's image starts: past the old one while a rewrite in
	// place has not been copied to the start.
	uint64 fImageAt = 0;
	// Where the resource area starts (past the older layout's header).
	uint64 fBase = ResourceLayout::kBase;
	bool fLegacy = false;
};

}  // namespace platform::detail
