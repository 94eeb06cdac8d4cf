/*
 * Checks WriteContainer and ReplaceFileAtomically. WriteContainer turns every lone "\n" or "\r"
 * into "\r\n", adds a final break, drops everything from a NUL on, and replaces the whole file.
 * The failure cases use a container that already exists and require that afterwards the old bytes,
 * and only that file, remain, with the error message the code gives. On Linux a file-size limit, a
 * locked folder and a killed save are added.
 */
#include "core/writefile.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>
#include <csignal>
#include <string>
#include <vector>

#include "core/error.h"
#include "support/files.h"

#if !defined(_WIN32)
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "support/killedmidway.h"
#endif

namespace velumo {
namespace {

using Lines = std::vector<std::string>;
using testing::contentsOf;
using testing::messageOf;
using testing::putFile;

const std::string kSentence = "; Vielleicht ist eine Nadel im Heuhaufen, vielleicht ist es Sand";

class ContainerFiles : public ::testing::Test {
protected:
    std::string path(const std::string& name) const {
        // Plain concatenation with "/", taking the folder path from the QTemporaryDir.
        return dir.path().toStdString() + "/" + name;
    }
    std::vector<std::string> entries() const {
        std::vector<std::string> names;
        for (const auto& n : QDir(dir.path())
                                 .entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                            QDir::NoDotAndDotDot)) {
            names.push_back(n.toStdString());
        }
        return names;
    }
    QTemporaryDir dir;
};

struct WriteCase {
    const char* name;
    std::string text;
    std::string bytes;
};

class Writes : public ContainerFiles, public ::testing::WithParamInterface<WriteCase> {};

TEST_P(Writes, ReplaceTheWholeFile) {
    // The 5000 old bytes are longer than any new text, so a stale tail left after a write would
    // show.
    putFile(path("c.txt"), std::string(5000, 'o'));
    WriteContainer(GetParam().text, path("c.txt"));
    EXPECT_EQ(contentsOf(path("c.txt")), GetParam().bytes);
    EXPECT_EQ(entries(), Lines{"c.txt"});
}

// "\n\r" gives two breaks. In the Nul case, "b" after the NUL is dropped and the final break is
// added.
INSTANTIATE_TEST_SUITE_P(
    Cases, Writes,
    ::testing::Values(WriteCase{"EndsWithBreak", "h;\r\nab \r\n", "h;\r\nab \r\n"},
                      WriteCase{"GetsFinalBreak", "h;\r\nab ", "h;\r\nab \r\n"},
                      WriteCase{"LoneBreaks", "h;\nab\rc\n\r", "h;\r\nab\r\nc\r\n\r\n"},
                      WriteCase{"Empty", "", ""},
                      WriteCase{"Nul", std::string("h;\r\na\0b", 7), "h;\r\na\r\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// The atomic replacement under failure: each case leaves the old container and nothing else.
class FailedWrites : public ContainerFiles {
protected:
    void SetUp() override { putFile(container(), old); }
    void expectOldContainerAlone() {
        EXPECT_EQ(contentsOf(container()), old);
        EXPECT_EQ(entries(), Lines{"velumo1.txt"});
    }
    std::string container() const { return path("velumo1.txt"); }
    const std::string old = "0A81" + kSentence + "\r\nalter Inhalt\r\n";
    // 4 << 20 is 4 MiB; in pieces of 1 << 20 that makes four pieces.
    const std::string text = std::string(4 << 20, 'x');
};

TEST_F(FailedWrites, FailureReportedMidway) {
    // Throwing from the progress callback fails the save once its first piece is written.
    const auto failAfterFirstPiece = [](size_t) { throw Error("Stream-Write-Fehler"); };
    EXPECT_THROW(ReplaceFileAtomically(container(), text, 1 << 20, failAfterFirstPiece), Error);
    expectOldContainerAlone();
}

TEST_F(FailedWrites, FolderThatDoesNotExist) {
    const std::string nowhere = path("fehlt/velumo1.txt");
    EXPECT_EQ(messageOf([&] { WriteContainer(text, nowhere); }),
              "Datei " + nowhere + " kann nicht erstellt werden");
    expectOldContainerAlone();
}

// What needs file-size limits, file attributes and processes to kill of Linux.
#if !defined(_WIN32)
TEST_F(FailedWrites, WriteThatStoresTooFewBytes) {
    // A file-size limit makes the write itself fall short, as a full disk would.
    const auto writeUnderLimit = [this] {
        // With SIGXFSZ ignored, a write past the limit returns short instead of ending the
        // process. EXPECT_EXIT runs this in a child, so the 64 KiB limit never binds the test
        // process, and the child reports through its exit code whether the message matched.
        signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{64 * 1024, 64 * 1024};
        setrlimit(RLIMIT_FSIZE, &limit);
        const std::string message = messageOf([&] { WriteContainer(text, container()); });
        _exit(message.starts_with("Stream-Write-Fehler (Datei zu groß") ? 0 : 1);
    };
    EXPECT_EXIT(writeUnderLimit(), ::testing::ExitedWithCode(0), "");
    expectOldContainerAlone();
}

TEST_F(FailedWrites, FolderThatCannotBeWritten) {
    // Permissions do not stop root; the immutable attribute stops everyone.
    const int folder = open(dir.path().toUtf8().constData(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(folder, 0);
    int flags = 0;
    // Root ignores permission bits, so root gets the immutable attribute and everyone else gets
    // mode 0555.
    const bool immutable = geteuid() == 0;
    if (immutable) {
        if (ioctl(folder, FS_IOC_GETFLAGS, &flags) != 0) GTEST_SKIP() << "no file attributes";
        const int locked = flags | FS_IMMUTABLE_FL;
        if (ioctl(folder, FS_IOC_SETFLAGS, &locked) != 0) GTEST_SKIP() << "cannot lock folder";
    } else {
        ASSERT_EQ(fchmod(folder, 0555), 0);
    }
    const std::string message = messageOf([&] { WriteContainer(text, container()); });
    // The folder is unlocked before the checks so that reading it and removing the QTemporaryDir
    // work.
    if (immutable) {
        ioctl(folder, FS_IOC_SETFLAGS, &flags);
    } else {
        fchmod(folder, 0755);
    }
    close(folder);
    EXPECT_EQ(message, "Datei " + container() + " kann nicht erstellt werden");
    expectOldContainerAlone();
}

TEST_F(FailedWrites, ProcessKilledDuringTheWrite) {
    // Dies once the first piece is on disk.
    testing::killMidway([&](const std::function<void()>& dieHere) {
        // dieHere on the first progress call ends the save with one 1 MiB piece written.
        ReplaceFileAtomically(container(), text, 1 << 20, [&](size_t) { dieHere(); });
    });
    expectOldContainerAlone();
}

#endif

}  // namespace
}  // namespace velumo
