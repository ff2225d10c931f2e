// SPDX-License-Identifier: MIT
// Preloaded into ar0330-sim by the output tests: once AR0330_RENAMES_BEFORE_SIGNAL
// renames have been made (0: before the first), raises the signal numbered in
// AR0330_SIGNAL_AT_RENAME, the moment a run's commit has renamed some of its
// outputs and not the others.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static void RaiseAfter(int renames) {
    const char *number = getenv("AR0330_SIGNAL_AT_RENAME");
    const char *before = getenv("AR0330_RENAMES_BEFORE_SIGNAL");
    if (number != NULL && before != NULL && atoi(before) == renames) {
        raise(atoi(number));
    }
}

int rename(const char *from, const char *to) {
    static int renames;
    if (renames == 0) {
        RaiseAfter(0);
    }
    // POSIX's way from the object pointer dlsym returns to a function's.
    void *symbol = dlsym(RTLD_NEXT, "rename");
    int (*next)(const char *, const char *) = NULL;
    memcpy(&next, &symbol, sizeof next);
    const int result = next != NULL ? next(from, to) : -1;
    RaiseAfter(++renames);
    return result;
}
