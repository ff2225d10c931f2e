// SPDX-License-Identifier: MIT
#include "alloc_counter.h"

#include <dlfcn.h>
#include <link.h>
#include <unwind.h>

#include <cstdlib>
#include <cstring>
#include <new>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define AR0330_ALLOC_SANITIZER 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
// Clang reports the sanitizer through __has_feature, GCC through this macro. Where both hold,
// repeating an identical definition is allowed.
#define AR0330_ALLOC_SANITIZER 1
#endif

#if defined(AR0330_ALLOC_SANITIZER)
#if __has_include(<sanitizer/allocator_interface.h>)
#include <sanitizer/allocator_interface.h>
#else
// GCC's sanitizer runtime has the hooks but GCC ships no header for them.
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*malloc_hook)(const volatile void *,
                                                                             std::size_t),
                                                         void (*free_hook)(const volatile void *));
#endif
#endif

namespace ar0330::alloc {
namespace {

// kNone stands for an address outside the listed objects, and also tells the stack walk to go on.
enum class Owner { kNone, kAudited, kPlatform };

// One executable segment of a listed object, as a half-open range: `end` is the first address past
// it.
struct Range {
    std::uintptr_t begin;
    std::uintptr_t end;
    Owner owner;
};

// Filled before counting starts; the allocation path only reads it and
// touches nothing that could allocate.
constexpr std::size_t kMaxRanges = 32;
Range gRanges[kMaxRanges];
std::size_t gRangeCount = 0;

// Bounds only the frames kept for the failure message; gAudited goes on counting past it.
constexpr std::size_t kMaxFrames = 8;
bool gCounting = false;
std::size_t gTotal = 0;
std::size_t gAudited = 0;
std::size_t gPlatform = 0;
std::uintptr_t gAuditedFrames[kMaxFrames];
std::size_t gAuditedFrameCount = 0;

// Set while an allocation is being attributed: the unwinder's own needs, if
// any, are not counted.
thread_local bool tInside = false;

// Writes `*frame` only on a match, so a caller's initial value survives a miss.
Owner OwnerOf(std::uintptr_t address, std::uintptr_t *frame) {
    for (std::size_t i = 0; i < gRangeCount; ++i) {
        if (address >= gRanges[i].begin && address < gRanges[i].end) {
            *frame = address;
            return gRanges[i].owner;
        }
    }
    return Owner::kNone;
}

struct Walk {
    Owner owner = Owner::kNone;
    std::uintptr_t frame = 0;
};

// Stops at the innermost frame that lies in a listed object. When the driver calls the simulated
// bus and the bus allocates, the bus's frame is met first, and the allocation goes to the
// platform.
_Unwind_Reason_Code Visit(_Unwind_Context *context, void *argument) {
    auto *walk = static_cast<Walk *>(argument);
    const std::uintptr_t ip = _Unwind_GetIP(context);
    // A return address points after the call; step back into it.
    walk->owner = OwnerOf(ip == 0 ? 0 : ip - 1, &walk->frame);
    return walk->owner == Owner::kNone ? _URC_NO_REASON : _URC_END_OF_STACK;
}

// `caller` is the allocator's return address where the hook knows it.
void Count(std::uintptr_t caller) {
    // Outside a Begin/End span nothing is counted. The second test also ends the recursion when
    // the walk itself allocates.
    if (!gCounting || tInside) {
        return;
    }
    tInside = true;
    ++gTotal;
    Walk walk;
    // A direct call from a listed object is settled without unwinding, so it is attributed even
    // where the unwinder cannot pass through that object.
    if (caller != 0) {
        walk.owner = OwnerOf(caller - 1, &walk.frame);
    }
    // The direct caller may be a library in between: strdup calls malloc from inside the C
    // library, and only the walk finds who called strdup.
    if (walk.owner == Owner::kNone) {
        _Unwind_Backtrace(Visit, &walk);
    }
    // An allocation with no owner on its stack stays in gTotal alone.
    if (walk.owner == Owner::kAudited) {
        ++gAudited;
        if (gAuditedFrameCount < kMaxFrames) {
            gAuditedFrames[gAuditedFrameCount++] = walk.frame;
        }
    } else if (walk.owner == Owner::kPlatform) {
        ++gPlatform;
    }
    tInside = false;
}

struct Wanted {
    const char *audited;
    const std::vector<std::string> *platform;
    std::size_t found;  // objects of `platform` found, plus one for `audited`
};

// Compares the file name without its directory, and only as a prefix, so a version suffix still
// matches: "/usr/lib/libar0330.so.1" starts with "libar0330.so", while "libar0330_simbus.so"
// differs at the underscore.
bool NameStarts(const char *path, const char *prefix) {
    const char *slash = std::strrchr(path, '/');
    const char *name = slash != nullptr ? slash + 1 : path;
    return std::strncmp(name, prefix, std::strlen(prefix)) == 0;
}

// Called by dl_iterate_phdr once for each loaded object; returning 0 asks for the next one.
int CollectRanges(dl_phdr_info *info, std::size_t, void *argument) {
    auto *wanted = static_cast<Wanted *>(argument);
    // glibc reports the main program with an empty name, so the test program's own code gets no
    // range and its allocations no owner.
    if (info->dlpi_name == nullptr || info->dlpi_name[0] == '\0') {
        return 0;
    }
    Owner owner = Owner::kNone;
    if (NameStarts(info->dlpi_name, wanted->audited)) {
        owner = Owner::kAudited;
    }
    for (const std::string &name : *wanted->platform) {
        // The audited name was tried first and wins if an object matches both.
        if (owner == Owner::kNone && NameStarts(info->dlpi_name, name.c_str())) {
            owner = Owner::kPlatform;
        }
    }
    if (owner == Owner::kNone) {
        return 0;
    }
    ++wanted->found;
    for (int i = 0; i < info->dlpi_phnum; ++i) {
        const ElfW(Phdr) &segment = info->dlpi_phdr[i];
        // Return addresses point into code, so data segments are of no use here.
        if (segment.p_type == PT_LOAD && (segment.p_flags & PF_X) != 0 &&
            gRangeCount < kMaxRanges) {
            // Segment addresses are relative to where the object was loaded: load address 0x10000,
            // p_vaddr 0x1000 and p_memsz 0x500 give the range 0x11000 up to, not including,
            // 0x11500.
            const std::uintptr_t begin = info->dlpi_addr + segment.p_vaddr;
            gRanges[gRangeCount++] = {begin, begin + segment.p_memsz, owner};
        }
    }
    return 0;
}

#if defined(AR0330_ALLOC_SANITIZER)
// The hook is not told the caller, so it passes 0 and Count goes straight to the stack walk.
void MallocHook(const volatile void *, std::size_t) {
    Count(0);
}
void FreeHook(const volatile void *) {}

struct InstallHooks {
    InstallHooks() { __sanitizer_install_malloc_and_free_hooks(MallocHook, FreeHook); }
};
// Its constructor installs the hooks during static initialisation. They stay installed, and
// gCounting decides whether a call matters.
const InstallHooks kInstallHooks;
#endif

// The walk from a qsort comparator: does it reach the object's code?
bool gReached = false;

// Unlike Visit, it looks for the audited object only and leaves its answer in gReached.
_Unwind_Reason_Code VisitReach(_Unwind_Context *context, void *) {
    std::uintptr_t frame = 0;
    const std::uintptr_t ip = _Unwind_GetIP(context);
    if (ip != 0 && OwnerOf(ip - 1, &frame) == Owner::kAudited) {
        gReached = true;
        return _URC_END_OF_STACK;
    }
    return _URC_NO_REASON;
}

// Runs as the comparator, with the C library's sort between it and the object's code. That is the
// same kind of stack as an allocation made through the C library.
int CompareAndWalk(const void *a, const void *b) {
    _Unwind_Backtrace(VisitReach, nullptr);
    return *static_cast<const int *>(a) - *static_cast<const int *>(b);
}

}  // namespace

// Uses Begin only to fill the ranges; End stops the counting but leaves them in place for
// VisitReach. Since this replaces the ranges and clears the tallies, call it before the Begin of a
// real measurement. The answer stays false if `sort` never runs the comparator.
bool SeesThroughCLibrary(const char *object, void (*sort)(Comparator)) {
    Begin(object, {});
    End();
    gReached = false;
    sort(CompareAndWalk);
    return gReached;
}

// Rebuilds the ranges, clears the tallies and then starts counting, whatever the result. The
// result is true when as many objects matched as were named: three platform names and the audited
// one need four.
bool Begin(const char *audited, const std::vector<std::string> &platform) {
    gRangeCount = 0;
    Wanted wanted{audited, &platform, 0};
    dl_iterate_phdr(CollectRanges, &wanted);
    gTotal = gAudited = gPlatform = 0;
    gAuditedFrameCount = 0;
    // The unwinder finds its tables on first use; let it do so now.
    Walk warm;
    _Unwind_Backtrace(Visit, &warm);
    // Set last, so that the work above is not counted when no measurement was running before.
    gCounting = true;
    return wanted.found == platform.size() + 1;
}

// Counting stops first, because filling the vector of frames allocates.
Tally End() {
    gCounting = false;
    Tally tally;
    tally.total = gTotal;
    tally.audited = gAudited;
    tally.platform = gPlatform;
    tally.auditedFrames.assign(gAuditedFrames, gAuditedFrames + gAuditedFrameCount);
    return tally;
}

const char *Mode() {
#if defined(AR0330_ALLOC_SANITIZER)
    return "sanitizer hook";
#else
    return "interposed";
#endif
}

// Gives the object's path, with the symbol name in brackets if dladdr finds one, and "?" for an
// address in no loaded object. It builds strings on the heap, so it belongs after End.
std::string Describe(std::uintptr_t address) {
    Dl_info info{};
    if (dladdr(reinterpret_cast<void *>(address), &info) == 0) {
        return "?";
    }
    std::string text = info.dli_fname != nullptr ? info.dli_fname : "?";
    if (info.dli_sname != nullptr) {
        text += std::string(" (") + info.dli_sname + ")";
    }
    return text;
}

}  // namespace ar0330::alloc

// --- The allocator's entry points, in a plain build ----------------------------------

#if !defined(AR0330_ALLOC_SANITIZER)

extern "C" {
// glibc's own entry points. The replacements below must use these, since calling malloc from
// malloc would recurse without end.
void *__libc_malloc(std::size_t size);
void *__libc_calloc(std::size_t count, std::size_t size);
void *__libc_realloc(void *pointer, std::size_t size);
void *__libc_memalign(std::size_t alignment, std::size_t size);
void __libc_free(void *pointer);
}

namespace {

std::uintptr_t Caller(void *address) {
    return reinterpret_cast<std::uintptr_t>(address);
}

// `caller` comes from the operator itself, because a return address taken here could point into
// operator new instead of its caller. Going to __libc_malloc directly keeps one `new` from being
// counted twice.
void *New(std::size_t size, std::uintptr_t caller) {
    ar0330::alloc::Count(caller);
    // operator new must return a non-null pointer even for size 0, so it asks for one byte.
    void *pointer = __libc_malloc(size == 0 ? 1 : size);
    if (pointer == nullptr) {
        throw std::bad_alloc();
    }
    return pointer;
}

void *NewAligned(std::size_t size, std::align_val_t alignment, std::uintptr_t caller) {
    ar0330::alloc::Count(caller);
    void *pointer = __libc_memalign(static_cast<std::size_t>(alignment), size == 0 ? 1 : size);
    if (pointer == nullptr) {
        throw std::bad_alloc();
    }
    return pointer;
}

}  // namespace

extern "C" {

// The return address is read in the entry point itself, where level 0 is the code that called
// malloc.
void *malloc(std::size_t size) {
    ar0330::alloc::Count(Caller(__builtin_return_address(0)));
    return __libc_malloc(size);
}

void *calloc(std::size_t count, std::size_t size) {
    ar0330::alloc::Count(Caller(__builtin_return_address(0)));
    return __libc_calloc(count, size);
}

// Each call counts as one allocation, even if the block shrinks or stays in place.
void *realloc(void *pointer, std::size_t size) {
    ar0330::alloc::Count(Caller(__builtin_return_address(0)));
    return __libc_realloc(pointer, size);
}

void *memalign(std::size_t alignment, std::size_t size) {
    ar0330::alloc::Count(Caller(__builtin_return_address(0)));
    return __libc_memalign(alignment, size);
}

void *aligned_alloc(std::size_t alignment, std::size_t size) {
    ar0330::alloc::Count(Caller(__builtin_return_address(0)));
    return __libc_memalign(alignment, size);
}

// Reports failure by its return value and then leaves `*pointer` untouched. A refused call has
// already been counted.
int posix_memalign(void **pointer, std::size_t alignment, std::size_t size) {
    ar0330::alloc::Count(Caller(__builtin_return_address(0)));
    // The second test accepts powers of two: 24 is a multiple of 8, but 24 & 23 is 16, so it is
    // refused.
    if (alignment % sizeof(void *) != 0 || (alignment & (alignment - 1)) != 0) {
        return EINVAL;
    }
    void *block = __libc_memalign(alignment, size);
    if (block == nullptr) {
        return ENOMEM;
    }
    *pointer = block;
    return 0;
}

// Releases are not counted. The function is replaced so that blocks go back to the allocator they
// came from.
void free(void *pointer) {
    __libc_free(pointer);
}

}  // extern "C"

void *operator new(std::size_t size) {
    return New(size, Caller(__builtin_return_address(0)));
}
void *operator new[](std::size_t size) {
    return New(size, Caller(__builtin_return_address(0)));
}
// The nothrow forms bypass New and NewAligned, which throw, and hand a null pointer back to the
// caller.
void *operator new(std::size_t size, const std::nothrow_t &) noexcept {
    ar0330::alloc::Count(Caller(__builtin_return_address(0)));
    return __libc_malloc(size == 0 ? 1 : size);
}
void *operator new[](std::size_t size, const std::nothrow_t &) noexcept {
    ar0330::alloc::Count(Caller(__builtin_return_address(0)));
    return __libc_malloc(size == 0 ? 1 : size);
}
void *operator new(std::size_t size, std::align_val_t alignment) {
    return NewAligned(size, alignment, Caller(__builtin_return_address(0)));
}
void *operator new[](std::size_t size, std::align_val_t alignment) {
    return NewAligned(size, alignment, Caller(__builtin_return_address(0)));
}
void *operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t &) noexcept {
    ar0330::alloc::Count(Caller(__builtin_return_address(0)));
    return __libc_memalign(static_cast<std::size_t>(alignment), size == 0 ? 1 : size);
}
void *operator new[](std::size_t size, std::align_val_t alignment,
                     const std::nothrow_t &) noexcept {
    ar0330::alloc::Count(Caller(__builtin_return_address(0)));
    return __libc_memalign(static_cast<std::size_t>(alignment), size == 0 ? 1 : size);
}

// The delete forms all end in __libc_free, which takes blocks from __libc_malloc and
// __libc_memalign alike, so size and alignment can be ignored.
void operator delete(void *pointer) noexcept {
    __libc_free(pointer);
}
void operator delete[](void *pointer) noexcept {
    __libc_free(pointer);
}
void operator delete(void *pointer, std::size_t) noexcept {
    __libc_free(pointer);
}
void operator delete[](void *pointer, std::size_t) noexcept {
    __libc_free(pointer);
}
void operator delete(void *pointer, const std::nothrow_t &) noexcept {
    __libc_free(pointer);
}
void operator delete[](void *pointer, const std::nothrow_t &) noexcept {
    __libc_free(pointer);
}
void operator delete(void *pointer, std::align_val_t) noexcept {
    __libc_free(pointer);
}
void operator delete[](void *pointer, std::align_val_t) noexcept {
    __libc_free(pointer);
}
void operator delete(void *pointer, std::size_t, std::align_val_t) noexcept {
    __libc_free(pointer);
}
void operator delete[](void *pointer, std::size_t, std::align_val_t) noexcept {
    __libc_free(pointer);
}
void operator delete(void *pointer, std::align_val_t, const std::nothrow_t &) noexcept {
    __libc_free(pointer);
}
void operator delete[](void *pointer, std::align_val_t, const std::nothrow_t &) noexcept {
    __libc_free(pointer);
}

#endif  // !AR0330_ALLOC_SANITIZER
