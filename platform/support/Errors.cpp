/*
 * Translates positive errno values into status codes with a single switch. Several values share
 * one status, so the errno cannot be recovered from the result.
 */
#include "Errors.h"

#include <cerrno>

int32 B_FROM_POSIX_ERROR(int error)
{
	// Values that already are status codes pass through unchanged.
	if (error <= 0)
		return error;
	switch (error) {
		case ENOMEM: return B_NO_MEMORY;
		case EIO: return B_IO_ERROR;
		case EACCES:
		case EPERM: return B_PERMISSION_DENIED;
		case EINVAL: return B_BAD_VALUE;
		case ETIMEDOUT: return B_TIMED_OUT;
		case EINTR: return B_INTERRUPTED;
		// On Linux EWOULDBLOCK has the same value as EAGAIN and lands here too; a case of its own
		// would be a duplicate label.
		case EAGAIN: return B_WOULD_BLOCK;
		case ECANCELED: return B_CANCELED;
		case EBUSY: return B_BUSY;
		case ENOTSUP: return B_UNSUPPORTED;
		case ENOSYS: return B_UNSUPPORTED;
		case EXDEV: return B_NOT_ALLOWED;
		case EBADF: return B_FILE_ERROR;
		case ENOENT: return B_ENTRY_NOT_FOUND;
		case EEXIST: return B_FILE_EXISTS;
		case ENAMETOOLONG: return B_NAME_TOO_LONG;
		case ENOTDIR: return B_NOT_A_DIRECTORY;
		case ENOTEMPTY: return B_DIRECTORY_NOT_EMPTY;
		// An exhausted quota and a file over its size limit also end here, so this status does not
		// prove that the volume is full.
		case ENOSPC:
		case EDQUOT:
		case EFBIG: return B_DEVICE_FULL;
		case EROFS: return B_READ_ONLY_DEVICE;
		case EISDIR: return B_IS_A_DIRECTORY;
		case EMFILE:
		case ENFILE: return B_NO_MORE_FDS;
		case ELOOP: return B_LINK_LIMIT;
		case EPIPE: return B_BUSTED_PIPE;
		default: return B_ERROR;   // an unknown failure must never read as success
	}
}
