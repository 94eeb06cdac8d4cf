#include "core/pipeline.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <fstream>
#include <string>
#include <vector>

#include "core/container.h"
#include "core/error.h"
#include "core/textblock.h"
#include "support/fakes.h"

namespace velumo {
namespace {

using Lines = std::vector<std::string>;
using testing::TypedPassword;

std::string allHighBytes() {
    std::string s;
    for (int c = 128; c <= 255; ++c) s += static_cast<char>(c);
    return s;
}

// What a save and a rebuild keep of a line: every character from code 32 on.
std::string visible(const std::string& line) {
    std::string kept;
    for (const char c : line) {
        if (static_cast<uint8_t>(c) > 31) kept += c;
    }
    return kept;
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

TEST_P(RoundTrips, GiveBackTheSavedLinesWithTrailingBlanks) {
    const Lines& saved = GetParam().lines;
    TypedPassword code("Zugang \xe4\xf6\xfc 2024!");
    TDynamicArray savedPositions;
    SaveLinesToContainer(saved, code.password, container(), savedPositions);

    int32_t lineWidth = -1;
    std::string scrambled;
    TDynamicArray positions;
    OpenContainer(container(), code.password, lineWidth, scrambled, positions);
    EXPECT_EQ(lineWidth, BlockWidth(saved));
    EXPECT_EQ(positions, savedPositions);

    const Lines rebuilt = RebuildLines(scrambled, positions, lineWidth);
    ASSERT_EQ(rebuilt.size(), saved.size());
    for (size_t i = 0; i < saved.size(); ++i) {
        const std::string kept = visible(saved[i]);
        ASSERT_EQ(rebuilt[i].substr(0, kept.size()), kept) << "line " << i;
        const std::string blanks = rebuilt[i].substr(kept.size());
        EXPECT_EQ(blanks, std::string(blanks.size(), ' ')) << "line " << i;
        EXPECT_LE(rebuilt[i].size(), static_cast<size_t>(lineWidth)) << "line " << i;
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
                      RoundTripCase{"TabsAndControlsAreDropped",
                                    {"a\tb",
                                     "\x01\x1f"
                                     "c"}},
                      RoundTripCase{"LongLine", {std::string(500, 'x'), "kurz", ""}}),
    [](const auto& info) { return std::string(info.param.name); });

class Pipeline : public RoundTrips {};

TEST_F(Pipeline, WrongCodeIsNoError) {
    TypedPassword code("richtig");
    TDynamicArray positions;
    SaveLinesToContainer({"geheim", "text"}, code.password, container(), positions);
    TypedPassword other("falsch");
    int32_t lineWidth = 0;
    std::string scrambled;
    OpenContainer(container(), other.password, lineWidth, scrambled, positions);
    EXPECT_EQ(lineWidth, 7);
    EXPECT_EQ(positions.size(), scrambled.size());
}

TEST_F(Pipeline, FailedOpenChangesNothing) {
    TypedPassword code("richtig");
    std::ofstream(container(), std::ios::binary) << "";
    for (const std::string& name : {container(), container() + ".fehlt"}) {
        int32_t lineWidth = 42;
        std::string scrambled = "vorher";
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
    SaveLinesToContainer({"alt"}, code.password, container(), positions);
    const std::string old = ReadWholeFile(container());
    EXPECT_THROW(SaveLinesToContainer({"neu"}, TypedPassword("").password, container(), positions),
                 Error);
    EXPECT_EQ(ReadWholeFile(container()), old);
}

}  // namespace
}  // namespace velumo
