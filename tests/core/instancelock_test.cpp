#include "core/instancelock.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <QTemporaryDir>
#include <string>

#include "support/killedmidway.h"

namespace velumo {
namespace {

class InstanceLocks : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    std::string path(const char* name) const { return dir.filePath(name).toStdString(); }
    std::string container() const { return path("velumo1.txt"); }
    bool heldByAnother(const std::string& containerPath) const {
        return InstanceLock(containerPath).heldByAnother();
    }
    QTemporaryDir dir;
};

TEST_F(InstanceLocks, OneHolderPerContainerUnderAnyOfItsNames) {
    ASSERT_EQ(::symlink("velumo1.txt", path("verweis.txt").c_str()), 0);
    const InstanceLock first(container());
    ASSERT_FALSE(first.heldByAnother());
    for (const std::string& name :
         {container(), path("verweis.txt"), dir.path().toStdString() + "/./velumo1.txt"}) {
        EXPECT_TRUE(heldByAnother(name)) << name;
    }
    EXPECT_FALSE(heldByAnother(path("notizen.txt")));
    // A folder without room for the lock file is left unclaimed rather than refused.
    EXPECT_FALSE(heldByAnother(path("fehlt/velumo1.txt")));
}

TEST_F(InstanceLocks, ContainerIsFreeAgainWhenItsHolderEnds) {
    { const InstanceLock first(container()); }
    EXPECT_FALSE(heldByAnother(container()));
}

TEST_F(InstanceLocks, ContainerIsFreeAgainWhenItsHolderIsKilled) {
    bool heldMeanwhile = false;
    testing::killMidway(
        [&](const std::function<void()>& dieHere) {
            const InstanceLock holder(container());
            if (holder.heldByAnother()) _exit(5);
            dieHere();
        },
        [&] { heldMeanwhile = heldByAnother(container()); });
    EXPECT_TRUE(heldMeanwhile);
    EXPECT_FALSE(heldByAnother(container()));
}

}  // namespace
}  // namespace velumo
