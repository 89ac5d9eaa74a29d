#include "detail/PowerLossModel.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <mutex>
#include <set>
#include <vector>

#include "detail/DurableIO.h"
#include "detail/PathNames.h"

namespace platform::detail {

namespace {

// From arming on, every file the kit changes has its durable image: what it
// held when first touched (it was on disk before the test began), replaced
// by its whole content at each sync. Every folder whose names change has its
// durable names, likewise replaced at each folder sync. The changes made
// since a file's last sync are kept in order, so that a power cut can keep a
// chosen few of them.

struct Identity {
	dev_t device;
	ino_t inode;
	bool operator<(const Identity& other) const
	{
		return device != other.device ? device < other.device : inode < other.inode;
	}
};

struct Change {
	Identity file;
	bool truncate;
	uint64 position;   // or the new size
	std::vector<uint8> bytes;
};

struct PowerModel {
	std::map<Identity, std::vector<uint8>> durable;
	std::map<Identity, std::string> paths;
	std::vector<Change> unsynced;
	std::map<std::string, std::map<std::string, Identity>> folders;
};

std::mutex sModelLock;
PowerModel sModel;

bool IdentityOf(int fd, Identity* identity)
{
	struct stat st;
	if (fstat(fd, &st) != 0)
		return false;
	*identity = {st.st_dev, st.st_ino};
	return true;
}

std::vector<uint8> ContentOf(int fd)
{
	std::vector<uint8> content;
	struct stat st;
	if (fstat(fd, &st) != 0)
		return content;
	content.resize(size_t(st.st_size));
	if (DurableIO::Read(fd, 0, content.data(), content.size()) != B_OK)
		content.clear();
	return content;
}

// The first touch of a file records what it held as its durable image.
Identity TrackFile(int fd)
{
	Identity identity{};
	if (!IdentityOf(fd, &identity))
		return identity;
	if (sModel.durable.count(identity) == 0)
		sModel.durable[identity] = ContentOf(fd);
	char link[4096];
	std::string self = "/proc/self/fd/" + std::to_string(fd);
	ssize_t length = readlink(self.c_str(), link, sizeof(link) - 1);
	if (length > 0 && link[0] == '/') {
		std::string path(link, size_t(length));
		if (path.find(" (deleted)") == std::string::npos)
			sModel.paths[identity] = path;
	}
	return identity;
}

std::map<std::string, Identity> ListFolder(const std::string& folder)
{
	std::map<std::string, Identity> names;
	DIR* dir = opendir(folder.c_str());
	if (dir == nullptr)
		return names;
	while (dirent* entry = readdir(dir)) {
		std::string path = JoinPath(folder, entry->d_name);
		struct stat st;
		if (lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
			continue;
		names[entry->d_name] = {st.st_dev, st.st_ino};
	}
	closedir(dir);
	return names;
}

// The folder's names become its durable names; a file they lead to that has
// no durable image yet is taken as it stands.
void RecordFolder(const std::string& folder)
{
	std::map<std::string, Identity> names = ListFolder(folder);
	for (const auto& [name, identity] : names) {
		if (sModel.durable.count(identity) != 0)
			continue;
		int fd = open(JoinPath(folder, name).c_str(), O_RDONLY | O_CLOEXEC);
		if (fd < 0)
			continue;
		sModel.durable[identity] = ContentOf(fd);
		close(fd);
	}
	sModel.folders[folder] = std::move(names);
}

// Before the first name change in a folder, its names and every file they
// lead to are recorded as they stand.
void TrackFolder(const std::string& folder)
{
	if (sModel.folders.count(folder) == 0)
		RecordFolder(folder);
}

// A test's own write of an image, which no hook sees.
void WriteAll(int fd, const std::vector<uint8>& image)
{
	const uint8* bytes = image.data();
	size_t left = image.size();
	off_t at = 0;
	while (left > 0) {
		ssize_t moved = pwrite(fd, bytes, left, at);
		if (moved < 0 && errno == EINTR)
			continue;
		if (moved <= 0)
			return;
		bytes += moved;
		at += moved;
		left -= size_t(moved);
	}
}

void Apply(const Change& change, std::vector<uint8>& image)
{
	if (change.truncate) {
		image.resize(size_t(change.position));
		return;
	}
	size_t end = size_t(change.position) + change.bytes.size();
	if (image.size() < end)
		image.resize(end);
	memcpy(image.data() + change.position, change.bytes.data(), change.bytes.size());
}

void Store(const std::string& path, const std::vector<uint8>& image)
{
	unlink(path.c_str());
	int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
	if (fd < 0)
		return;
	WriteAll(fd, image);
	close(fd);
}

}  // namespace

void PowerLossModel::Reset()
{
	std::lock_guard<std::mutex> hold(sModelLock);
	sModel = PowerModel();
}

void PowerLossModel::NoteWrite(int fd, uint64 position, const uint8* data, size_t length)
{
	std::lock_guard<std::mutex> hold(sModelLock);
	Identity identity = TrackFile(fd);
	sModel.unsynced.push_back({identity, false, position, std::vector<uint8>(data, data + length)});
}

void PowerLossModel::NoteTruncate(int fd, uint64 size)
{
	std::lock_guard<std::mutex> hold(sModelLock);
	Identity identity = TrackFile(fd);
	sModel.unsynced.push_back({identity, true, size, {}});
}

void PowerLossModel::NoteSync(int fd)
{
	std::lock_guard<std::mutex> hold(sModelLock);
	Identity identity = TrackFile(fd);
	sModel.durable[identity] = ContentOf(fd);
	std::vector<Change> rest;
	for (Change& change : sModel.unsynced) {
		if (change.file.device != identity.device || change.file.inode != identity.inode)
			rest.push_back(std::move(change));
	}
	sModel.unsynced = std::move(rest);
}

void PowerLossModel::NoteFolderChange(const std::string& folder)
{
	std::lock_guard<std::mutex> hold(sModelLock);
	TrackFolder(folder);
}

void PowerLossModel::NoteFolderSync(const std::string& folder)
{
	std::lock_guard<std::mutex> hold(sModelLock);
	TrackFolder(folder);
	RecordFolder(folder);
}

// Puts on disk what a power cut leaves: each file's durable image with the
// kept changes, each tracked folder with its durable names.
void PowerLossModel::LosePower(uint32 kept)
{
	std::lock_guard<std::mutex> hold(sModelLock);
	std::map<Identity, std::vector<uint8>> images = sModel.durable;
	std::vector<bool> keep(sModel.unsynced.size(), false);
	for (size_t back = 0; back < keep.size() && back < 32; back++)
		keep[keep.size() - 1 - back] = (kept >> back) & 1;
	for (size_t i = 0; i < sModel.unsynced.size(); i++) {
		if (keep[i])
			Apply(sModel.unsynced[i], images[sModel.unsynced[i].file]);
	}

	std::set<Identity> placed;
	for (const auto& [folder, names] : sModel.folders) {
		for (const auto& [name, identity] : ListFolder(folder)) {
			(void)identity;
			if (names.count(name) == 0)
				unlink(JoinPath(folder, name).c_str());
		}
		for (const auto& [name, identity] : names) {
			auto image = images.find(identity);
			if (image == images.end())
				continue;
			Store(JoinPath(folder, name), image->second);
			placed.insert(identity);
		}
	}
	// Files changed in place in a folder whose names did not change.
	for (const auto& [identity, path] : sModel.paths) {
		if (placed.count(identity) != 0 || sModel.folders.count(ParentOf(path)) != 0)
			continue;
		struct stat st;
		if (stat(path.c_str(), &st) != 0 || st.st_dev != identity.device
			|| st.st_ino != identity.inode)
			continue;
		const std::vector<uint8>& image = images[identity];
		int fd = open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
		if (fd < 0)
			continue;
		WriteAll(fd, image);
		close(fd);
	}
}

}  // namespace platform::detail
