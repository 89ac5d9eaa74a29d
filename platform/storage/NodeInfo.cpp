/*
 * Reads, writes and removes one extended attribute through the descriptor of a BFile that the
 * caller owns. SetTo decides whether the object is usable, and SetType and GetType refuse with
 * B_NO_INIT until it has succeeded. The file is only borrowed, so it must outlive this object's
 * use of it.
 */
#include "NodeInfo.h"

#include <sys/xattr.h>

#include <cerrno>
#include <cstring>

#include "detail/ErrnoStatus.h"
#include "File.h"

namespace {

constexpr const char* kTypeAttribute = "user.mime_type";

status_t AttributeStatus(int error)
{
	if (error == ENODATA)
		return B_ENTRY_NOT_FOUND;
	if (error == ERANGE)
		return B_BAD_DATA;
	return platform::detail::StatusFromErrno(error);
}

}  // namespace

BNodeInfo::BNodeInfo() = default;

BNodeInfo::BNodeInfo(BFile* file)
{
	SetTo(file);
}

BNodeInfo::~BNodeInfo() = default;

status_t BNodeInfo::SetTo(BFile* file)
{
	// Cleared first, so a failed SetTo doesn't leave the previous file attached.
	fFile = nullptr;
	if (file == nullptr || file->InitCheck() != B_OK)
		return fStatus = B_BAD_VALUE;
	fFile = file;
	return fStatus = B_OK;
}

status_t BNodeInfo::SetType(const char* type)
{
	if (fStatus != B_OK)
		return B_NO_INIT;
	int fd = fFile->Descriptor();
	if (type == nullptr || type[0] == '\0') {
		// Removing a type that was never set counts as success.
		if (fremovexattr(fd, kTypeAttribute) == 0 || errno == ENODATA)
			return B_OK;
		return AttributeStatus(errno);
	}
	size_t length = strlen(type);
	// At most 255 characters, which leaves GetType room for the terminator.
	if (length >= B_MIME_TYPE_LENGTH)
		return B_BAD_VALUE;
	if (fsetxattr(fd, kTypeAttribute, type, length, 0) != 0)
		return AttributeStatus(errno);
	return B_OK;
}

status_t BNodeInfo::GetType(char* type) const
{
	if (type == nullptr)
		return B_BAD_VALUE;
	if (fStatus != B_OK)
		return B_NO_INIT;
	char buffer[B_MIME_TYPE_LENGTH];
	// A stored value over 255 bytes fails with ERANGE, reported as B_BAD_DATA.
	ssize_t length = fgetxattr(fFile->Descriptor(), kTypeAttribute, buffer, sizeof(buffer) - 1);
	if (length < 0)
		return AttributeStatus(errno);
	// Other programs may have stored the terminator too.
	while (length > 0 && buffer[length - 1] == '\0')
		length--;
	memcpy(type, buffer, size_t(length));
	type[length] = '\0';
	return B_OK;
}
