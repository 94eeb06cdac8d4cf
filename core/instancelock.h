// InstanceLock: one program at a time per container.
#pragma once

#include <string>

namespace velumo {

// Claims a container for this process, through a lock on the hidden file "." + the container's
// name + ".lock" in the container's folder (after following links, so two names of one container
// share it). The system releases the lock when the process ends, however it ends, so a crash
// leaves nothing to clear away.
class InstanceLock {
public:
    // Tries to claim containerPath. A folder where no lock file can be made or opened (one that
    // the user cannot write to) is left unclaimed: no program could save there anyway.
    explicit InstanceLock(const std::string& containerPath);
    // Releases the claim.
    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    // True when another process holds the container, so this one did not get it.
    bool heldByAnother() const { return heldByAnother_; }

private:
    int fd_ = -1;
    bool heldByAnother_ = false;
};

}  // namespace velumo
