// Linked into the Windows program, which holds Qt and the C++ runtime statically, free and
// realloc are wrapped at link time (the linker's --wrap), so every call from the program, Qt
// and the C++ runtime comes here. Memory that the C runtime DLL frees inside itself is beyond
// reach.
#include <malloc.h>
#include <windows.h>

#include <atomic>
#include <cstddef>
#include <cstring>

#include "wipeonfree.h"

namespace velumo {
namespace {

constinit std::atomic<bool> wipeOn{true};

}  // namespace

bool wipeOnFreeLinked() { return true; }

void setWipeOnFree(bool on) { wipeOn.store(on, std::memory_order_relaxed); }

}  // namespace velumo

extern "C" {

void __real_free(void* p);
void* __real_realloc(void* p, size_t size);

namespace {

bool wiping() { return velumo::wipeOn.load(std::memory_order_relaxed); }

void wipeBlock(void* p, size_t from) {
    const size_t usable = _msize(p);
    if (from < usable) SecureZeroMemory(static_cast<char*>(p) + from, usable - from);
}

}  // namespace

void __wrap_free(void* p) {
    if (p && wiping()) wipeBlock(p, 0);
    __real_free(p);
}

// The C runtime moves a growing block without wiping the old one.
void* __wrap_realloc(void* p, size_t size) {
    if (!p || !wiping()) return __real_realloc(p, size);
    if (size == 0) {
        __wrap_free(p);
        return nullptr;
    }
    const size_t usable = _msize(p);
    if (size <= usable) {
        wipeBlock(p, size);
        return __real_realloc(p, size);
    }
    void* larger = malloc(size);
    if (!larger) return nullptr;
    std::memcpy(larger, p, usable);
    __wrap_free(p);
    return larger;
}

}  // extern "C"
