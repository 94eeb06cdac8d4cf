/*
 * Reads another process's memory, or this one's, through Linux's /proc files. The constructor
 * opens /proc/<pid>/mem, or /proc/self/mem for pid 0, and keeps that descriptor for the object's
 * lifetime. readableRegions parses the maps listing again on each call. read treats an address as
 * a file offset into mem. Regions can change between listing and reading, and such a read simply
 * returns 0. AllocatePages and FreePages map and unmap private anonymous pages.
 */
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <fstream>
#include <new>
#include <sstream>
#include <stdexcept>
#include <string>

#include "processmemory.h"

namespace velumo::tools {
namespace {

// Pid 0 means this process, so the path needs no number lookup.
std::string procOf(pid_t pid) {
    return pid == 0 ? std::string("/proc/self") : "/proc/" + std::to_string(pid);
}

}  // namespace

void* AllocatePages(size_t size) {
    void* pages = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (pages == MAP_FAILED) throw std::bad_alloc();
    return pages;
}

void FreePages(void* pages, size_t size) { munmap(pages, size); }

ProcessMemory::ProcessMemory(pid_t pid) : pid_(pid) {
    const std::string mem = procOf(pid) + "/mem";
    handle_ = open(mem.c_str(), O_RDONLY | O_CLOEXEC);
    // The mem file usually fails to open without ptrace rights over the target.
    if (handle_ < 0) throw std::runtime_error("cannot open " + mem);
}

ProcessMemory::~ProcessMemory() { close(static_cast<int>(handle_)); }

std::vector<MemoryRegion> ProcessMemory::readableRegions() const {
    const std::string proc = procOf(pid_);
    std::ifstream maps(proc + "/maps");
    if (!maps) throw std::runtime_error("cannot read " + proc + "/maps");
    std::vector<MemoryRegion> regions;
    std::string line;
    while (std::getline(maps, line)) {
        std::istringstream fields(line);
        std::string range, perms, offset, device, inode, name;
        // A maps line reads start-end perms offset device inode [name]. Anonymous mappings have no
        // name, which leaves name empty.
        fields >> range >> perms >> offset >> device >> inode;
        std::getline(fields >> std::ws, name);
        // Only the first permission letter matters: a region that is not readable is skipped
        // whatever else it allows.
        if (perms.empty() || perms[0] != 'r') continue;
        // The kernel's pages, which reading refuses.
        if (name.starts_with("[vvar") || name == "[vsyscall]") continue;
        const size_t dash = range.find('-');
        // Both bounds are hexadecimal, for example "7f00-7f10" gives begin 0x7f00 and end 0x7f10,
        // end excluded.
        regions.push_back({std::stoull(range.substr(0, dash), nullptr, 16),
                           std::stoull(range.substr(dash + 1), nullptr, 16)});
    }
    return regions;
}

size_t ProcessMemory::read(void* into, size_t size, uintptr_t address) const {
    const ssize_t got = pread(static_cast<int>(handle_), into, size, static_cast<off_t>(address));
    // An error (-1) and end of file (0) both come back as 0 bytes read.
    return got > 0 ? static_cast<size_t>(got) : 0;
}

}  // namespace velumo::tools
