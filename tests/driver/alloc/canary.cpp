// SPDX-License-Identifier: MIT
// A shared object that does allocate, built like the driver (no unwind
// tables), so the audit can show that it would see the driver allocate: once
// directly, once through the C library and once through operator new.
// Each result is stored before it is returned: an optimised build would
// otherwise make the call a tail call, which leaves no frame of the canary
// on the allocation's stack.
#include <cstdlib>
#include <cstring>

namespace {
void *volatile gLast;
}  // namespace

extern "C" {

__attribute__((visibility("default"))) void *canary_malloc(std::size_t size) {
    void *block = std::malloc(size);
    gLast = block;
    return block;
}

__attribute__((visibility("default"))) char *canary_strdup(const char *text) {
    char *copy = strdup(text);
    gLast = copy;
    return copy;
}

__attribute__((visibility("default"))) int *canary_new() {
    return new int(330);
}

__attribute__((visibility("default"))) void canary_sort(int (*compare)(const void *,
                                                                       const void *)) {
    int values[2] = {2, 1};
    std::qsort(values, 2, sizeof values[0], compare);
}

__attribute__((visibility("default"))) void canary_delete(int *pointer) {
    delete pointer;
}

}  // extern "C"
