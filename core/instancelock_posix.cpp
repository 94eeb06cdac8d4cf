#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

#include "instancelock.h"
#include "replacefile.h"

namespace velumo {

InstanceLock::InstanceLock(const std::string& containerPath) {
    const std::string target = FollowLinks(containerPath);
    const size_t slash = target.rfind('/');
    const std::string lockPath =
        slash == std::string::npos
            ? '.' + target + ".lock"
            : target.substr(0, slash + 1) + '.' + target.substr(slash + 1) + ".lock";
    // The file stays when the program ends: removing it could split two programs that opened it
    // at that moment between the removed file and a new one.
    fd_ = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd_ < 0) fd_ = ::open(lockPath.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd_ < 0) return;
    int result = 0;
    do {
        result = ::flock(fd_, LOCK_EX | LOCK_NB);
    } while (result != 0 && errno == EINTR);
    heldByAnother_ = result != 0 && errno == EWOULDBLOCK;
}

InstanceLock::~InstanceLock() {
    if (fd_ >= 0) ::close(fd_);
}

}  // namespace velumo
