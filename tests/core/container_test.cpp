/*
 * Tests the container file helpers: naming the container after the program file, splitting text
 * into lines, reading a container together with the width in its header line, and replacing a
 * container on disk. Reading and writing tests each get a fresh temporary folder. Files are
 * written with putFile and checked with contentsOf and entries. Errors are compared by their
 * message text through messageOf. Each FailedWrites case makes WriteContainer or
 * ReplaceFileAtomically fail in its own way, then requires the old container to be the folder's
 * only entry, unchanged.
 */
#include "core/container.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QTemporaryDir>
#include <csignal>
#include <fstream>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "core/error.h"
#include "support/killedmidway.h"

namespace velumo {
namespace {

using Lines = std::vector<std::string>;

// The sentence that follows the width in a header line; the width cases append it after the
// digits.
const std::string kSentence = "; Vielleicht ist eine Nadel im Heuhaufen, vielleicht ist es Sand";

// Reads the whole file as raw bytes, so CR, LF and NUL come back unchanged.
std::string contentsOf(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// The temporary stream truncates the file, writes the bytes and closes at the end of the
// statement, so the file is complete before the next line reads it.
void putFile(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// Runs the action and returns the message of the Error it throws, or "(no error)"; exceptions of
// other types pass through and fail the test.
std::string messageOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const Error& e) {
        return e.what();
    }
    return "(no error)";
}

// One naming case: name_ labels the test, program is the program path, and name and savePath are
// the expected container name and full path.
struct NameCase {
    const char* name_;
    std::string program;
    std::string name;
    std::string savePath;
};

class Names : public ::testing::TestWithParam<NameCase> {};

TEST_P(Names, FollowTheProgramFile) {
    EXPECT_EQ(ContainerFileName(GetParam().program), GetParam().name);
    EXPECT_EQ(ContainerSavePath(GetParam().program), GetParam().savePath);
}

// Only the part after the last dot of the final path component is replaced by .txt. A dot in a
// folder name is ignored, ".hidden" loses everything after its leading dot to become ".txt", and a
// trailing dot leaves "a".
INSTANTIATE_TEST_SUITE_P(
    Cases, Names,
    ::testing::Values(
        NameCase{"NoExtension", "/opt/norlix/velumo1", "velumo1.txt", "/opt/norlix/velumo1.txt"},
        NameCase{"Extension", "/opt/norlix/velumo1.exe", "velumo1.txt", "/opt/norlix/velumo1.txt"},
        NameCase{"TwoDots", "/home/u/a.b.exe", "a.b.txt", "/home/u/a.b.txt"},
        NameCase{"DotInFolderOnly", "/home/u.v/prog", "prog.txt", "/home/u.v/prog.txt"},
        NameCase{"NoFolder", "velumo1", "velumo1.txt", "velumo1.txt"},
        NameCase{"DotFirst", "/bin/.hidden", ".txt", "/bin/.txt"},
        NameCase{"DotLast", "/bin/a.", "a.txt", "/bin/a.txt"}),
    [](const auto& info) { return std::string(info.param.name_); });

struct SplitCase {
    std::string text;
    Lines lines;
};

class Splits : public ::testing::TestWithParam<SplitCase> {};

TEST_P(Splits, BreakAtCrLfCrAndLfAndStopAtNul) {
    EXPECT_EQ(SplitLines(GetParam().text), GetParam().lines);
}

// CR LF, a lone CR and a lone LF each end one line, so LF CR and CR CR LF give an empty line in
// between. A break at the very end adds no empty line. A NUL ends the text, while other control
// bytes and high bytes stay in the line; the \x0d in the last case is a CR.
INSTANTIATE_TEST_SUITE_P(
    Cases, Splits,
    ::testing::Values(SplitCase{"", {}}, SplitCase{"a\r\nb\r\n", {"a", "b"}},
                      SplitCase{"a\rb\r", {"a", "b"}}, SplitCase{"a\nb", {"a", "b"}},
                      SplitCase{"a\n\rb", {"a", "", "b"}}, SplitCase{"a\r\r\nb", {"a", "", "b"}},
                      SplitCase{"\r\n", {""}}, SplitCase{"\n\n", {"", ""}},
                      SplitCase{std::string("ab\0cd\nef", 8), {"ab"}},
                      SplitCase{std::string("\0ab", 3), {}},
                      SplitCase{"tab\tand\x0b\x0c stay", {"tab\tand\x0b\x0c stay"}},
                      SplitCase{"\xff\xfe\xfd\xfc\xfb\xfa\xf9\n\x80\x0e\x0d\xff",
                                {"\xff\xfe\xfd\xfc\xfb\xfa\xf9", "\x80\x0e", "\xff"}}));

// Gives each test its own temporary folder, which QTemporaryDir removes afterwards.
class ContainerFiles : public ::testing::Test {
protected:
    std::string path(const std::string& name) const {
        return dir.path().toStdString() + "/" + name;
    }
    // Lists every entry, hidden and system ones included, so a temporary file left behind by a
    // write would show up.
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

// Splitting and reading take shortcuts over runs of ordinary bytes; compare them with a plain
// byte-by-byte reading on random texts built from the pieces that matter.
TEST_F(ContainerFiles, SplittingAndReadingAgreeWithAPlainReading) {
    // CR LF is listed three times so it is drawn more often than the lone breaks.
    const std::vector<std::string> pieces = {"\r\n",     "\r\n",
                                             "\r\n",     "\r",
                                             "\n",       std::string(1, '\0'),
                                             "a",        "\t\x0e",
                                             "\x80\xff", "0123456789abcdef",
                                             "AX81;"};
    // A fixed seed makes the 3000 random texts the same on every run.
    std::mt19937 gen(5);
    for (int round = 0; round < 3000; ++round) {
        std::string text;
        while (text.size() < gen() % 70) text += pieces[gen() % pieces.size()];
        Lines expected;
        std::string line;
        bool open = false;
        // The plain reading: stop at the first NUL, end a line at each CR or LF, and swallow the
        // LF of a CR LF pair.
        for (size_t i = 0; i < text.size() && text[i] != '\0'; ++i) {
            if (text[i] == '\r' || text[i] == '\n') {
                expected.push_back(line);
                line.clear();
                open = false;
                if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
            } else {
                line += text[i];
                open = true;
            }
        }
        // A last line without a break counts only if it holds at least one byte.
        if (open) expected.push_back(line);
        ASSERT_EQ(SplitLines(text), expected) << ::testing::PrintToString(text);
        // Texts without lines are skipped because reading refuses them, as
        // FileWithoutLinesIsRefusedAndWidthKept shows.
        if (expected.empty()) continue;
        std::string joined;
        // ReadContainer ends every line, the last included, with CR LF.
        for (const auto& l : expected) joined += l + "\r\n";
        putFile(path("c.txt"), text);
        int32_t width = 0;
        ASSERT_EQ(ReadContainer(path("c.txt"), width), joined) << ::testing::PrintToString(text);
    }
}

TEST_F(ContainerFiles, FileShortenedWhileReadIsAnErrorNotACrash) {
    // A header plus lines of 81 'Q's until the file passes 1 MiB, far more than the 100 bytes it
    // is cut down to.
    std::string text = "AX81" + kSentence + "\r\n";
    while (text.size() < (1 << 20)) text += std::string(81, 'Q') + "\r\n";
    putFile(path("c.txt"), text);
    int32_t width = 0;
    size_t sum = 0;
    // Called with the container text, it cuts the file to 100 bytes and then touches every byte of
    // the view it was given. The sum of those bytes is checked below.
    const auto shortenThenRead = [&](std::string_view t) {
        ASSERT_EQ(truncate(path("c.txt").c_str(), 100), 0);
        for (const char c : t) sum += static_cast<uint8_t>(c);
    };
    // The read must end in the cannot-open Error rather than a crash, and the positive sum shows
    // the callback first ran on non-empty text.
    EXPECT_EQ(messageOf([&] { UseContainerText(path("c.txt"), width, shortenThenRead); }),
              "Datei " + path("c.txt") + " kann nicht geöffnet werden");
    EXPECT_GT(sum, 0u);
}

struct WidthCase {
    const char* name;
    std::string header;
    int32_t width;
};

class Widths : public ContainerFiles, public ::testing::WithParamInterface<WidthCase> {};

TEST_P(Widths, ComeFromTheHeaderLine) {
    putFile(path("c.txt"), GetParam().header + "\r\nbody\r\n");
    // Starts at -7, a value no case expects, so each case proves that ReadContainer wrote the
    // width.
    int32_t width = -7;
    ReadContainer(path("c.txt"), width);
    EXPECT_EQ(width, GetParam().width);
}

// The first two characters are skipped whatever they are, even ';'. The width is the text from the
// third character up to the next ';', read as a signed 32-bit number that may have leading blanks.
// Zero and negative widths are kept. No ';', a short line, an empty or malformed number, a tab, a
// trailing blank or a value beyond int32 all give 120. In "A;5;" the search starts after "A;" and
// finds "5".
INSTANTIATE_TEST_SUITE_P(
    Cases, Widths,
    ::testing::Values(
        WidthCase{"Usual", "AX81" + kSentence, 81}, WidthCase{"Default", "oo120" + kSentence, 120},
        WidthCase{"One", "001" + kSentence, 1},
        WidthCase{"SemicolonsAsHeaderCharacters", ";;81" + kSentence, 81},
        WidthCase{"SemicolonAfterHeaderCharacter", "A;5;", 5},
        WidthCase{"NoSemicolon", "AX81 Nadel", 120}, WidthCase{"TooShort", "A;", 120},
        WidthCase{"NothingBeforeSemicolon", "AX" + kSentence, 120},
        WidthCase{"Letters", "AX8a1" + kSentence, 120},
        WidthCase{"Negative", "AX-5" + kSentence, -5}, WidthCase{"Plus", "AX+7" + kSentence, 7},
        WidthCase{"Zero", "AX0" + kSentence, 0},
        WidthCase{"LeadingBlanks", "AX  42" + kSentence, 42},
        WidthCase{"TabBeforeDigits", "AX\t42" + kSentence, 120},
        WidthCase{"TrailingBlank", "AX42 " + kSentence, 120},
        WidthCase{"SignOnly", "AX-" + kSentence, 120},
        WidthCase{"Largest", "AX2147483647" + kSentence, 2147483647},
        WidthCase{"Smallest", "AX-2147483648" + kSentence, std::numeric_limits<int32_t>::min()},
        WidthCase{"Overflow", "AX2147483648" + kSentence, 120},
        WidthCase{"ManyDigits", "AX" + std::string(40, '9') + kSentence, 120}),
    [](const auto& info) { return std::string(info.param.name); });

struct ReadCase {
    const char* name;
    std::string bytes;
    std::string text;
};

class Reads : public ContainerFiles, public ::testing::WithParamInterface<ReadCase> {};

TEST_P(Reads, GiveEveryLineACrLf) {
    putFile(path("c.txt"), GetParam().bytes);
    int32_t width = 0;
    EXPECT_EQ(ReadContainer(path("c.txt"), width), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Reads,
    ::testing::Values(ReadCase{"CrLf", "h;\r\nb1\r\nb2 \r\n", "h;\r\nb1\r\nb2 \r\n"},
                      ReadCase{"Lf", "h;\nb1\nb2 ", "h;\r\nb1\r\nb2 \r\n"},
                      ReadCase{"Cr", "h;\rb1\rb2 \r", "h;\r\nb1\r\nb2 \r\n"},
                      ReadCase{"LfCr", "h;\n\rb1", "h;\r\n\r\nb1\r\n"},
                      ReadCase{"NoFinalBreak", "h;\r\nb1\r\nb2", "h;\r\nb1\r\nb2\r\n"},
                      ReadCase{"Nul", std::string("h;\r\nb1\0b2\r\n", 10), "h;\r\nb1\r\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// An empty file and a file that starts with NUL both have no lines. Both give the list-index error
// and leave the width at 33 instead of setting the default.
TEST_F(ContainerFiles, FileWithoutLinesIsRefusedAndWidthKept) {
    for (const std::string& bytes : {std::string(), std::string("\0h;\r\n", 5)}) {
        putFile(path("c.txt"), bytes);
        int32_t width = 33;
        EXPECT_EQ(messageOf([&] { ReadContainer(path("c.txt"), width); }),
                  "Der Index der Liste überschreitet das Maximum (0): die Datei " + path("c.txt") +
                      " ist leer");
        EXPECT_EQ(width, 33);
    }
}

TEST_F(ContainerFiles, MissingFileCannotBeOpened) {
    int32_t width = 33;
    EXPECT_EQ(messageOf([&] { ReadContainer(path("none.txt"), width); }),
              "Datei " + path("none.txt") + " kann nicht geöffnet werden");
    // A folder path fails to open with the same message.
    EXPECT_EQ(messageOf([&] { ReadContainer(dir.path().toStdString(), width); }),
              "Datei " + dir.path().toStdString() + " kann nicht geöffnet werden");
    EXPECT_EQ(width, 33);
}

struct WriteCase {
    const char* name;
    std::string text;
    std::string bytes;
};

class Writes : public ContainerFiles, public ::testing::WithParamInterface<WriteCase> {};

TEST_P(Writes, ReplaceTheWholeFile) {
    // Filling the file with 5000 bytes first shows that the shorter result replaces it rather than
    // overwriting its start.
    putFile(path("c.txt"), std::string(5000, 'o'));
    WriteContainer(GetParam().text, path("c.txt"));
    EXPECT_EQ(contentsOf(path("c.txt")), GetParam().bytes);
    // Only c.txt may remain, so the replacement leaves no temporary file behind.
    EXPECT_EQ(entries(), Lines{"c.txt"});
}

// Writing turns every break into CR LF and adds a final CR LF, as reading does. Empty text gives
// an empty file, and a NUL ends the text.
INSTANTIATE_TEST_SUITE_P(
    Cases, Writes,
    ::testing::Values(WriteCase{"EndsWithBreak", "h;\r\nab \r\n", "h;\r\nab \r\n"},
                      WriteCase{"GetsFinalBreak", "h;\r\nab ", "h;\r\nab \r\n"},
                      WriteCase{"LoneBreaks", "h;\nab\rc\n\r", "h;\r\nab\r\nc\r\n\r\n"},
                      WriteCase{"Empty", "", ""},
                      WriteCase{"Nul", std::string("h;\r\na\0b", 7), "h;\r\na\r\n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ContainerFiles, WrittenContainerReadsBack) {
    // Thirty lines of 81 letters follow the header. The text ends in "  _ " with no break, which
    // reading returns with a CR LF added.
    std::string text = "AX81" + kSentence + "\r\n";
    for (int i = 0; i < 30; ++i) text += std::string(81, static_cast<char>('A' + i % 26)) + "\r\n";
    text += "  _ ";
    WriteContainer(text, path("c.txt"));
    int32_t width = 0;
    EXPECT_EQ(ReadContainer(path("c.txt"), width), text + "\r\n");
    EXPECT_EQ(width, 81);
}

// The atomic replacement under failure: each case leaves the old container and nothing else.
class FailedWrites : public ContainerFiles {
protected:
    // Each test starts with the old container already in place under the name it tries to replace.
    void SetUp() override { putFile(container(), old); }
    // The old bytes must be unchanged and the folder must hold nothing else.
    void expectOldContainerAlone() {
        EXPECT_EQ(contentsOf(container()), old);
        EXPECT_EQ(entries(), Lines{"velumo1.txt"});
    }
    std::string container() const { return path("velumo1.txt"); }
    const std::string old = "0A81" + kSentence + "\r\nalter Inhalt\r\n";
    // 4 MiB of text: more than the 64 KiB size limit, and four pieces of 1 MiB.
    const std::string text = std::string(4 << 20, 'x');
};

TEST_F(FailedWrites, WriteThatStoresTooFewBytes) {
    // A file-size limit makes the write itself fall short, as a full disk would.
    const auto writeUnderLimit = [this] {
        // EXPECT_EXIT runs this in a child process, so the ignored SIGXFSZ and the 64 KiB limit
        // affect only that child. With the signal ignored, going past the limit makes the write
        // fail instead of killing the process.
        signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{64 * 1024, 64 * 1024};
        setrlimit(RLIMIT_FSIZE, &limit);
        const std::string message = messageOf([&] { WriteContainer(text, container()); });
        // The exit code carries the result back to the parent: 0 only when the message begins with
        // the short-write error.
        _exit(message.starts_with("Stream-Write-Fehler (Datei zu groß") ? 0 : 1);
    };
    EXPECT_EXIT(writeUnderLimit(), ::testing::ExitedWithCode(0), "");
    // The parent then checks the folder, which the child's failed write must have left as it was.
    expectOldContainerAlone();
}

TEST_F(FailedWrites, FailureReportedMidway) {
    // Throws on its first call; the Error must reach the caller and the old container must
    // survive.
    const auto failAfterFirstPiece = [](size_t) { throw Error("Stream-Write-Fehler"); };
    EXPECT_THROW(ReplaceFileAtomically(container(), text, 1 << 20, failAfterFirstPiece), Error);
    expectOldContainerAlone();
}

TEST_F(FailedWrites, FolderThatCannotBeWritten) {
    // Permissions do not stop root; the immutable attribute stops everyone.
    const int folder = open(dir.path().toUtf8().constData(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(folder, 0);
    int flags = 0;
    // Root gets the immutable attribute, other users a read-only mode. Either is undone before the
    // checks so the temporary folder can be removed.
    const bool immutable = geteuid() == 0;
    if (immutable) {
        // Without attribute support the folder cannot be locked for root, so the case is skipped.
        if (ioctl(folder, FS_IOC_GETFLAGS, &flags) != 0) GTEST_SKIP() << "no file attributes";
        const int locked = flags | FS_IMMUTABLE_FL;
        if (ioctl(folder, FS_IOC_SETFLAGS, &locked) != 0) GTEST_SKIP() << "cannot lock folder";
    } else {
        ASSERT_EQ(fchmod(folder, 0555), 0);
    }
    const std::string message = messageOf([&] { WriteContainer(text, container()); });
    // The saved flags or the 0755 mode are put back before any expectation runs.
    if (immutable) {
        ioctl(folder, FS_IOC_SETFLAGS, &flags);
    } else {
        fchmod(folder, 0755);
    }
    close(folder);
    EXPECT_EQ(message, "Datei " + container() + " kann nicht erstellt werden");
    expectOldContainerAlone();
}

TEST_F(FailedWrites, FolderThatDoesNotExist) {
    // A path inside a subfolder that was never made.
    const std::string nowhere = path("fehlt/velumo1.txt");
    EXPECT_EQ(messageOf([&] { WriteContainer(text, nowhere); }),
              "Datei " + nowhere + " kann nicht erstellt werden");
    expectOldContainerAlone();
}

TEST_F(FailedWrites, ProcessKilledDuringTheWrite) {
    // Dies once the first piece is on disk.
    testing::killMidway([&](const std::function<void()>& dieHere) {
        // The progress callback calls dieHere, which ends the process partway through the
        // replacement.
        ReplaceFileAtomically(container(), text, 1 << 20, [&](size_t) { dieHere(); });
    });
    // Whatever was written before the process died must leave the old container in place and no
    // other entry.
    expectOldContainerAlone();
}

}  // namespace
}  // namespace velumo
