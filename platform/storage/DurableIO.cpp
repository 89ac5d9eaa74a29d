#include "detail/DurableIO.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <vector>

#include "detail/ErrnoStatus.h"
#include "detail/PathNames.h"
#include "detail/PowerLossModel.h"

namespace platform::detail {

namespace {

constexpr uint64 kSectorSize = 512;
constexpr int kNameTries = 100;
// Temporary names end in this many random characters.
constexpr size_t kRandomLength = 6;
// The most pieces one pwritev takes on Linux (IOV_MAX).
constexpr size_t kMaxPiecesPerWrite = 1024;

std::atomic<int32> sFaultStep{0};
std::atomic<int32> sPowerStep{0};
std::atomic<int32> sMutations{0};
std::atomic<int32> sSyncs{0};
std::atomic<StorageFault> sFault{StorageFault::kNone};
std::atomic<uint32> sKeptChanges{0};
std::atomic<bool> sUnnamedAllowed{true};

[[noreturn]] void Die()
{
	raise(SIGKILL);
	_exit(137);
}

// Repeats a positioned read or write until all of it has moved; stalled is
// the status when the file moves nothing.
template <typename Byte, typename Transfer>
status_t TransferAll(Transfer transfer, int fd, uint64 position, Byte* bytes, size_t length,
	status_t stalled)
{
	while (length > 0) {
		ssize_t moved = transfer(fd, bytes, length, off_t(position));
		if (moved < 0 && errno == EINTR)
			continue;
		if (moved < 0)
			return StatusFromErrno(errno);
		if (moved == 0)
			return stalled;
		bytes += moved;
		position += uint64(moved);
		length -= size_t(moved);
	}
	return B_OK;
}

// Writes pieces[0, count) at position, however many calls and partial
// writes it takes; pieces is changed on the way.
// Writes every byte of the pieces through write(pieces, count), which moves
// some of them from the first on, as writev does.
template <class Write>
status_t WriteAllPieces(iovec* pieces, size_t count, Write write)
{
	while (count > 0) {
		if (pieces->iov_len == 0) {
			pieces++;
			count--;
			continue;
		}
		int batch = int(std::min(count, kMaxPiecesPerWrite));
		ssize_t moved = write(pieces, batch);
		if (moved < 0 && errno == EINTR)
			continue;
		if (moved < 0)
			return StatusFromErrno(errno);
		if (moved == 0)
			return B_IO_ERROR;
		size_t left = size_t(moved);
		while (left > 0 && left >= pieces->iov_len) {
			left -= pieces->iov_len;
			pieces++;
			count--;
		}
		if (left > 0) {
			pieces->iov_base = static_cast<uint8*>(pieces->iov_base) + left;
			pieces->iov_len -= left;
		}
	}
	return B_OK;
}

status_t PWriteVAll(int fd, uint64 position, iovec* pieces, size_t count)
{
	return WriteAllPieces(pieces, count, [&](const iovec* at, int batch) {
		ssize_t moved = pwritev(fd, at, batch, off_t(position));
		if (moved > 0)
			position += uint64(moved);
		return moved;
	});
}

// The first length bytes of the pieces, as pieces.
std::vector<iovec> Prefix(const std::vector<iovec>& pieces, size_t length)
{
	std::vector<iovec> prefix;
	for (const iovec& piece : pieces) {
		if (length == 0)
			break;
		size_t take = std::min(length, piece.iov_len);
		prefix.push_back({piece.iov_base, take});
		length -= take;
	}
	return prefix;
}

bool Tracking()
{
	return (sFault.load() == StorageFault::kPowerLoss && sFaultStep.load() != 0)
		|| sPowerStep.load() != 0;
}

StorageFault NextMutation()
{
	int32 step = ++sMutations;
	if (sPowerStep.load() != 0 && step == sPowerStep.load())
		DurableIO::CutPower();
	if (sFaultStep.load() == 0 || step != sFaultStep.load())
		return StorageFault::kNone;
	StorageFault fault = sFault.load();
	if (fault == StorageFault::kPowerLoss)
		DurableIO::CutPower();
	sFaultStep = 0;
	return fault;
}

// Every change but a write fails or ends the process alike.
status_t CheckPlainMutation()
{
	switch (NextMutation()) {
		case StorageFault::kFail:
			return B_IO_ERROR;
		case StorageFault::kKill:
		case StorageFault::kTornKill:
			Die();
		case StorageFault::kNone:
		case StorageFault::kPowerLoss:
			break;
	}
	return B_OK;
}

std::string RandomName(const std::string& prefix)
{
	static const char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
	uint8 random[kRandomLength];
	if (getrandom(random, sizeof(random), 0) != ssize_t(sizeof(random))) {
		static std::atomic<uint32> sCounter{0};
		uint32 value = uint32(getpid()) * 2654435761u + sCounter++;
		for (uint8& byte : random) {
			byte = uint8(value);
			value = value * 1103515245u + 12345u;
		}
	}
	std::string name = prefix;
	for (uint8 byte : random)
		name += kLetters[byte % (sizeof(kLetters) - 1)];
	return name;
}

}  // namespace

status_t DurableIO::Write(int fd, uint64 position, const void* data, size_t length)
{
	return WriteGathered(fd, position, {iovec{const_cast<void*>(data), length}});
}

status_t DurableIO::WriteGathered(int fd, uint64 position, const std::vector<iovec>& pieces)
{
	size_t length = 0;
	for (const iovec& piece : pieces)
		length += piece.iov_len;
	switch (NextMutation()) {
		case StorageFault::kFail:
			return B_DEVICE_FULL;
		case StorageFault::kKill:
			Die();
		case StorageFault::kTornKill: {
			// A device keeps whole sectors: a torn write stops at a boundary.
			uint64 boundary = (position / kSectorSize + 1) * kSectorSize;
			if (boundary < position + length) {
				std::vector<iovec> torn = Prefix(pieces, size_t(boundary - position));
				PWriteVAll(fd, position, torn.data(), torn.size());
			}
			Die();
		}
		case StorageFault::kNone:
		case StorageFault::kPowerLoss:
			break;
	}
	if (Tracking()) {
		std::vector<uint8> bytes;
		bytes.reserve(length);
		for (const iovec& piece : pieces) {
			const uint8* at = static_cast<const uint8*>(piece.iov_base);
			bytes.insert(bytes.end(), at, at + piece.iov_len);
		}
		PowerLossModel::NoteWrite(fd, position, bytes.data(), bytes.size());
	}
	std::vector<iovec> left = pieces;
	return PWriteVAll(fd, position, left.data(), left.size());
}

status_t DurableIO::WriteStream(int fd, std::vector<iovec> pieces)
{
	return WriteAllPieces(pieces.data(), pieces.size(),
		[fd](const iovec* at, int batch) { return writev(fd, at, batch); });
}

status_t DurableIO::Read(int fd, uint64 position, void* data, size_t length)
{
	return TransferAll(pread, fd, position, static_cast<uint8*>(data), length, B_BAD_DATA);
}

status_t DurableIO::Sync(int fd)
{
	if (status_t status = CheckPlainMutation(); status != B_OK)
		return status;
	if (fsync(fd) != 0)
		return StatusFromErrno(errno);
	sSyncs++;
	if (Tracking())
		PowerLossModel::NoteSync(fd);
	return B_OK;
}

status_t DurableIO::Truncate(int fd, uint64 size)
{
	if (status_t status = CheckPlainMutation(); status != B_OK)
		return status;
	if (Tracking())
		PowerLossModel::NoteTruncate(fd, size);
	return ftruncate(fd, off_t(size)) == 0 ? B_OK : StatusFromErrno(errno);
}

status_t DurableIO::SyncFolder(const std::string& folder)
{
	if (status_t status = CheckPlainMutation(); status != B_OK)
		return status;
	int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
	if (fd < 0)
		return StatusFromErrno(errno);
	status_t status = fsync(fd) == 0 ? B_OK : StatusFromErrno(errno);
	close(fd);
	if (status == B_OK)
		sSyncs++;
	if (status == B_OK && Tracking())
		PowerLossModel::NoteFolderSync(folder);
	return status;
}

status_t DurableIO::CreateTemporary(const std::string& folder, const std::string& prefix,
	int* fd, std::string* name)
{
	if (status_t status = CheckPlainMutation(); status != B_OK)
		return status;
	name->clear();
	// An unnamed file is given its name through /proc, so it needs one.
	if (sUnnamedAllowed.load() && access("/proc/self/fd", X_OK) == 0) {
		*fd = open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
		if (*fd >= 0)
			return B_OK;
		// Only a file system without unnamed files falls back to a name.
		if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)
			return StatusFromErrno(errno);
	}
	if (Tracking())
		PowerLossModel::NoteFolderChange(folder);
	for (int attempt = 0; attempt < kNameTries; attempt++) {
		std::string path = JoinPath(folder, RandomName(prefix));
		*fd = open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0600);
		if (*fd >= 0) {
			*name = path;
			return B_OK;
		}
		if (errno != EEXIST)
			return StatusFromErrno(errno);
	}
	return B_FILE_EXISTS;
}

status_t DurableIO::LinkTemporary(int fd, const std::string& folder,
	const std::string& prefix, std::string* name)
{
	if (status_t status = CheckPlainMutation(); status != B_OK)
		return status;
	if (Tracking())
		PowerLossModel::NoteFolderChange(folder);
	std::string self = "/proc/self/fd/" + std::to_string(fd);
	for (int attempt = 0; attempt < kNameTries; attempt++) {
		std::string path = JoinPath(folder, RandomName(prefix));
		if (linkat(AT_FDCWD, self.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0) {
			*name = path;
			return B_OK;
		}
		if (errno != EEXIST)
			return StatusFromErrno(errno);
	}
	return B_FILE_EXISTS;
}

status_t DurableIO::Rename(const std::string& from, const std::string& to)
{
	if (status_t status = CheckPlainMutation(); status != B_OK)
		return status;
	if (Tracking()) {
		PowerLossModel::NoteFolderChange(ParentOf(from));
		PowerLossModel::NoteFolderChange(ParentOf(to));
	}
	return rename(from.c_str(), to.c_str()) == 0 ? B_OK : StatusFromErrno(errno);
}

status_t DurableIO::LinkNew(int fd, const std::string& temporary, const std::string& path)
{
	if (status_t status = CheckPlainMutation(); status != B_OK)
		return status;
	if (Tracking())
		PowerLossModel::NoteFolderChange(ParentOf(path));
	if (temporary.empty()) {
		std::string self = "/proc/self/fd/" + std::to_string(fd);
		if (linkat(AT_FDCWD, self.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) != 0)
			return StatusFromErrno(errno);
		return B_OK;
	}
	// link, unlike rename, never takes a name that is there already.
	if (link(temporary.c_str(), path.c_str()) != 0)
		return StatusFromErrno(errno);
	unlink(temporary.c_str());
	return B_OK;
}

// The mask is read where the kernel shows it: setting it to learn it would
// change it for every thread meanwhile.
mode_t DurableIO::CreationMode()
{
	mode_t mask = 022;
	if (FILE* status = fopen("/proc/self/status", "re")) {
		char line[256];
		while (fgets(line, sizeof(line), status) != nullptr) {
			unsigned int value = 0;
			if (sscanf(line, "Umask: %o", &value) == 1) {
				mask = mode_t(value);
				break;
			}
		}
		fclose(status);
	}
	return 0666 & ~mask;
}

// ---- the file around the bytes -------------------------------------------------

// An exclusive lock on the open file, refused at once when another holds
// one. Open file description locks belong to this object's descriptor alone;
// where the kernel has none, flock does the same.
status_t DurableIO::LockExclusively(int fd)
{
	struct flock lock = {};
	lock.l_type = F_WRLCK;
	lock.l_whence = SEEK_SET;
	if (fcntl(fd, F_OFD_SETLK, &lock) == 0)
		return B_OK;
	if (errno == EAGAIN || errno == EACCES)
		return B_BUSY;
	if (errno != EINVAL)
		return StatusFromErrno(errno);
	if (flock(fd, LOCK_EX | LOCK_NB) == 0)
		return B_OK;
	if (errno == EWOULDBLOCK)
		return B_BUSY;
	// A file system that keeps no locks at all cannot keep writers apart;
	// refusing would make every file on it read-only.
	if (errno == ENOLCK || errno == EOPNOTSUPP || errno == ENOSYS)
		return B_OK;
	return StatusFromErrno(errno);
}

namespace {

// The extended attributes' names of an open file, or none when it has none
// or the file system keeps none.
std::vector<std::string> AttributeNames(int fd)
{
	std::vector<std::string> names;
	ssize_t size = flistxattr(fd, nullptr, 0);
	if (size <= 0)
		return names;
	std::vector<char> list(size_t(size) + 1);
	size = flistxattr(fd, list.data(), list.size() - 1);
	for (ssize_t at = 0; at < size; at += ssize_t(strlen(list.data() + at)) + 1)
		names.emplace_back(list.data() + at);
	return names;
}

}  // namespace

// Owner, group, every extended attribute (the file type, the access control
// list, the security labels among them) and last the mode, which the owner's
// change may have cut and which says the list's mask. What the new file
// inherited from its folder and the old one lacks goes.
status_t DurableIO::CopyTraits(int from, int to, bool* complete)
{
	*complete = true;
	struct stat st;
	if (fstat(from, &st) != 0)
		return StatusFromErrno(errno);
	struct stat copy;
	if (fstat(to, &copy) != 0)
		return StatusFromErrno(errno);
	if ((copy.st_uid != st.st_uid || copy.st_gid != st.st_gid)
		&& fchown(to, st.st_uid, st.st_gid) != 0)
		*complete = false;

	std::vector<std::string> names = AttributeNames(from);
	for (const std::string& name : AttributeNames(to)) {
		if (std::find(names.begin(), names.end(), name) == names.end()
			&& fremovexattr(to, name.c_str()) != 0)
			*complete = false;
	}
	for (const std::string& name : names) {
		ssize_t size = fgetxattr(from, name.c_str(), nullptr, 0);
		if (size < 0)
			return StatusFromErrno(errno);
		std::vector<char> value(size_t(size) + 1);
		size = fgetxattr(from, name.c_str(), value.data(), value.size() - 1);
		if (size < 0)
			return StatusFromErrno(errno);
		if (fsetxattr(to, name.c_str(), value.data(), size_t(size), 0) != 0)
			*complete = false;
	}
	if (fchmod(to, st.st_mode & 07777) != 0)
		return StatusFromErrno(errno);
	return B_OK;
}

std::string DurableIO::PathOf(int fd, const std::string& known)
{
	struct stat mine;
	if (fstat(fd, &mine) != 0)
		return std::string();
	auto isMine = [&mine](const std::string& path) {
		struct stat st;
		return !path.empty() && lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)
			&& st.st_dev == mine.st_dev && st.st_ino == mine.st_ino;
	};
	// The file may have been moved since it was opened; the kernel knows where.
	char link[4096];
	std::string self = "/proc/self/fd/" + std::to_string(fd);
	ssize_t length = readlink(self.c_str(), link, sizeof(link) - 1);
	if (length > 0) {
		std::string path(link, size_t(length));
		if (isMine(path))
			return path;
	}
	return isMine(known) ? known : std::string();
}

std::string DurableIO::TemporaryPrefix(int fd)
{
	struct stat st;
	if (fstat(fd, &st) != 0)
		return ".rsrc-";
	char prefix[64];
	snprintf(prefix, sizeof(prefix), ".rsrc-%llx-", static_cast<unsigned long long>(st.st_ino));
	return prefix;
}

status_t DurableIO::CheckNamed(int fd)
{
	struct stat st;
	if (fstat(fd, &st) != 0)
		return StatusFromErrno(errno);
	if (st.st_nlink == 0)
		return B_ENTRY_NOT_FOUND;
	return B_OK;
}

void DurableIO::RemoveTemporaries(const std::string& folder, const std::string& prefix)
{
	DIR* dir = opendir(folder.c_str());
	if (dir == nullptr)
		return;
	std::vector<std::string> stale;
	while (dirent* entry = readdir(dir)) {
		std::string name = entry->d_name;
		if (name.size() == prefix.size() + kRandomLength && name.compare(0, prefix.size(), prefix) == 0)
			stale.push_back(JoinPath(folder, name));
	}
	closedir(dir);
	for (const std::string& temporary : stale)
		unlink(temporary.c_str());
}

// The bytes the pieces hold together, which a resource's size must fit.
status_t DurableIO::GatheredLength(const std::vector<iovec>& pieces, size_t* length)
{
	size_t total = 0;
	for (const iovec& piece : pieces) {
		if (piece.iov_base == nullptr && piece.iov_len > 0)
			return B_BAD_VALUE;
		if (piece.iov_len > UINT32_MAX - total)
			return B_BAD_VALUE;
		total += piece.iov_len;
	}
	*length = total;
	return B_OK;
}

// One piece for data held in one run.
std::vector<iovec> DurableIO::Slice(const std::vector<iovec>& pieces, uint64 from, uint64 to)
{
	std::vector<iovec> slice;
	uint64 at = 0;
	for (const iovec& piece : pieces) {
		uint64 end = at + piece.iov_len;
		if (end > from && at < to) {
			uint64 start = std::max(at, from);
			uint64 stop = std::min(end, to);
			slice.push_back({static_cast<uint8*>(piece.iov_base) + (start - at), size_t(stop - start)});
		}
		at = end;
	}
	return slice;
}

std::vector<iovec> DurableIO::OnePiece(const void* data, size_t length)
{
	if (length == 0)
		return {};
	return {iovec{const_cast<void*>(data), length}};
}

// ---- test hooks ----------------------------------------------------------------

void DurableIO::InjectFault(int32 step, StorageFault fault, uint32 keptChanges)
{
	PowerLossModel::Reset();
	sMutations = 0;
	sSyncs = 0;
	sFault = fault;
	sKeptChanges = keptChanges;
	sFaultStep = fault == StorageFault::kNone ? 0 : step;
	sPowerStep = 0;
}

void DurableIO::InjectPowerLoss(int32 step, uint32 keptChanges)
{
	sKeptChanges = keptChanges;
	sPowerStep = step;
}

int32 DurableIO::MutationCount()
{
	return sMutations.load();
}

int32 DurableIO::SyncCount()
{
	return sSyncs.load();
}

void DurableIO::CutPower()
{
	PowerLossModel::LosePower(sKeptChanges.load());
	Die();
}

void DurableIO::AllowUnnamedTemporaries(bool allow)
{
	sUnnamedAllowed = allow;
}

}  // namespace platform::detail
