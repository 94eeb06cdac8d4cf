// Runs a write in a child process and kills it at a point the write itself signals.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <functional>

namespace velumo::testing {

// Forks; the child runs write, which calls the function it is given at the moment it should
// die (that call never returns). The parent then runs whileAlive, if given, kills the child with
// SIGKILL and reaps it.
inline void killMidway(const std::function<void(const std::function<void()>& dieHere)>& write,
                       const std::function<void()>& whileAlive = {}) {
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(ready[0]);
        const std::function<void()> dieHere = [&] {
            const char byte = 1;
            if (::write(ready[1], &byte, 1) != 1) _exit(2);
            for (;;) pause();
        };
        try {
            write(dieHere);
        } catch (...) {
            _exit(4);
        }
        _exit(3);
    }
    close(ready[1]);
    char byte = 0;
    ASSERT_EQ(read(ready[0], &byte, 1), 1);
    close(ready[0]);
    if (whileAlive) whileAlive();
    kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
}

}  // namespace velumo::testing
