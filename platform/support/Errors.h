// Status codes returned by the kits. B_OK is 0; every error is negative.
#pragma once

#include <climits>

#include "SupportDefs.h"   // int32; it includes this header back, after its types

enum {
	B_OK = 0,
	B_ERROR = -1,
	B_NO_ERROR = 0,
};

#define B_GENERAL_ERROR_BASE INT_MIN
#define B_APP_ERROR_BASE (B_GENERAL_ERROR_BASE + 0x3000)
#define B_INTERFACE_ERROR_BASE (B_GENERAL_ERROR_BASE + 0x4000)
#define B_STORAGE_ERROR_BASE (B_GENERAL_ERROR_BASE + 0x6000)
#define B_TRANSLATION_ERROR_BASE (B_GENERAL_ERROR_BASE + 0x4800)

enum {
	B_NO_MEMORY = B_GENERAL_ERROR_BASE,
	B_IO_ERROR,
	B_PERMISSION_DENIED,
	B_BAD_INDEX,
	B_BAD_TYPE,
	B_BAD_VALUE,
	B_MISMATCHED_VALUES,
	B_NAME_NOT_FOUND,
	B_NAME_IN_USE,
	B_TIMED_OUT,
	B_INTERRUPTED,
	B_WOULD_BLOCK,
	B_CANCELED,
	B_NO_INIT,
	B_BUSY,
	B_NOT_ALLOWED,
	B_BAD_DATA,
	B_DONT_DO_THAT,
	B_UNSUPPORTED,
};

enum {
	B_BAD_REPLY = B_APP_ERROR_BASE,
	B_DUPLICATE_REPLY,
	B_MESSAGE_TO_SELF,
	B_BAD_HANDLER,
	B_ALREADY_RUNNING,
	B_LAUNCH_FAILED,
	B_BAD_PORT_ID,
	B_BAD_THREAD_ID,
};

enum {
	B_FILE_ERROR = B_STORAGE_ERROR_BASE,
	B_FILE_NOT_FOUND,
	B_FILE_EXISTS,
	B_ENTRY_NOT_FOUND,
	B_NAME_TOO_LONG,
	B_NOT_A_DIRECTORY,
	B_DIRECTORY_NOT_EMPTY,
	B_DEVICE_FULL,
	B_READ_ONLY_DEVICE,
	B_IS_A_DIRECTORY,
	B_NO_MORE_FDS,
	B_LINK_LIMIT,
	B_BUSTED_PIPE,
	B_UNSUPPORTED_FILE_TYPE,   // not a regular file where one is required
	B_DANGLING_LINK,   // a symbolic link that leads to nothing
	B_FILE_DAMAGED,   // a write would drop what the file still holds
	B_FOLDER_NOT_WRITABLE,   // the folder, not the file, refuses the change
	B_LEGACY_RESOURCE_FILE,   // a resource file of the PowerPC era, which is only read
};

enum {
	B_NO_TRANSLATOR = B_TRANSLATION_ERROR_BASE,
	B_ILLEGAL_DATA,
	// The platform's own (ImportLimit.h): an image beyond the import limit,
	// and one whose decoder would hold too much beside its bitmap.
	B_IMAGE_TOO_LARGE,
	B_IMAGE_TOO_LARGE_TO_DECODE,
};

// Maps a POSIX errno value to the closest status code.
int32 B_FROM_POSIX_ERROR(int error);
