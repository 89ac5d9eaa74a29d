/*
 * Translates errno values to status codes, folding related errors into one code, so the exact
 * errno cannot be recovered from the result.
 */
#include "detail/ErrnoStatus.h"

#include <cerrno>

namespace platform::detail {

status_t StatusFromErrno(int error)
{
	switch (error) {
		// Zero maps to success, so errno is worth passing only after a call has failed.
		case 0: return B_OK;
		case ENOENT: return B_ENTRY_NOT_FOUND;
		case EACCES:
		case EPERM: return B_PERMISSION_DENIED;
		case EROFS: return B_READ_ONLY_DEVICE;
		case EEXIST: return B_FILE_EXISTS;
		case EISDIR: return B_IS_A_DIRECTORY;
		case ENOTDIR: return B_NOT_A_DIRECTORY;
		case ENOTEMPTY: return B_DIRECTORY_NOT_EMPTY;
		case ENAMETOOLONG: return B_NAME_TOO_LONG;
		case ELOOP: return B_LINK_LIMIT;
		case EMFILE:
		case ENFILE: return B_NO_MORE_FDS;
		// A full disk, a used-up quota and a file past the size limit all become B_DEVICE_FULL.
		case ENOSPC:
		case EDQUOT:
		case EFBIG: return B_DEVICE_FULL;
		case ENOMEM: return B_NO_MEMORY;
		case EINVAL: return B_BAD_VALUE;
		case EBADF: return B_FILE_ERROR;
		case EIO: return B_IO_ERROR;
		case EINTR: return B_INTERRUPTED;
		case EAGAIN: return B_WOULD_BLOCK;
		case EBUSY:
		case ETXTBSY: return B_BUSY;
		case EPIPE: return B_BUSTED_PIPE;
		case ENXIO:
		case ENODEV: return B_UNSUPPORTED_FILE_TYPE;
		case ENOTSUP: return B_UNSUPPORTED;
		default: return B_ERROR;
	}
}

}  // namespace platform::detail
