// The file changes a resource file is made of (writes, syncs, truncations,
// temporary files, links, renames, folder syncs), each one passing a test
// hook that can fail it, end the process before or halfway through it, or
// cut the power: then only what was synced (file data, and the names in a
// folder) is kept, with the unsynced changes a test chooses (PowerLossModel).
// Beside them, what a durable writer asks of the file around its bytes: its
// lock, its traits, where it is now and whether it still has a name.
#pragma once

#include <sys/types.h>
#include <sys/uio.h>

#include <string>
#include <vector>

#include "../../support/SupportDefs.h"

namespace platform::detail {

// What an armed test hook does to one file change: report a full disk, end
// the process before it or halfway through it (as a crash would), or lose
// the power before it.
enum class StorageFault { kNone, kFail, kKill, kTornKill, kPowerLoss };

class DurableIO {
public:
	static status_t Write(int fd, uint64 position, const void* data, size_t length);
	// One write of the pieces' bytes, one after another, straight from where
	// they lie: the same change, to the test hooks, as Write of their copy.
	static status_t WriteGathered(int fd, uint64 position, const std::vector<iovec>& pieces);
	// The pieces' bytes at fd's own position, front to back (fd may be a
	// pipe). No change to a file of ours, so no test hook sees it.
	static status_t WriteStream(int fd, std::vector<iovec> pieces);
	static status_t Read(int fd, uint64 position, void* data, size_t length);
	static status_t Sync(int fd);
	static status_t Truncate(int fd, uint64 size);
	// Makes the folder's names last.
	static status_t SyncFolder(const std::string& folder);

	// A new file in folder for a copy: unnamed where the file system allows
	// (*name left empty), otherwise named prefix + six random characters.
	static status_t CreateTemporary(const std::string& folder, const std::string& prefix, int* fd,
		std::string* name);
	// Gives an unnamed temporary the name prefix + six random characters.
	static status_t LinkTemporary(int fd, const std::string& folder, const std::string& prefix,
		std::string* name);
	static status_t Rename(const std::string& from, const std::string& to);
	// Gives the complete temporary CreateTemporary made the name path,
	// unless something has that name already (B_FILE_EXISTS); a named
	// temporary loses its own name.
	static status_t LinkNew(int fd, const std::string& temporary, const std::string& path);
	// What a new file's mode is: 0666 less the process's file mode mask.
	static mode_t CreationMode();
	// The start of the names of the temporaries that replace the open file:
	// they carry its number, so that its next writer can find those a writer
	// that died left.
	static std::string TemporaryPrefix(int fd);
	// Removes the temporaries CreateTemporary or LinkTemporary named with
	// prefix in folder.
	static void RemoveTemporaries(const std::string& folder, const std::string& prefix);

	// An exclusive lock on the open file, refused at once (B_BUSY) when
	// another holds one; it belongs to this descriptor alone.
	static status_t LockExclusively(int fd);
	// Owner, group, mode and every extended attribute go from one file to
	// the other; *complete is false when one of them could not be given
	// (an owner only the superuser may give, an attribute of a kind this
	// process may not set).
	static status_t CopyTraits(int from, int to, bool* complete);
	// Where the open file is now (it may have moved since known was its
	// path), or "" when no name leads to it.
	static std::string PathOf(int fd, const std::string& known);
	// B_ENTRY_NOT_FOUND once no name leads to the open file.
	static status_t CheckNamed(int fd);

	// The bytes the pieces hold together, which a resource's size must fit.
	static status_t GatheredLength(const std::vector<iovec>& pieces, size_t* length);
	// One piece for data held in one run.
	static std::vector<iovec> OnePiece(const void* data, size_t length);
	// Bytes [from, to) of the pieces' bytes taken one after another, as
	// pieces that refer to where those bytes lie.
	static std::vector<iovec> Slice(const std::vector<iovec>& pieces, uint64 from, uint64 to);

	// Test hooks. The step'th file change from now on meets the fault; step 0
	// disarms. With kPowerLoss, bit i of keptChanges keeps the i'th most
	// recent unsynced change to file data as well, as a disk that wrote it
	// before the others may. MutationCount tells how many changes were made
	// since arming.
	static void InjectFault(int32 step, StorageFault fault, uint32 keptChanges = 0);
	// Besides the fault InjectFault armed (call it first), the power is lost
	// at the step'th change from that arming on, keeping as kPowerLoss keeps:
	// a failure and the power cut in the repair that follows it.
	static void InjectPowerLoss(int32 step, uint32 keptChanges = 0);
	static int32 MutationCount();
	// How many syncs of files and folders succeeded since arming.
	static int32 SyncCount();
	// Loses the power now, as an armed kPowerLoss would; ends the process.
	[[noreturn]] static void CutPower();
	// False makes CreateTemporary behave as on a file system without
	// unnamed files.
	static void AllowUnnamedTemporaries(bool allow);
};

}  // namespace platform::detail
