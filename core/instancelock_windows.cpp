#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include "instancelock.h"
#include "replacefile.h"
#include "widepath.h"

namespace velumo {

InstanceLock::InstanceLock(const std::string& containerPath) {
    const std::string target = FollowLinks(containerPath);
    const size_t separator = target.find_last_of("/\\");
    const std::string lockPath =
        separator == std::string::npos
            ? '.' + target + ".lock"
            : target.substr(0, separator + 1) + '.' + target.substr(separator + 1) + ".lock";
    // Opened without sharing: while this process lives nobody else opens the file, and Windows
    // closes it when the process ends, however it ends. The file stays, as on Linux.
    const HANDLE file = ::CreateFileW(WidePath(lockPath).c_str(), GENERIC_READ | GENERIC_WRITE, 0,
                                      nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_HIDDEN, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        heldByAnother_ = ::GetLastError() == ERROR_SHARING_VIOLATION;
        return;
    }
    fd_ = ::_open_osfhandle(reinterpret_cast<intptr_t>(file), _O_RDWR);
    if (fd_ < 0) ::CloseHandle(file);
}

InstanceLock::~InstanceLock() {
    if (fd_ >= 0) ::_close(fd_);
}

}  // namespace velumo
