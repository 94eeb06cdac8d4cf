/*
 * Tests ContainerReader, which reads a container's header line for its two header characters and
 * line width, then hands out the body in pieces through readBody until it returns 0. Cases pin
 * line-break handling, a NUL ending the body, the width rules of the header, header lines longer
 * than one 64 KiB read, and the error messages; the messages are also checked for ReadWholeFile. A
 * randomized test checks the reader against JoinLinesWithCrLf followed by a plain split at the
 * first CR.
 */
#include "core/readfile.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <array>
#include <filesystem>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "core/containerformat.h"
#include "core/error.h"
#include "support/files.h"

namespace velumo {
namespace {

using testing::messageOf;
using testing::putFile;

const std::string kSentence = "; Vielleicht ist eine Nadel im Heuhaufen, vielleicht ist es Sand";

// The whole body, read in pieces of at most room bytes.
std::string bodyOf(ContainerReader& reader, size_t room) {
    std::string body;
    std::vector<char> piece(room);
    // A return of 0 from readBody ends the body; a room of 3 forces several calls even for short
    // bodies.
    while (const size_t got = reader.readBody(piece.data(), piece.size()))
        body.append(piece.data(), got);
    return body;
}

class ContainerFiles : public ::testing::Test {
protected:
    std::string path(const std::string& name) const {
        return dir.path().toStdString() + "/" + name;
    }
    QTemporaryDir dir;
};

struct ReadCase {
    const char* name;
    std::string bytes;
    std::array<char, 2> header;
    std::string body;
};

class Reads : public ContainerFiles, public ::testing::WithParamInterface<ReadCase> {};

TEST_P(Reads, GiveTheHeaderCharactersAndTheBodyUpToANul) {
    putFile(path("c.txt"), GetParam().bytes);
    ContainerReader reader(path("c.txt"));
    EXPECT_EQ(reader.headerCharacters(), GetParam().header);
    EXPECT_EQ(bodyOf(reader, 3), GetParam().body);
}

// The header ends at its first CR, LF or CRLF; in "LfCr" only the LF counts, so "\r" starts the
// body. A NUL ends the body, and one in the header line leaves the body empty. A header shorter
// than two characters is padded as if the line ended in CRLF, giving {'h', '\r'} and {'\r', '\n'}.
INSTANTIATE_TEST_SUITE_P(
    Cases, Reads,
    ::testing::Values(ReadCase{"CrLf", "h;\r\nb1\r\nb2 \r\n", {'h', ';'}, "b1\r\nb2 \r\n"},
                      ReadCase{"Lf", "h;\nb1\nb2 ", {'h', ';'}, "b1\nb2 "},
                      ReadCase{"Cr", "h;\rb1\rb2 \r", {'h', ';'}, "b1\rb2 \r"},
                      ReadCase{"LfCr", "h;\n\rb1", {'h', ';'}, "\rb1"},
                      ReadCase{"Nul", std::string("h;\r\nb1\0b2\r\n", 10), {'h', ';'}, "b1"},
                      ReadCase{"NulInHeader", std::string("h;x\0\r\nb", 7), {'h', ';'}, ""},
                      ReadCase{"HeaderOnly", "h;", {'h', ';'}, ""},
                      ReadCase{"HeaderOfOneCharacter", "h\nb", {'h', '\r'}, "b"},
                      ReadCase{"EmptyHeader", "\nb", {'\r', '\n'}, "b"},
                      ReadCase{"CrAtTheEnd", "h;\r", {'h', ';'}, ""}),
    [](const auto& info) { return std::string(info.param.name); });

// The reader takes the file as it comes; compare it with joining the lines first, as a plain
// reading of the format does, on random files built from the pieces that matter.
TEST_F(ContainerFiles, ReadingAgreesWithJoiningTheLinesFirst) {
    const std::vector<std::string> pieces = {
        "\r\n", "\r", "\n", std::string(1, '\0'), "a", "\t\x0e", "\x80\xff", "0123456789", "AX81;"};
    const auto withoutControls = [](std::string_view text) {
        std::string symbols;
        for (const char c : text) {
            if (static_cast<uint8_t>(c) >= 32) symbols += c;
        }
        return symbols;
    };
    std::mt19937 gen(5);
    for (int round = 0; round < 2000; ++round) {
        // Joins random pieces until the text reaches a length drawn anew on each loop, at most 69
        // bytes.
        std::string text;
        while (text.size() < gen() % 70) text += pieces[gen() % pieces.size()];
        // Without any line the joined text is empty, and the reader must refuse the file.
        const std::string joined = JoinLinesWithCrLf(text);
        putFile(path("c.txt"), text);
        if (joined.empty()) {
            EXPECT_THROW(ContainerReader{path("c.txt")}, EmptyContainerError);
            continue;
        }
        ContainerReader reader(path("c.txt"));
        const size_t headerEnd = joined.find('\r');
        HeaderWidth width;
        // HeaderWidth, fed the header characters, gives the width that a line-by-line reading
        // would find.
        for (const char c : joined.substr(0, headerEnd)) width.put(c);
        ASSERT_EQ(reader.lineWidth(), width.value());
        ASSERT_EQ(reader.headerCharacters(), (std::array<char, 2>{joined[0], joined[1]}));
        // Control characters only separate the symbols of the body.
        ASSERT_EQ(withoutControls(bodyOf(reader, 1 + gen() % 5)),
                  withoutControls(joined.substr(headerEnd + 2)))
            << ::testing::PrintToString(text);
    }
}

TEST_F(ContainerFiles, HeaderLineLongerThanAPieceOfTheFile) {
    // The file is read in pieces of 64 KiB: the second header puts its CR at the end of the
    // first piece and its LF at the start of the next.
    for (const size_t blanks : {size_t{100000}, size_t{65536 - 5 - kSentence.size()}}) {
        const std::string header = "AX" + std::string(blanks, ' ') + "42" + kSentence;
        putFile(path("c.txt"), header + "\r\nbody");
        ContainerReader reader(path("c.txt"));
        EXPECT_EQ(reader.lineWidth(), 42);
        EXPECT_EQ(reader.bodySize(), 4);
        EXPECT_EQ(bodyOf(reader, 1 << 20), "body") << header.size();
    }
}

TEST_F(ContainerFiles, FileShortenedWhileReadIsAnError) {
    // Lines of 81 'Q' plus CRLF are added until the file passes 1 MiB.
    std::string text = "AX81" + kSentence + "\r\n";
    while (text.size() < (1 << 20)) text += std::string(81, 'Q') + "\r\n";
    putFile(path("c.txt"), text);
    ContainerReader reader(path("c.txt"));
    // The file is cut after the reader opened it, so the body runs out before the size the reader
    // expects; the error matches the one for a missing file.
    std::filesystem::resize_file(path("c.txt"), 100000);
    EXPECT_EQ(messageOf([&] { bodyOf(reader, 4096); }),
              "Datei " + path("c.txt") + " kann nicht geöffnet werden");
}

struct WidthCase {
    const char* name;
    std::string header;
    int32_t width;
};

class Widths : public ContainerFiles, public ::testing::WithParamInterface<WidthCase> {};

TEST_P(Widths, ComeFromTheHeaderLine) {
    putFile(path("c.txt"), GetParam().header + "\r\nbody\r\n");
    EXPECT_EQ(ContainerReader(path("c.txt")).lineWidth(), GetParam().width);
}

// The width is the number between the two header characters and the first ';', with leading blanks
// and a sign allowed, within int32 range. Anything else, such as "8a1", a tab, a trailing blank or
// 2147483648, gives 120. The first two characters are header characters even when they are ';', so
// "A;5;" gives 5.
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

TEST_F(ContainerFiles, FileWithoutLinesIsAnEmptyContainer) {
    // A leading NUL ends the file before any line, so it counts as empty too.
    for (const std::string& bytes : {std::string(), std::string("\0h;\r\n", 5)}) {
        putFile(path("c.txt"), bytes);
        EXPECT_EQ(messageOf([&] { ContainerReader{path("c.txt")}; }),
                  "Der Index der Liste überschreitet das Maximum (0): die Datei " + path("c.txt") +
                      " ist leer");
    }
}

TEST_F(ContainerFiles, MissingFileOrFolderCannotBeOpened) {
    // A folder path fails with the same message as a missing file, from both the reader and
    // ReadWholeFile.
    for (const std::string& name : {path("none.txt"), dir.path().toStdString()}) {
        const std::string message = "Datei " + name + " kann nicht geöffnet werden";
        EXPECT_EQ(messageOf([&] { ContainerReader{name}; }), message);
        EXPECT_EQ(messageOf([&] { ReadWholeFile(name); }), message);
    }
}

}  // namespace
}  // namespace velumo
