/*
 * Tests the whole save-and-open path for containers. Lines are saved through testing::saveChecked
 * or SaveLinesToContainer, opened again with OpenContainer into a line width, scrambled text and
 * positions, and turned back into lines by RebuildLines. Other tests check that the streamed save
 * writes the same bytes as a text built whole under a fixed seed, and that a fixture written on
 * Linux is matched byte for byte. They also check that failed opens and saves leave their outputs
 * and the old container untouched. A ScopedSeededRandom makes the random draws repeatable for as
 * long as it lives.
 */
#include "core/pipeline.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>
#include <csignal>
#include <fstream>
#include <string>
#include <vector>

#include "core/containerformat.h"
#include "core/error.h"
#include "core/haystack.h"
#include "core/readfile.h"
#include "core/textblock.h"
#include "core/writefile.h"
#include "support/checkedsave.h"
#include "support/fakes.h"

#if !defined(_WIN32)
#include <sys/resource.h>
#include <unistd.h>

#include "support/killedmidway.h"
#endif

namespace velumo {
namespace {

using Lines = std::vector<std::string>;
using testing::ScopedSeededRandom;
using testing::TypedPassword;

// Every byte from 128 to 255, to carry each top-bit character through a round trip.
std::string allHighBytes() {
    std::string s;
    for (int c = 128; c <= 255; ++c) s += static_cast<char>(c);
    return s;
}

// What a save and a rebuild keep of a line: all up to its last character above the blank.
std::string withoutTrailingBlanks(const std::string& line) {
    // Walks back over every byte up to 32, so "Ende \t " becomes "Ende" and " \t" becomes "".
    size_t end = line.size();
    while (end > 0 && static_cast<uint8_t>(line[end - 1]) <= 32) --end;
    return line.substr(0, end);
}

struct RoundTripCase {
    const char* name;
    Lines lines;
};

class RoundTrips : public ::testing::TestWithParam<RoundTripCase> {
protected:
    std::string container() const { return dir.path().toStdString() + "/velumo1.txt"; }
    QTemporaryDir dir;
};

TEST_P(RoundTrips, GiveBackTheSavedLinesWithoutTrailingBlanks) {
    const Lines& saved = GetParam().lines;
    // A code with bytes above 127, so the round trip also covers such characters in the code.
    TypedPassword code("Zugang \xe4\xf6\xfc 2024!");
    TDynamicArray savedPositions;
    testing::saveChecked(saved, code.password, container(), savedPositions);

    // Starts at -1 so the check below proves that OpenContainer set the width.
    int32_t lineWidth = -1;
    std::string scrambled;
    TDynamicArray positions;
    OpenContainer(container(), code.password, lineWidth, scrambled, positions);
    EXPECT_EQ(lineWidth, BlockWidth(saved));
    // The positions read back must equal those the save chose.
    EXPECT_EQ(positions, savedPositions);

    const Lines rebuilt = RebuildLines(scrambled, positions, lineWidth);
    ASSERT_EQ(rebuilt.size(), saved.size());
    for (size_t i = 0; i < saved.size(); ++i) {
        EXPECT_EQ(rebuilt[i], withoutTrailingBlanks(saved[i])) << "line " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RoundTrips,
    ::testing::Values(RoundTripCase{"NoLines", {}}, RoundTripCase{"EmptyLines", {"", "", ""}},
                      RoundTripCase{"ShortLines", {"ab", "abcd"}},
                      RoundTripCase{"GermanLetters",
                                    {"Gr\xfc\xdf"
                                     "e",
                                     allHighBytes(), "\xc4"}},
                      RoundTripCase{"ControlsInsideStayBlanksAtTheEndGo",
                                    {"a\tb",
                                     "\x01\x1f"
                                     "c",
                                     "Ende \t ", " \t"}},
                      RoundTripCase{"LongLine", {std::string(500, 'x'), "kurz", ""}}),
    [](const auto& info) { return std::string(info.param.name); });

class Pipeline : public RoundTrips {};

TEST_F(Pipeline, WrongCodeIsNoError) {
    TypedPassword code("richtig");
    TDynamicArray positions;
    testing::saveChecked({"geheim", "text"}, code.password, container(), positions);
    TypedPassword other("falsch");
    int32_t lineWidth = 0;
    std::string scrambled;
    // The wrong code still yields a width and as many positions as scrambled characters, rather
    // than an exception.
    OpenContainer(container(), other.password, lineWidth, scrambled, positions);
    EXPECT_EQ(lineWidth, 7);
    EXPECT_EQ(positions.size(), scrambled.size());
}

TEST_F(Pipeline, ContainerWithOtherLineBreaksOpensTheSame) {
    // Some 2 MB of container, so that reading it passes through several pieces.
    TypedPassword code("richtig");
    TDynamicArray positions;
    // 200 lines of 80 characters grow past the 2 MiB (2 << 20 = 2097152 bytes) asserted below.
    testing::saveChecked(Lines(200, std::string(80, 'k')), code.password, container(), positions);
    const std::string written = ReadWholeFile(container());
    ASSERT_GT(written.size(), size_t{2} << 20);
    // Overwrites the container with the given bytes and opens it; the result joins width and
    // scrambled text, so one comparison covers both.
    const auto opened = [&](const std::string& bytes) {
        std::ofstream(container(), std::ios::binary | std::ios::trunc) << bytes;
        int32_t lineWidth = 0;
        std::string scrambled;
        OpenContainer(container(), code.password, lineWidth, scrambled, positions);
        return std::to_string(lineWidth) + ":" + scrambled;
    };
    const std::string expected = opened(written);
    // Drops every CR and writes the given break in place of each LF, turning CRLF into LF-only or
    // CR-only files.
    const auto replaced = [&](const std::string& breakAfter) {
        std::string bytes;
        for (const char c : written) {
            if (c != '\r') bytes += c == '\n' ? breakAfter : std::string(1, c);
        }
        return bytes;
    };
    // The header ends at the first CR; 100000 '~' are put in front of it to make a header line no
    // save writes.
    const size_t headerEnd = written.find('\r');
    const std::string longHeader =
        written.substr(0, headerEnd) + std::string(100000, '~') + written.substr(headerEnd);
    for (const char* breakAfter : {"\n", "\r"}) {
        EXPECT_EQ(opened(replaced(breakAfter)), expected);
        EXPECT_NO_THROW(RequireContainerHeader(container()));
    }
    // Opened all the same, but its header line is none this program writes.
    EXPECT_EQ(opened(longHeader), expected);
    EXPECT_THROW(RequireContainerHeader(container()), NotAContainerError);
}

TEST_F(Pipeline, FailedOpenChangesNothing) {
    TypedPassword code("richtig");
    // An empty file and, next, a path that does not exist must both fail.
    std::ofstream(container(), std::ios::binary) << "";
    for (const std::string& name : {container(), container() + ".fehlt"}) {
        int32_t lineWidth = 42;
        std::string scrambled = "vorher";
        // Filled beforehand so that any change made by the failing open would show.
        TDynamicArray positions{3, 1, 2, 0};
        EXPECT_THROW(OpenContainer(name, code.password, lineWidth, scrambled, positions), Error);
        EXPECT_EQ(lineWidth, 42);
        EXPECT_EQ(scrambled, "vorher");
        EXPECT_EQ(positions, (TDynamicArray{3, 1, 2, 0}));
    }
}

TEST_F(Pipeline, FailedSaveKeepsTheOldContainer) {
    TypedPassword code("richtig");
    TDynamicArray positions;
    testing::saveChecked({"alt"}, code.password, container(), positions);
    const std::string old = ReadWholeFile(container());
    // The empty code makes this save throw, and the old bytes must survive.
    EXPECT_THROW(SaveLinesToContainer({"neu"}, TypedPassword("").password, container(), positions),
                 Error);
    EXPECT_EQ(ReadWholeFile(container()), old);
}

// The container text of a save under a seed, built whole as HaystackEncode gives it.
std::string wholeText(const Lines& lines, const TPassword& password, uint64_t seed) {
    // Seeds the program generator for this call only, and draws in the same order as a save:
    // shuffle first, then encode.
    const ScopedSeededRandom seeded(seed);
    const int32_t width = BlockWidth(lines);
    const std::string block = BuildBlock(lines, width);
    TDynamicArray positions;
    ShufflePositions(static_cast<int32_t>(block.size()), password, positions);
    return HaystackEncode(ApplyPositions(block, positions), password, width);
}

// Many lines, so that the container is some megabytes and its save takes many pieces.
Lines manyLines() {
    Lines lines;
    for (int i = 0; i < 64; ++i)
        lines.push_back(std::string(1000, static_cast<char>('a' + i % 26)));
    return lines;
}

TEST_F(Pipeline, StreamedSaveWritesWhatTheWholeTextWould) {
    TypedPassword code("richtig");
    const Lines shortLines = {"ab", "abcd"};
    // A seed whose text ends at a line's end, which must not get a second break.
    uint64_t endsInBreak = 1;
    while (!wholeText(shortLines, code.password, endsInBreak).ends_with("\r\n")) ++endsInBreak;
    // The seed found above, its successor, an empty list, and the large manyLines text under their
    // own seeds make up the cases.
    const struct {
        Lines lines;
        uint64_t seed;
    } cases[] = {
        {shortLines, endsInBreak}, {shortLines, endsInBreak + 1}, {{}, 7}, {manyLines(), 8}};
    for (const auto& c : cases) {
        // The reference file is written whole; the save below must produce the same bytes under
        // the same seed.
        WriteContainer(wholeText(c.lines, code.password, c.seed), container() + ".whole");
        const ScopedSeededRandom seeded(c.seed);
        TDynamicArray positions;
        testing::saveChecked(c.lines, code.password, container(), positions);
        EXPECT_EQ(ReadWholeFile(container()), ReadWholeFile(container() + ".whole"))
            << c.lines.size() << " lines, seed " << c.seed;
    }
}

// A container of the Linux program, saved under a seeded generator: the program of every
// system writes the same bytes under that seed, and opens the file to the same lines.
// In Windows-1252, as the window hands them over.
const Lines kTravellingLines = {
    "Gr\xfc\xdf"
    "e aus K\xf6ln an J\xfcrgen",
    "\tSpalte zwei\tSpalte drei", "", "Schl\xfcssel: 4711-\xdf"};
const char* const kTravellingCode =
    "Reise \xfc"
    "ber Land";
constexpr uint64_t kTravellingSeed = 2026;

TEST_F(Pipeline, ContainerTravelsBetweenTheSystemsByteForByte) {
    // The fixture lies under the folder that VELUMO_TEST_DATA names.
    const std::string fixture = VELUMO_TEST_DATA "/containers/saved-on-linux.txt";
    TypedPassword code(kTravellingCode);
    {
        const ScopedSeededRandom seeded(kTravellingSeed);
        TDynamicArray positions;
        SaveLinesToContainer(kTravellingLines, code.password, container(), positions);
    }
    // Saving under seed 2026 must reproduce the fixture exactly, so any change to the order of
    // draws or to the format breaks this.
    EXPECT_EQ(ReadWholeFile(container()), ReadWholeFile(fixture));

    int32_t lineWidth = 0;
    std::string scrambled;
    TDynamicArray positions;
    OpenContainer(fixture, code.password, lineWidth, scrambled, positions);
    // These lines have no trailing blanks, so they come back unchanged.
    EXPECT_EQ(RebuildLines(scrambled, positions, lineWidth), kTravellingLines);
}

// A save that fails while its container is being written leaves the old one and nothing else.
class FailedStreamedSaves : public Pipeline {
protected:
    // Stores "alt" before each test and keeps its bytes for the comparison.
    void SetUp() override {
        testing::saveChecked({"alt"}, code.password, container(), positions);
        old = ReadWholeFile(container());
    }
    void expectOldContainerAlone() {
        EXPECT_EQ(ReadWholeFile(container()), old);
        // Lists hidden and system entries as well, so any file left by the failed save would make
        // the list differ from the single container.
        EXPECT_EQ(
            QDir(dir.path())
                .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
            QStringList{"velumo1.txt"});
    }
    TypedPassword code{"richtig"};
    TDynamicArray positions;
    std::string old;
};

// A display that calls stop once the encoding is half done.
class HalfwaySink : public ProgressSink {
public:
    explicit HalfwaySink(std::function<void()> stop) : stop_(std::move(stop)) {}
    void Max(int32_t max) override { max_ = max; }
    void Position(int32_t position) override {
        // With max 1000, stop is called at position 500 and again on every later position; while
        // max is still 0 it is never called.
        if (max_ > 0 && position >= max_ / 2) stop_();
    }
    void Visible(bool) override {}

private:
    std::function<void()> stop_;
    int32_t max_ = 0;
};

TEST_F(FailedStreamedSaves, EncodingThatFailsMidway) {
    // The throw leaves through Position, in the middle of the encoding.
    HalfwaySink failing([] { throw Error("abgebrochen"); });
    EXPECT_THROW(SaveLinesToContainer(manyLines(), code.password, container(), positions, &failing),
                 Error);
    expectOldContainerAlone();
}

// What needs file-size limits and processes to kill of Linux.
#if !defined(_WIN32)
TEST_F(FailedStreamedSaves, WriteThatStoresTooFewBytes) {
    // A file-size limit makes a write fall short, as a full disk would.
    const auto saveUnderLimit = [this] {
        // Without ignoring SIGXFSZ, writing past the limit would kill the process instead of
        // making the write fail.
        signal(SIGXFSZ, SIG_IGN);
        // 256 KiB, well below the size of the manyLines container.
        const rlimit limit{256 * 1024, 256 * 1024};
        setrlimit(RLIMIT_FSIZE, &limit);
        try {
            SaveLinesToContainer(manyLines(), code.password, container(), positions);
        } catch (const Error& e) {
            // Exit code 0 only for the expected stream write error, 1 for any other Error, and 2
            // when the save did not fail.
            _exit(std::string(e.what()).starts_with("Stream-Write-Fehler (Datei zu groß") ? 0 : 1);
        }
        _exit(2);
    };
    // EXPECT_EXIT runs the lambda in a child process, so the file-size limit does not reach the
    // check that follows.
    EXPECT_EXIT(saveUnderLimit(), ::testing::ExitedWithCode(0), "");
    expectOldContainerAlone();
}

TEST_F(FailedStreamedSaves, ProcessKilledMidway) {
    testing::killMidway([&](const std::function<void()>& dieHere) {
        // dieHere is called at half the encoding, while the save is still writing.
        HalfwaySink waiting(dieHere);
        SaveLinesToContainer(manyLines(), code.password, container(), positions, &waiting);
    });
    expectOldContainerAlone();
}

#endif

}  // namespace
}  // namespace velumo
