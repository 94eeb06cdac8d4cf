/*
 * Provides the same process-memory interface over Win32. The constructor opens the process with
 * query and read rights, or takes the current-process pseudo-handle for pid 0. readableRegions
 * walks the address space from 0 with VirtualQueryEx, one region after another, and keeps
 * committed, readable, non-guard regions. read hands back whatever ReadProcessMemory managed to
 * copy. Pages come from VirtualAlloc and go back whole through VirtualFree.
 */
#include <windows.h>

#include <new>
#include <stdexcept>
#include <string>

#include "processmemory.h"

namespace velumo::tools {
namespace {

HANDLE native(intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }

bool readable(const MEMORY_BASIC_INFORMATION& info) {
    // Pages marked PAGE_NOACCESS or execute-only carry none of these bits and are left out.
    constexpr DWORD kReadable = PAGE_READONLY | PAGE_READWRITE | PAGE_WRITECOPY |
                                PAGE_EXECUTE_READ | PAGE_EXECUTE_READWRITE | PAGE_EXECUTE_WRITECOPY;
    // Reserved or free ranges have nothing to read, and guard pages are skipped so that reading
    // does not trip them.
    return info.State == MEM_COMMIT && (info.Protect & kReadable) != 0 &&
           (info.Protect & PAGE_GUARD) == 0;
}

}  // namespace

void* AllocatePages(size_t size) {
    void* pages = ::VirtualAlloc(nullptr, size, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
    if (pages == nullptr) throw std::bad_alloc();
    return pages;
}

// MEM_RELEASE requires a size of 0 and frees the whole allocation, so the size argument goes
// unused.
void FreePages(void* pages, size_t) { ::VirtualFree(pages, 0, MEM_RELEASE); }

ProcessMemory::ProcessMemory(pid_t pid) : pid_(pid) {
    const HANDLE process = pid == 0 ? ::GetCurrentProcess()
                                    : ::OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ,
                                                    FALSE, static_cast<DWORD>(pid));
    if (process == nullptr) {
        throw std::runtime_error("cannot open process " + std::to_string(pid));
    }
    handle_ = reinterpret_cast<intptr_t>(process);
}

ProcessMemory::~ProcessMemory() {
    // The pseudo-handle from GetCurrentProcess needs no closing, so only an opened process is
    // closed.
    if (pid_ != 0) ::CloseHandle(native(handle_));
}

std::vector<MemoryRegion> ProcessMemory::readableRegions() const {
    std::vector<MemoryRegion> regions;
    MEMORY_BASIC_INFORMATION info{};
    uintptr_t address = 0;
    // The loop ends when VirtualQueryEx fails, which happens past the highest queryable address.
    while (::VirtualQueryEx(native(handle_), reinterpret_cast<void*>(address), &info,
                            sizeof info) == sizeof info) {
        const auto begin = reinterpret_cast<uintptr_t>(info.BaseAddress);
        const uintptr_t end = begin + info.RegionSize;
        // Stops if the next region would not move forward, for example when begin plus size wraps
        // past the top of the address space.
        if (end <= address) break;
        if (readable(info)) regions.push_back({begin, end});
        address = end;
    }
    return regions;
}

size_t ProcessMemory::read(void* into, size_t size, uintptr_t address) const {
    SIZE_T got = 0;
    // A read that runs into pages that went away meanwhile still gives the bytes before them.
    ::ReadProcessMemory(native(handle_), reinterpret_cast<const void*>(address), into, size, &got);
    // got stays 0 when the read fails outright.
    return got;
}

}  // namespace velumo::tools
