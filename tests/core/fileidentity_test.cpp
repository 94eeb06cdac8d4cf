/*
 * Tests SameFile, which tells whether two paths name one file. Each case gets a fresh temporary
 * folder holding a file, a hard link to it, symbolic links to the file and to the folder itself,
 * another file and a subfolder. Each case is checked in both argument orders. Cases that go
 * through a symbolic link are skipped where links cannot be made. Paths that do not exist yet
 * count as the same file when they resolve to one location.
 */
#include "core/fileidentity.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>
#include <filesystem>
#include <string>

#include "support/files.h"

namespace velumo {
namespace {

// Paths are relative to a temporary folder that holds velumo1.txt, a symbolic link and a hard
// link to it, another file and a subfolder.
struct IdentityCase {
    // Shown as the test's name; a and b are the two paths and same is the expected answer.
    const char* name;
    const char* a;
    const char* b;
    bool same;
};

// Names the case in test listings.
void PrintTo(const IdentityCase& c, std::ostream* os) { *os << c.name; }

// Paths that meet through a symbolic link, a hard link or .. name one file, even when the file
// does not exist yet. An existing file and a missing one, or two different missing names, do not.
const IdentityCase kCases[] = {
    {"ItselfAsGiven", "velumo1.txt", "velumo1.txt", true},
    {"ThroughASymbolicLink", "velumo1.txt", "verweis.txt", true},
    {"ThroughAHardLink", "velumo1.txt", "zweitname.txt", true},
    {"ThroughDotDot", "velumo1.txt", "unter/../velumo1.txt", true},
    {"ThroughALinkedFolder", "velumo1.txt", "ordnerverweis/velumo1.txt", true},
    {"AnotherFile", "velumo1.txt", "anderes.txt", false},
    {"ExistingAndMissing", "velumo1.txt", "fehlt.txt", false},
    {"SameNameInAnotherFolder", "velumo1.txt", "unter/velumo1.txt", false},
    {"MissingSameNameSameFolder", "neu.txt", "unter/../neu.txt", true},
    {"MissingThroughALinkedFolder", "neu.txt", "ordnerverweis/neu.txt", true},
    {"MissingOtherNames", "neu.txt", "neu2.txt", false},
};

class SameFileTest : public ::testing::TestWithParam<IdentityCase> {};

TEST_P(SameFileTest, TellsOneFileFromAnother) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Turns a case path into a full path inside this case's folder.
    const auto path = [&](const char* name) { return dir.filePath(name).toStdString(); };
    testing::putFile(path("velumo1.txt"), "Container");
    testing::putFile(path("anderes.txt"), "Klartext");
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("unter")));
    std::filesystem::create_hard_link(path("velumo1.txt"), path("zweitname.txt"));
    const IdentityCase& c = GetParam();
    // Windows lets administrators alone make symbolic links.
    std::error_code noLink;
    // The targets are relative, so verweis.txt points to velumo1.txt beside it and ordnerverweis
    // points to the folder itself. The folder link is tried only if the file link worked, and any
    // failure is left in noLink.
    std::filesystem::create_symlink("velumo1.txt", path("verweis.txt"), noLink);
    if (!noLink) std::filesystem::create_directory_symlink(".", path("ordnerverweis"), noLink);
    // Matches both verweis.txt and ordnerverweis, the two link names.
    const auto throughALink = [](const char* p) {
        return std::string(p).find("verweis") != std::string::npos;
    };
    if (noLink && (throughALink(c.a) || throughALink(c.b))) {
        GTEST_SKIP() << "no symbolic links here: " << noLink.message();
    }
    // Checked both ways round, since the answer must not depend on the argument order.
    EXPECT_EQ(SameFile(path(c.a), path(c.b)), c.same);
    EXPECT_EQ(SameFile(path(c.b), path(c.a)), c.same);
}

INSTANTIATE_TEST_SUITE_P(Paths, SameFileTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace velumo
