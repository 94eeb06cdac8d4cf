/*
 * Checks the save-cost estimate and the figures it is reported with. EstimateSaveCost gives
 * containerBytes and memoryBytes for given lines and a password, and a real checked save must land
 * just under containerBytes. SizeText formats byte counts with a decimal comma and rounds either
 * up or down. CheckSaveFits compares a SaveCost with a SaveRoom and throws an Error that names
 * both figures when either one is short.
 */
#include "core/savecost.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <filesystem>
#include <string>
#include <vector>

#include "core/error.h"
#include "core/pipeline.h"
#include "support/checkedsave.h"
#include "support/fakes.h"

namespace velumo {
namespace {

using Lines = std::vector<std::string>;
using testing::TypedPassword;

struct SizeCase {
    const char* name;
    Lines lines;
};

// Lines of 63 letters cycle through a to z until lines.size() * 64 reaches 1 << 20, which stops at
// 16,384 lines.
Lines megabyteOfShortLines() {
    Lines lines;
    for (size_t k = 0; lines.size() * 64 < (1u << 20); ++k) {
        lines.push_back(std::string(63, static_cast<char>('a' + k % 26)));
    }
    return lines;
}

class Sizes : public ::testing::TestWithParam<SizeCase> {};

TEST_P(Sizes, BoundTheWrittenContainerClosely) {
    QTemporaryDir dir;
    const std::string path = dir.filePath("velumo1.txt").toStdString();
    // Two codes of different length, because per the comment below the lead-in varies with the
    // code's characters.
    for (const char* code : {"Melonen bitte", "x"}) {
        TypedPassword password(code);
        const SaveCost cost = EstimateSaveCost(GetParam().lines, password.password);
        TDynamicArray positions;
        testing::saveChecked(GetParam().lines, password.password, path, positions);
        // The bound must hold for the file actually written, and must be at most 4096 bytes plus a
        // thousandth of the bound above it.
        const auto written = static_cast<uint64_t>(std::filesystem::file_size(path));
        EXPECT_LE(written, cost.containerBytes) << code;
        // Only the random parts may fall short of the bound: the lead-in by some bits per
        // character of the code, the nibbles by a hair.
        EXPECT_GE(written + 4096 + cost.containerBytes / 1000, cost.containerBytes) << code;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Texts, Sizes,
    ::testing::Values(SizeCase{"Empty", {}}, SizeCase{"OneLine", {"Hallo Welt"}},
                      SizeCase{"LongLines", {std::string(20000, 'L'), "kurz", "", "x"}},
                      SizeCase{"Megabyte", megabyteOfShortLines()}),
    [](const auto& info) { return std::string(info.param.name); });

// Widening one of 1000 lines from 10 to 20,000 characters widens every row, because BlockWidth is
// the longest line plus one: about 20001 / 11, roughly 1818 times the block.
TEST(SaveCosts, GrowWithTheLongestLine) {
    TypedPassword password("Melonen");
    const Lines narrow(1000, std::string(10, 'a'));
    Lines wide = narrow;
    wide[0] = std::string(20000, 'a');
    const SaveCost a = EstimateSaveCost(narrow, password.password);
    const SaveCost b = EstimateSaveCost(wide, password.password);
    EXPECT_GT(b.containerBytes, 1500 * a.containerBytes);
    // 6 * 1000 * 20001 is 120,006,000 bytes, so memory must exceed six bytes per character of a
    // 1000-row block of width 20001.
    EXPECT_GT(b.memoryBytes, 6u * 1000 * 20001);
}

struct TextCase {
    uint64_t bytes;
    bool roundUp;
    const char* text;
};

TEST(SizeTexts, UseMegabytesBelowAGigabyteAndRoundTheSafeWay) {
    // Rounding up turns 1 byte into 0,1 MB, while rounding down truncates 999,999,999 to 999,9 MB
    // rather than 1000,0. From 1,000,000,000 bytes on, GB is used: 15.46e9 rounds up to 15,5 GB
    // and 3.29e9 rounds down to 3,2 GB.
    const TextCase cases[] = {
        {0, true, "0,0 MB"},
        {1, true, "0,1 MB"},
        {1, false, "0,0 MB"},
        {850'049'999, false, "850,0 MB"},
        {999'999'999, false, "999,9 MB"},
        {1'000'000'000, true, "1,0 GB"},
        {15'460'000'000, true, "15,5 GB"},
        {3'290'000'000, false, "3,2 GB"},
    };
    for (const TextCase& c : cases) {
        EXPECT_EQ(SizeText(c.bytes, c.roundUp), c.text) << c.bytes;
    }
}

TEST(SaveChecks, NameBothFiguresWhenSomethingDoesNotFit) {
    // A 15.46 GB container with 200 MB of memory.
    const SaveCost cost{15'460'000'000, 200'000'000};
    const auto messageFor = [&](const SaveRoom& room) -> std::string {
        try {
            CheckSaveFits(cost, room, "/ordner");
        } catch (const Error& e) {
            return e.what();
        }
        return "";
    };
    // Enough room for both gives no exception, so the helper returns an empty string. The second
    // call is short of disk, giving the need rounded up and the free space rounded down; the third
    // is short of memory.
    EXPECT_EQ(messageFor({20'000'000'000, 1'000'000'000}), "");
    EXPECT_EQ(messageFor({3'290'000'000, 1'000'000'000}),
              "Der Container braucht bis zu 15,5 GB, im Ordner /ordner sind aber nur 3,2 GB "
              "frei; es wurde nichts gespeichert, der bisherige Container ist unverändert");
    EXPECT_EQ(messageFor({20'000'000'000, 150'000'000}),
              "Das Speichern braucht etwa 200,0 MB Arbeitsspeicher, verfügbar sind aber nur "
              "150,0 MB; es wurde nichts gespeichert, der bisherige Container ist unverändert");
}

}  // namespace
}  // namespace velumo
