/*
 * Tests InstanceLock, which lets one live holder claim a container path. Each test takes a lock
 * through the fixture, then asks a fresh lock on the same or another spelling of the path whether
 * someone else holds it. Paths live in a QTemporaryDir, so every test starts with no lock files.
 */
#include "core/instancelock.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <filesystem>
#include <string>
#include <vector>

#if !defined(_WIN32)
#include <unistd.h>

#include "support/killedmidway.h"
#endif

namespace velumo {
namespace {

class InstanceLocks : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    std::string path(const char* name) const { return dir.filePath(name).toStdString(); }
    std::string container() const { return path("velumo1.txt"); }
    // Builds a second lock only to ask the question and then drops it, so the answer is what a new
    // program instance would see.
    bool heldByAnother(const std::string& containerPath) const {
        return InstanceLock(containerPath).heldByAnother();
    }
    QTemporaryDir dir;
};

TEST_F(InstanceLocks, OneHolderPerContainerUnderAnyOfItsNames) {
    // Two spellings of the same file, the plain path and one through "/./", must both report the
    // first holder.
    std::vector<std::string> names = {container(), dir.path().toStdString() + "/./velumo1.txt"};
    // A symbolic link too, where the system lets this user make one (Windows: administrators).
    std::error_code noLink;
    std::filesystem::create_symlink("velumo1.txt", path("verweis.txt"), noLink);
    if (!noLink) names.push_back(path("verweis.txt"));
    const InstanceLock first(container());
    ASSERT_FALSE(first.heldByAnother());
    for (const std::string& name : names) {
        EXPECT_TRUE(heldByAnother(name)) << name;
    }
    // A different file name in the same folder is not blocked by the first holder.
    EXPECT_FALSE(heldByAnother(path("notizen.txt")));
    // A folder without room for the lock file is left unclaimed rather than refused.
    EXPECT_FALSE(heldByAnother(path("fehlt/velumo1.txt")));
}

TEST_F(InstanceLocks, ContainerIsFreeAgainWhenItsHolderEnds) {
    { const InstanceLock first(container()); }
    EXPECT_FALSE(heldByAnother(container()));
}

// Killing a holder needs Linux's processes here.
#if !defined(_WIN32)
TEST_F(InstanceLocks, ContainerIsFreeAgainWhenItsHolderIsKilled) {
    // Captured by reference and set in the second callback while the holder is still alive.
    bool heldMeanwhile = false;
    testing::killMidway(
        [&](const std::function<void()>& dieHere) {
            const InstanceLock holder(container());
            // Exit code 5 marks that the lock was already taken before this holder got it.
            if (holder.heldByAnother()) _exit(5);
            dieHere();
        },
        [&] { heldMeanwhile = heldByAnother(container()); });
    EXPECT_TRUE(heldMeanwhile);
    EXPECT_FALSE(heldByAnother(container()));
}

#endif

}  // namespace
}  // namespace velumo
