// Linked into an executable, free and realloc here take the place of the C library's for every
// library of the process. They call the C library's own entry points directly, so there is no
// symbol lookup at start (dlsym may itself allocate), no recursion, and nothing to set up
// before the first call; they keep no state but one flag, so threads need no lock.
#include <malloc.h>
#include <string.h>

#include <atomic>
#include <cerrno>
#include <cstddef>

#include "wipeonfree.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(memory_sanitizer) || \
    __has_feature(thread_sanitizer)
#define VELUMO_SANITIZED_ALLOCATOR 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define VELUMO_SANITIZED_ALLOCATOR 1
#endif

namespace velumo {
namespace {

#ifdef VELUMO_SANITIZED_ALLOCATOR
constexpr bool kInterposed = false;
#else
constexpr bool kInterposed = true;
#endif

// Set before any constructor runs, for the frees that come earlier.
constinit std::atomic<bool> wipeOn{true};

}  // namespace

bool wipeOnFreeLinked() { return kInterposed; }

void setWipeOnFree(bool on) { wipeOn.store(on, std::memory_order_relaxed); }

}  // namespace velumo

#ifndef VELUMO_SANITIZED_ALLOCATOR

extern "C" {

// The C library's allocator under names that interposing leaves alone (glibc exports them).
void __libc_free(void* p);
void* __libc_malloc(size_t size);
void* __libc_realloc(void* p, size_t size);

namespace {

bool wiping() { return velumo::wipeOn.load(std::memory_order_relaxed); }

// Whether glibc gave the block pages of its own (large blocks): freeing, growing or shrinking
// it unmaps or remaps those pages, so no copy stays in the process. The flag is bit 1 of the
// size word in front of the block, glibc's chunk layout.
bool ownPages(const void* p) { return (static_cast<const size_t*>(p)[-1] & 2) != 0; }

// Every byte the block offers from `from` on, not only those asked for: the allocator may have
// handed out more, and a string grows into them.
void wipeBlock(void* p, size_t from) {
    const size_t usable = malloc_usable_size(p);
    if (from < usable) explicit_bzero(static_cast<char*>(p) + from, usable - from);
}

}  // namespace

void free(void* p) noexcept {
    if (p && wiping() && !ownPages(p)) wipeBlock(p, 0);
    __libc_free(p);
}

// The C library moves a growing block without wiping the old one, and frees the cut-off end of
// a shrinking one inside, where the free above never sees it.
void* realloc(void* p, size_t size) noexcept {
    if (!p || !wiping() || ownPages(p)) return __libc_realloc(p, size);
    if (size == 0) {
        free(p);
        return nullptr;
    }
    const size_t usable = malloc_usable_size(p);
    if (size <= usable) {
        wipeBlock(p, size);
        return __libc_realloc(p, size);
    }
    void* larger = __libc_malloc(size);
    if (!larger) return nullptr;
    memcpy(larger, p, usable);
    free(p);
    return larger;
}

// Some libraries call reallocarray, which must not reach the C library's realloc either.
void* reallocarray(void* p, size_t count, size_t size) noexcept {
    size_t bytes = 0;
    if (__builtin_mul_overflow(count, size, &bytes)) {
        errno = ENOMEM;
        return nullptr;
    }
    return realloc(p, bytes);
}

}  // extern "C"

#endif
