// SPDX-License-Identifier: MIT
// Preloaded into ar0330-sim by the output tests: fsync first raises the signal
// numbered in AR0330_SIGNAL_AT_FSYNC, the moment a temporary file stands
// beside the output, written but not yet renamed. With AR0330_FAIL_FSYNC set
// to an errno value, fsync fails with it instead (the state file's tests).
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

int fsync(int fd) {
    const char *number = getenv("AR0330_SIGNAL_AT_FSYNC");
    if (number != NULL) {
        raise(atoi(number));
    }
    const char *failure = getenv("AR0330_FAIL_FSYNC");
    if (failure != NULL) {
        errno = atoi(failure);
        return -1;
    }
    // POSIX's way from the object pointer dlsym returns to a function's.
    void *symbol = dlsym(RTLD_NEXT, "fsync");
    int (*next)(int) = NULL;
    memcpy(&next, &symbol, sizeof next);
    return next != NULL ? next(fd) : -1;
}
