// What a save can take on Linux: the filesystem's free space, and the memory the kernel
// reports as available, within the process's address-space limit.
#include <sys/resource.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <fstream>
#include <limits>
#include <sstream>

#include "savecost.h"

namespace velumo {
namespace {

constexpr uint64_t kUnlimited = std::numeric_limits<uint64_t>::max();

uint64_t meminfoKilobytes(const std::string& text, const std::string& key) {
    const size_t at = text.find(key + ':');
    if (at == std::string::npos) return 0;
    std::istringstream in(text.substr(at + key.size() + 1));
    uint64_t value = 0;
    in >> value;
    return value;
}

uint64_t freeMemory() {
    uint64_t room = kUnlimited;
    std::ifstream meminfo("/proc/meminfo");
    if (meminfo) {
        std::stringstream text;
        text << meminfo.rdbuf();
        const uint64_t available = meminfoKilobytes(text.str(), "MemAvailable");
        if (available > 0) room = (available + meminfoKilobytes(text.str(), "SwapFree")) * 1024;
    }
    // An address-space limit binds before the machine runs out.
    rlimit limit{};
    if (::getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) {
        uint64_t pages = 0;
        std::ifstream statm("/proc/self/statm");
        statm >> pages;
        const uint64_t used = pages * static_cast<uint64_t>(::sysconf(_SC_PAGESIZE));
        room = std::min<uint64_t>(room, limit.rlim_cur > used ? limit.rlim_cur - used : 0);
    }
    return room;
}

}  // namespace

SaveRoom QuerySaveRoom(const std::string& folder) {
    SaveRoom room;
    struct statvfs disk {};
    if (::statvfs(folder.empty() ? "." : folder.c_str(), &disk) == 0) {
        room.freeDiskBytes = static_cast<uint64_t>(disk.f_bavail) * disk.f_frsize;
        room.diskBytes = static_cast<uint64_t>(disk.f_blocks) * disk.f_frsize;
    } else {
        room.freeDiskBytes = room.diskBytes = kUnlimited;
    }
    room.freeMemoryBytes = freeMemory();
    return room;
}

}  // namespace velumo
