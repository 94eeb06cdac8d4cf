// A process's memory as the system lets another part of the program, or another program, read it.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace velumo::tools {

// A range of addresses, end excluded.
struct MemoryRegion {
    uintptr_t begin;
    uintptr_t end;
};

// Pages of memory of their own, outside the heap, readable and writable; freed by FreePages.
// Throws std::bad_alloc.
void* AllocatePages(size_t size);
void FreePages(void* pages, size_t size);

// The memory of the process pid (0: this one), open for reading.
class ProcessMemory {
public:
    // Throws std::runtime_error when the process cannot be read.
    explicit ProcessMemory(pid_t pid);
    ~ProcessMemory();
    ProcessMemory(const ProcessMemory&) = delete;
    ProcessMemory& operator=(const ProcessMemory&) = delete;

    // The regions that can be read, without those the system keeps to itself.
    std::vector<MemoryRegion> readableRegions() const;
    // Reads up to size bytes at address; how many were read, 0 when none could be.
    size_t read(void* into, size_t size, uintptr_t address) const;

private:
    pid_t pid_;
    intptr_t handle_ = -1;
};

}  // namespace velumo::tools
