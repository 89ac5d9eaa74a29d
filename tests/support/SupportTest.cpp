/*
 * Checks two parts of the support layer: that snooze() waits at least the microseconds asked for,
 * as read back through system_time(), and that B_FROM_POSIX_ERROR turns errno values into status
 * codes. A table fixes exact pairs, while a loop over small errno values asks only that each
 * result be negative.
 */
#include <support/Errors.h>
#include <support/SupportDefs.h>

#include <gtest/gtest.h>

#include <cerrno>

TEST(Time, MonotonicAndSnoozeWaitsAtLeastTheGivenTime)
{
	bigtime_t before = system_time();
	snooze(2000);
	bigtime_t after = system_time();
	// Only a lower bound is checked, since a sleeping thread may wake later than asked.
	EXPECT_GE(after - before, 2000);
	snooze(-5);   // nothing to wait for
	EXPECT_GE(system_time(), after);
}

namespace {

struct ErrnoCase {
	int error;
	status_t status;
};

class PosixErrors : public testing::TestWithParam<ErrnoCase> {};

}  // namespace

TEST_P(PosixErrors, MapToStatusCodes)
{
	EXPECT_EQ(B_FROM_POSIX_ERROR(GetParam().error), GetParam().status) << GetParam().error;
}

// The last case feeds in a status code instead of an errno: it must come back unchanged.
INSTANTIATE_TEST_SUITE_P(Errno, PosixErrors,
	testing::Values(ErrnoCase{0, B_OK}, ErrnoCase{ENOENT, B_ENTRY_NOT_FOUND},
		ErrnoCase{EACCES, B_PERMISSION_DENIED}, ErrnoCase{EPERM, B_PERMISSION_DENIED},
		ErrnoCase{ENOSPC, B_DEVICE_FULL}, ErrnoCase{EROFS, B_READ_ONLY_DEVICE},
		ErrnoCase{EISDIR, B_IS_A_DIRECTORY}, ErrnoCase{ENOTDIR, B_NOT_A_DIRECTORY},
		ErrnoCase{EEXIST, B_FILE_EXISTS}, ErrnoCase{ENOMEM, B_NO_MEMORY},
		ErrnoCase{EIO, B_IO_ERROR}, ErrnoCase{ENAMETOOLONG, B_NAME_TOO_LONG},
		ErrnoCase{EINVAL, B_BAD_VALUE}, ErrnoCase{EMFILE, B_NO_MORE_FDS},
		ErrnoCase{B_BAD_DATA, B_BAD_DATA}));

TEST(PosixErrorsUnknown, NeverReadAsSuccess)
{
	// Starts at 1 because 0 maps to B_OK. An errno handed back unconverted would be positive and
	// fail.
	for (int error = 1; error < 200; error++)
		EXPECT_LT(B_FROM_POSIX_ERROR(error), 0) << error;
}
