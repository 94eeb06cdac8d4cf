/*
 * Tests the replacement of a container file that must never leave a half-written file. The fixture
 * writes an old container into a temporary folder, and each test then replaces it through
 * WriteContainer, ReplaceFileAtomically or FileReplacement before checking the folder's entries
 * and the file's bytes. replacementTestHooks is state shared by the whole process: tests set
 * unnamedUnavailable to force the path with a named temporary file, and atStage to act at a named
 * stage. TearDown clears both, so a setting never leaks into the next test. On Linux further cases
 * kill the save midway, follow a symbolic link, refuse a pipe, lock the folder, fill a tiny tmpfs
 * and check the file mode.
 */
#include "core/replacefile.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>
#include <fstream>
#include <string>

#include "core/error.h"
#include "core/readfile.h"
#include "core/writefile.h"
#include "support/files.h"

#if !defined(_WIN32)
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include "support/killedmidway.h"
#endif

namespace velumo {
namespace {

using testing::contentsOf;

class Replacements : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        // Binary mode keeps "\r\n" as exactly two bytes, so later comparisons against old match
        // byte for byte.
        std::ofstream(container(), std::ios::binary) << old;
    }
    // The hooks outlive a single test, so they are reset after each one; otherwise a forced named
    // path or a stage callback would carry over.
    void TearDown() override { replacementTestHooks() = {}; }
    std::string path(const char* name) const { return dir.filePath(name).toStdString(); }
    std::string container() const { return path("velumo1.txt"); }
    // Hidden and system entries are listed too, because the leftover temporary names seen below
    // start with a dot.
    QStringList entries() const {
        return QDir(dir.path())
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    }
    QTemporaryDir dir;
    const std::string old = "alter Container\r\n";
    // 1 << 20 is 1,048,576 bytes. Written in pieces of 1 << 16 this takes 16 pieces, and it cannot
    // fit on the 64k tmpfs used further down.
    const std::string text = std::string(1 << 20, 'x');
};

TEST_F(Replacements, LeftoversOfARunningReplacementStay) {
    // With the named path forced, the replacement in progress has a visible temporary file beside
    // the container, so the folder shows two entries.
    replacementTestHooks().unnamedUnavailable = true;
    FileReplacement running(container(), "");
    ASSERT_EQ(entries().size(), 2);
    // The temporary file of a replacement that is still alive in running must not count as a
    // leftover: nothing is removed and both entries stay.
    EXPECT_EQ(RemoveReplacementLeftovers(container()), 0);
    EXPECT_EQ(entries().size(), 2);
}

TEST_F(Replacements, StartOfTheProgramRemovesLeftovers) {
    // Of these three files, only this one is named after this container; per the expected count of
    // 1 it is the one removed. The other two and the container make the three remaining entries.
    std::ofstream(path(".velumo1.txt.velumo-tmp-0123abcd")) << "rest";
    std::ofstream(path(".velumo1.txt.velumo-tmp-kurz")) << "fremd";
    std::ofstream(path("andere.txt.velumo-tmp-0123abcd")) << "fremd";
    EXPECT_EQ(RemoveReplacementLeftovers(container()), 1);
    EXPECT_EQ(entries().size(), 3);
}

TEST_F(Replacements, FolderWithGermanLettersInItsName) {
    // A folder name with non-ASCII letters, passed as UTF-8, must work for two saves in a row,
    // leave the second content and leave no temporary file.
    const QString folder = dir.filePath(QString::fromUtf8("Jürgen Größe"));
    ASSERT_TRUE(QDir().mkdir(folder));
    const std::string target = (folder + QStringLiteral("/velumo1.txt")).toStdString();
    WriteContainer("erster\r\n", target);
    WriteContainer("zweiter\r\n", target);
    EXPECT_EQ(ReadWholeFile(target), "zweiter\r\n");
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{"velumo1.txt"});
}

// What needs processes to kill, links, pipes, attributes and small filesystems of Linux.
#if !defined(_WIN32)
struct KillCase {
    const char* name;
    bool unnamedUnavailable;
    const char* stage;  // "write" dies after the first piece
};

class KilledReplacements : public Replacements, public ::testing::WithParamInterface<KillCase> {};

TEST_P(KilledReplacements, LeaveNothingThatTheNextSaveDoesNotRemove) {
    const KillCase& c = GetParam();
    // The body sets the hooks and saves; dieHere ends it at the point chosen by the case, and the
    // checks below look at what that left behind.
    testing::killMidway([&](const std::function<void()>& dieHere) {
        replacementTestHooks().unnamedUnavailable = c.unnamedUnavailable;
        // The replacement reports its stages through atStage; dying when the reported name equals
        // c.stage stops it exactly there.
        replacementTestHooks().atStage = [&](std::string_view stage) {
            if (stage == c.stage) dieHere();
        };
        // The callback runs as pieces of 64 KiB are written, so for the "write" stage the save
        // dies with only part of the 1 MiB on disk.
        ReplaceFileAtomically(container(), text, 1 << 16, [&](size_t) {
            if (std::string_view(c.stage) == "write") dieHere();
        });
    });
    EXPECT_EQ(contentsOf(container()), old);
    // Leftovers are counted without the container itself. The named path leaves one file at every
    // stage, while the unnamed path leaves one only at "rename". So UnnamedAtSync expects 0, and
    // NamedAtWrite and UnnamedAtRename expect 1.
    const int leftovers = static_cast<int>(entries().size()) - 1;
    // A file that has no name yet vanishes with the process.
    EXPECT_EQ(leftovers, c.unnamedUnavailable || std::string_view(c.stage) == "rename" ? 1 : 0);

    // The next ordinary save must clear whatever the killed one left, leaving only the container
    // with the new content.
    WriteContainer("neu\r\n", container());
    EXPECT_EQ(entries(), QStringList{"velumo1.txt"});
    EXPECT_EQ(contentsOf(container()), "neu\r\n");
}

// The six cases cover each of the three stages on both paths; the last lambda turns the case name
// into the test name.
INSTANTIATE_TEST_SUITE_P(Stages, KilledReplacements,
                         ::testing::Values(KillCase{"UnnamedAtWrite", false, "write"},
                                           KillCase{"UnnamedAtSync", false, "sync"},
                                           KillCase{"UnnamedAtRename", false, "rename"},
                                           KillCase{"NamedAtWrite", true, "write"},
                                           KillCase{"NamedAtSync", true, "sync"},
                                           KillCase{"NamedAtRename", true, "rename"}),
                         [](const auto& info) { return std::string(info.param.name); });

// The container becomes a link to ziel.txt. Saving must write into the target and keep the link a
// link, so there are still just two entries.
TEST_F(Replacements, SymbolicLinkIsFollowedToARegularFile) {
    ASSERT_EQ(::rename(container().c_str(), path("ziel.txt").c_str()), 0);
    ASSERT_EQ(::symlink("ziel.txt", container().c_str()), 0);
    WriteContainer("neu\r\n", container());
    struct stat info {};
    ASSERT_EQ(::lstat(container().c_str(), &info), 0);
    EXPECT_TRUE(S_ISLNK(info.st_mode));
    EXPECT_EQ(contentsOf(path("ziel.txt")), "neu\r\n");
    EXPECT_EQ(entries().size(), 2);
}

// A link to a FIFO must be refused with the message below, and the pipe must still be there
// afterwards.
TEST_F(Replacements, LinkToAPipeIsRefused) {
    ASSERT_EQ(::mkfifo(path("pipe").c_str(), 0600), 0);
    ASSERT_EQ(::unlink(container().c_str()), 0);
    ASSERT_EQ(::symlink("pipe", container().c_str()), 0);
    try {
        WriteContainer("neu\r\n", container());
        FAIL() << "written into a pipe";
    } catch (const Error& e) {
        EXPECT_EQ(std::string(e.what()),
                  "Datei " + container() +
                      " ist keine gewöhnliche Datei (sondern etwa ein Ordner, ein Gerät oder eine "
                      "Pipe) und wird nicht ersetzt");
    }
    struct stat info {};
    ASSERT_EQ(::stat(container().c_str(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode));
    // Reading does not wait for a writer.
    EXPECT_THROW(ContainerReader{container()}, Error);
}

// Only root can set the append-only attribute, and the filesystem must support attributes;
// otherwise the test is skipped.
TEST_F(Replacements, AppendOnlyFolderGetsNoTemporaryFile) {
    if (geteuid() != 0) GTEST_SKIP() << "only root sets the append-only attribute";
    const int folder = ::open(dir.path().toUtf8().constData(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(folder, 0);
    int flags = 0;
    if (::ioctl(folder, FS_IOC_GETFLAGS, &flags) != 0) GTEST_SKIP() << "no file attributes";
    const int appendOnly = flags | FS_APPEND_FL;
    if (::ioctl(folder, FS_IOC_SETFLAGS, &appendOnly) != 0) GTEST_SKIP() << "cannot set it";
    // Both the unnamed and the named temporary path are tried, and each must throw.
    for (const bool unnamed : {true, false}) {
        replacementTestHooks().unnamedUnavailable = !unnamed;
        EXPECT_THROW(WriteContainer("neu\r\n", container()), Error);
    }
    ::ioctl(folder, FS_IOC_SETFLAGS, &flags);
    ::close(folder);
    // The old flags were restored above, so the folder can be cleaned up. It must hold only the
    // untouched container.
    EXPECT_EQ(entries(), QStringList{"velumo1.txt"});
    EXPECT_EQ(contentsOf(container()), old);
}

TEST_F(Replacements, FullDiskNamesTheCauseAndKeepsTheOldFile) {
    const std::string small = path("klein");
    ASSERT_EQ(::mkdir(small.c_str(), 0755), 0);
    // A 64k tmpfs cannot take the 1 MiB text, so the save runs out of space partway.
    if (::mount("tmpfs", small.c_str(), "tmpfs", 0, "size=64k") != 0) {
        GTEST_SKIP() << "mounting a small filesystem needs root";
    }
    const std::string target = small + "/velumo1.txt";
    std::ofstream(target, std::ios::binary) << old;
    std::string message;
    try {
        WriteContainer(text, target);
    } catch (const Error& e) {
        message = e.what();
    }
    // Contents and entries are read before the lazy unmount, because after it the tmpfs files are
    // no longer reachable at this path.
    const std::string kept = contentsOf(target);
    const QStringList left = QDir(QString::fromStdString(small))
                                 .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    ::umount2(small.c_str(), MNT_DETACH);
    EXPECT_EQ(message, "Stream-Write-Fehler (kein Speicherplatz mehr frei) beim Schreiben von " +
                           target + "; der bisherige Container ist unverändert");
    EXPECT_EQ(kept, old);
    EXPECT_EQ(left, QStringList{"velumo1.txt"});
}

TEST_F(Replacements, KeepsTheModeOfTheFileReplaced) {
    // Mode 0640 must survive the replacement; masking with 07777 keeps the permission and special
    // bits and drops the file-type bits.
    ASSERT_EQ(::chmod(container().c_str(), 0640), 0);
    WriteContainer("neu\r\n", container());
    struct stat info {};
    ASSERT_EQ(::stat(container().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
}

#endif

}  // namespace
}  // namespace velumo
