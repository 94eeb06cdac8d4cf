/*
 * Tests the text functions behind containers without touching files: naming after the program
 * file, splitting into lines, recognising a header line, and joining lines with CR LF. The name
 * and split tables are the same as in container_test.cpp. Header lines are checked against a table
 * of accepted and refused forms. Splitting and joining are checked together against a plain
 * byte-by-byte reading on random texts.
 */
#include "core/containerformat.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace velumo {
namespace {

using Lines = std::vector<std::string>;

// name_ labels the test; the other fields are the program path and the expected container name and
// save path.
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

// CR LF, CR and LF each end one line, LF CR counts as two breaks, and a NUL stops the split. Other
// control bytes and high bytes stay in the line.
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

struct HeaderCase {
    const char* name;
    std::string line;
    bool isHeader;
};

class HeaderLines : public ::testing::TestWithParam<HeaderCase> {};

TEST_P(HeaderLines, HaveTheFormThisProgramWrites) {
    EXPECT_EQ(IsContainerHeaderLine(GetParam().line), GetParam().isHeader);
}

// Built from kHeaderSentence, so the header cases follow the sentence the format declares.
const std::string kSentence(kHeaderSentence);

// A header is two characters from '0' to 'o' (';' lies in that range, '/' and 'p' do not). Then
// comes a positive width up to 2147483647 with no sign, blank or leading zero, and then exactly
// the sentence with nothing after it. This is stricter than the width reading of ReadContainer,
// which accepts zero, signs and leading blanks.
INSTANTIATE_TEST_SUITE_P(
    Cases, HeaderLines,
    ::testing::Values(HeaderCase{"Written", "AX81" + kSentence, true},
                      HeaderCase{"LowestAndHighestHeaderCharacters", "0o1" + kSentence, true},
                      HeaderCase{"SemicolonAsHeaderCharacter", ";;2147483647" + kSentence, true},
                      HeaderCase{"PlainText", "Liebes Tagebuch,", false},
                      HeaderCase{"HeaderCharacterBelowZero", "/X81" + kSentence, false},
                      HeaderCase{"HeaderCharacterAboveO", "pX81" + kSentence, false},
                      HeaderCase{"NoWidth", "AX" + kSentence, false},
                      HeaderCase{"WidthZero", "AX0" + kSentence, false},
                      HeaderCase{"LeadingZero", "AX081" + kSentence, false},
                      HeaderCase{"Sign", "AX+81" + kSentence, false},
                      HeaderCase{"Blank", "AX 81" + kSentence, false},
                      HeaderCase{"SentenceChanged", "AX81; Vielleicht ist eine Nadel", false},
                      HeaderCase{"MoreAfterTheSentence", "AX81" + kSentence + " ", false},
                      HeaderCase{"Empty", "", false}),
    [](const auto& info) { return std::string(info.param.name); });

// Splitting and joining take shortcuts over runs of ordinary bytes; compare them with a plain
// byte-by-byte reading on random texts built from the pieces that matter.
TEST(Lines, SplittingAndJoiningAgreeWithAPlainReading) {
    // CR LF is listed three times so it is drawn more often than the lone breaks.
    const std::vector<std::string> pieces = {"\r\n",     "\r\n",
                                             "\r\n",     "\r",
                                             "\n",       std::string(1, '\0'),
                                             "a",        "\t\x0e",
                                             "\x80\xff", "0123456789abcdef",
                                             "AX81;"};
    std::mt19937 gen(5);
    for (int round = 0; round < 3000; ++round) {
        std::string text;
        while (text.size() < gen() % 70) text += pieces[gen() % pieces.size()];
        Lines expected;
        std::string line;
        bool open = false;
        // The plain reading: stop at NUL, end a line at CR or LF, and take CR LF as one break.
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
        // A trailing line without a break is kept only if it has bytes.
        if (open) expected.push_back(line);
        ASSERT_EQ(SplitLines(text), expected) << ::testing::PrintToString(text);
        std::string joined;
        for (const auto& l : expected) joined += l + "\r\n";
        // Unlike the file test, joining is also checked when there are no lines, where it must
        // give an empty string.
        ASSERT_EQ(JoinLinesWithCrLf(text), joined) << ::testing::PrintToString(text);
    }
}

}  // namespace
}  // namespace velumo
