// A resource file: typed, numbered, named blobs in the platform's x86 layout.
// The object keeps its own hold on the file; deleting it releases the file.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <sys/types.h>

#include "../support/SupportDefs.h"

class BFile;
class BGatheredData;

namespace platform::detail {
class ResourceFile;
}

class BResources {
public:
	BResources();
	// Same as SetTo(file, clobber).
	explicit BResources(const BFile* file, bool clobber = false);
	virtual ~BResources();

	// Takes the file as a resource file. clobber true: whatever it held becomes
	// an empty resource file. clobber false: the resources in it are read;
	// an empty (zero-length) file is refused unless clobbering. A file open
	// for writing is held by one object at a time, in any process: while
	// another holds it, B_BUSY at once (and nothing is erased). Readers are
	// never refused for a writer.
	status_t SetTo(const BFile* file, bool clobber = false);
	// Makes path a new, empty resource file, or nothing: its name appears
	// only once it holds the whole file, and lasts once this returns B_OK.
	// B_FILE_EXISTS, with nothing changed, when something (a dangling
	// symbolic link too) has the name already; B_FOLDER_NOT_WRITABLE when
	// the folder takes no new name.
	static status_t CreateFile(const char* path);
	void Unset();
	status_t InitCheck() const;
	// After SetTo refused a file for writing with B_FILE_DAMAGED: how many
	// resources its index holds that no reader lists, which the first change
	// would drop for good (CheckFile tells where the first fault is).
	int32 CountLeftOut() const { return fLeftOut; }

	// Adds one resource after the others; the data is copied and on disk when
	// this returns B_OK. A resource with the type and id of another is added
	// all the same. A failure leaves the file as it was, except when the
	// folder could not be synced after the file was replaced: then the
	// object lists what the file holds, the new resource among them. A file
	// whose name was removed is not added to (B_ENTRY_NOT_FOUND).
	status_t AddResource(type_code type, int32 id, const void* data, size_t length,
		const char* name = nullptr);
	// The same, the data being the bytes data gathers, written to the file
	// straight from where they lie rather than through a copy of them all.
	status_t AddResource(type_code type, int32 id, const BGatheredData* data,
		const char* name = nullptr);
	// Removes the first resource with this type and id: B_ENTRY_NOT_FOUND
	// when there is none. Like AddResource, on disk when it returns B_OK; a
	// crash at any moment leaves the file with the old set or the new one.
	status_t RemoveResource(type_code type, int32 id);

	// Changes by position (0 to CountResources() - 1), B_BAD_INDEX for any
	// other; each is one durable step like AddResource. The resources after a
	// removed one move down one place. A replaced resource keeps its type, id
	// and position and takes the new data and name (none when name is null).
	// A renamed one keeps its data and position; a null newName keeps its name.
	status_t RemoveResourceAt(int32 index);
	status_t ReplaceResourceAt(int32 index, const void* data, size_t length, const char* name);
	status_t ReplaceResourceAt(int32 index, const BGatheredData* data, const char* name);
	status_t RenameResourceAt(int32 index, int32 newId, const char* newName);

	// Applies the reader's checks to the file without opening it for writing,
	// and strictly: an info that names no index entry, an entry before the
	// count that no info names, or an index that ends before its count,
	// which a reader passes over, is a fault here too (entries past the count
	// that no info names are not: an add leaves them on its way). B_OK and
	// the number of resources in *count; otherwise the error, a one-line
	// reason in *fault and the file offset of the first fault in *faultOffset.
	// Any of the out arguments may be null. The two-level CheckFile below
	// says more.
	static status_t CheckFile(const BFile* file, int32* count, std::string* fault,
		off_t* faultOffset);

	// One finding of a check: what is wrong and the file offset where.
	struct CheckFinding {
		std::string reason;
		off_t offset = 0;
	};
	enum check_level {
		// Would a reader read the file, and see every resource where it is?
		// A fault loses or misplaces data; what a reader passes over unharmed
		// (count and entries disagreeing, leftover bytes in pads) is a warning.
		B_CHECK_READABLE,
		// Also laid out exactly as a writer lays it out: every departure is a
		// fault.
		B_CHECK_STRICT,
	};
	// Every finding, in file order. B_OK when there is no fault (warnings
	// may be there), B_BAD_DATA when there is one; another status when the
	// file cannot be read. *count: the resources a reader lists. Any of the
	// out arguments may be null.
	static status_t CheckFile(const BFile* file, check_level level, int32* count,
		std::vector<CheckFinding>* faults, std::vector<CheckFinding>* warnings);

	// True for a file of the PowerPC era ("Joy!resf" header), which is read
	// but not written: SetTo refuses one open for writing with
	// B_LEGACY_RESOURCE_FILE.
	bool IsLegacyFormat() const;
	// Writes every resource, in order and with its data unchanged, as a
	// compact resource file in the layout this object writes, to fd from
	// its current position and front to back (fd may be a pipe). For a file
	// of either layout, open for reading only or not.
	status_t WriteCopyTo(int fd);

	bool HasResource(type_code type, int32 id);
	bool HasResource(type_code type, const char* name);

	// Attributes of the resource at position index (0 to count - 1).
	bool GetResourceInfo(int32 index, type_code* typeFound, int32* idFound,
		const char** nameFound, size_t* lengthFound);
	bool GetResourceInfo(type_code type, int32 index, int32* idFound, const char** nameFound,
		size_t* lengthFound);
	bool GetResourceInfo(type_code type, int32 id, const char** nameFound, size_t* lengthFound);
	int32 CountResources() const;

	// The data of a resource, owned by this object and valid until it changes.
	const void* LoadResource(type_code type, int32 id, size_t* outSize);
	const void* LoadResource(type_code type, const char* name, size_t* outSize);
	// The same by position (0 to CountResources() - 1): reaches every
	// resource, those that share type, id and name with an earlier one too.
	const void* LoadResourceAt(int32 index, size_t* outSize);
	// Copies up to length bytes from offset into the data of the resource.
	status_t ReadResource(type_code type, int32 id, void* data, off_t offset, size_t length);

	BResources(const BResources&) = delete;
	BResources& operator=(const BResources&) = delete;

private:
	// A batch changes the file through this object's own.
	friend class BResourceBatch;

	std::unique_ptr<platform::detail::ResourceFile> fFile;
	status_t fStatus = B_NO_INIT;
	int32 fLeftOut = 0;
};
