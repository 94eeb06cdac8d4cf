// What a save can take on Windows: the free space of the folder's volume for this user, and
// the memory the system can still commit, within the process's address space.
#include <windows.h>

#include <algorithm>
#include <limits>

#include "savecost.h"
#include "widepath.h"

namespace velumo {

SaveRoom QuerySaveRoom(const std::string& folder) {
    constexpr uint64_t kUnlimited = std::numeric_limits<uint64_t>::max();
    SaveRoom room;
    ULARGE_INTEGER freeToCaller{}, total{}, totalFree{};
    if (::GetDiskFreeSpaceExW(WidePath(folder.empty() ? "." : folder).c_str(), &freeToCaller,
                              &total, &totalFree)) {
        room.freeDiskBytes = freeToCaller.QuadPart;
        room.diskBytes = total.QuadPart;
    } else {
        room.freeDiskBytes = room.diskBytes = kUnlimited;
    }
    MEMORYSTATUSEX memory{};
    memory.dwLength = sizeof memory;
    room.freeMemoryBytes = ::GlobalMemoryStatusEx(&memory)
                               ? std::min<uint64_t>(memory.ullAvailPageFile, memory.ullAvailVirtual)
                               : kUnlimited;
    return room;
}

}  // namespace velumo
