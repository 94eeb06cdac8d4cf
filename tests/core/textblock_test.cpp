/*
 * Checks how text lines become a rectangular block and back. BlockWidth is the longest line plus
 * one, so with that width every row ends in at least one filler character. BuildBlock cuts or pads
 * each line to width characters and draws the filler from codes 9 to 32 with a seeded random
 * source. RebuildLines puts each decoded character back at its 1-based place, ignores the final
 * byte, cuts complete rows, drops an incomplete last row and strips the trailing filler.
 */
#include "core/textblock.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "support/fakes.h"

namespace velumo {
namespace {

using Lines = std::vector<std::string>;

TEST(BlockWidth, IsTheLongestLinePlusOne) {
    EXPECT_EQ(BlockWidth({}), 1);
    EXPECT_EQ(BlockWidth({"", "", ""}), 1);
    EXPECT_EQ(BlockWidth({"ab", "abcd"}), 5);
    EXPECT_EQ(BlockWidth({std::string(500, 'x'), "y"}), 501);
}

struct BlockCase {
    const char* name;
    Lines lines;
    int32_t width;
    // The expected block, '#' standing for one filler character.
    std::string pattern;
};

class Blocks : public ::testing::TestWithParam<BlockCase> {};

// The seeded source makes the draws repeatable. Every '#' slot must hold a code from 9 to 32, and
// every other slot must match the pattern exactly.
TEST_P(Blocks, PadEveryLineWithFreshFiller) {
    testing::ScopedSeededRandom seeded(7);
    const std::string block = BuildBlock(GetParam().lines, GetParam().width);
    const std::string& pattern = GetParam().pattern;
    ASSERT_EQ(block.size(), pattern.size());
    for (size_t i = 0; i < block.size(); ++i) {
        if (pattern[i] == '#') {
            EXPECT_GE(block[i], 9) << "at " << i;
            EXPECT_LE(block[i], 32) << "at " << i;
        } else {
            EXPECT_EQ(block[i], pattern[i]) << "at " << i;
        }
    }
}

// Width 3 cuts "abcdefg" to "abc" and pads "x" to "x##"; width 0 gives no block at all.
INSTANTIATE_TEST_SUITE_P(Cases, Blocks,
                         ::testing::Values(BlockCase{"NoLines", {}, 1, ""},
                                           BlockCase{"EmptyLines", {"", "", ""}, 1, "###"},
                                           BlockCase{"TwoLines", {"ab", "abcd"}, 5, "ab###abcd#"},
                                           BlockCase{"ShorterAfterLonger",
                                                     {"abcd", "a", ""},
                                                     5,
                                                     "abcd#a####"
                                                     "#####"},
                                           BlockCase{
                                               "LongLineIsCut", {"abcdefg", "x"}, 3, "abcx##"},
                                           BlockCase{"NoWidth", {"abc"}, 0, ""}),
                         [](const auto& info) { return std::string(info.param.name); });

// 1999 filler characters must include each of the 24 codes from 9 to 32.
TEST(BuildBlock, DrawsEveryFillerCode) {
    testing::ScopedSeededRandom seeded(11);
    const std::string block = BuildBlock({""}, 2000);
    for (int code = 9; code <= 32; ++code) {
        EXPECT_NE(block.find(static_cast<char>(code)), std::string::npos) << code;
    }
}

struct RebuildCase {
    const char* name;
    std::string decoded;
    TDynamicArray positions;
    int32_t width;
    Lines lines;
};

class Rebuilds : public ::testing::TestWithParam<RebuildCase> {};

TEST_P(Rebuilds, PutCharactersBackAndCutRows) {
    const auto& c = GetParam();
    EXPECT_EQ(RebuildLines(c.decoded, c.positions, c.width), c.lines);
}

// A single NUL byte, used as the final byte that RebuildLines never places.
const std::string kZero(1, '\0');

// Reversed traces as follows: 'b' goes to place 2, 'a' to 1 and "\x0b" to 3, giving "ab\x0b", one
// row of width 3 that is stripped to "ab". In the out-of-range case, 'a' at 0, 'b' at -5 and 'c'
// at 99 are skipped and 'd' lands at place 1. A width of zero or less makes each place its own
// row.
INSTANTIATE_TEST_SUITE_P(
    Cases, Rebuilds,
    ::testing::Values(
        RebuildCase{"Empty", "", {}, 3, {}}, RebuildCase{"OnlyTheFinalByte", kZero, {0}, 3, {}},
        RebuildCase{"InOrder",
                    "ab\x09"
                    "cd " +
                        kZero,
                    {1, 2, 3, 4, 5, 6, 0},
                    3,
                    {"ab", "cd"}},
        RebuildCase{"Reversed", "ba\x0b" + kZero, {2, 1, 3, 0}, 3, {"ab"}},
        RebuildCase{"HighBytesAndInnerControlsStayTrailingFillerGoes",
                    "\xe4\x09\xdf\x80\x1f\xff\x09 \x1f" + kZero,
                    {1, 2, 3, 4, 5, 6, 7, 8, 9, 0},
                    9,
                    {"\xe4\x09\xdf\x80\x1f\xff"}},
        RebuildCase{"RowOfFillerAloneIsAnEmptyLine", " \x09 " + kZero, {1, 2, 3, 0}, 3, {""}},
        RebuildCase{"IncompleteLastRowIsDropped",
                    "abcdefg" + kZero,
                    {1, 2, 3, 4, 5, 6, 7, 0},
                    3,
                    {"abc", "def"}},
        RebuildCase{"ZeroWidthMakesARowOfEachPosition",
                    "a\x09"
                    "b" +
                        kZero,
                    {1, 2, 3, 0},
                    0,
                    {"a", "", "b"}},
        RebuildCase{"NegativeWidthLikewise", "ab" + kZero, {2, 1, 0}, -81, {"b", "a"}},
        RebuildCase{"HugeWidthGivesNoRow",
                    "abc" + kZero,
                    {1, 2, 3, 0},
                    std::numeric_limits<int32_t>::max(),
                    {}},
        RebuildCase{"ShortTableFillsOnlyWhatItNames", "abcd" + kZero, {4, 3}, 2, {"", "ba"}},
        RebuildCase{
            "PositionsOutOfRangeAreSkipped", "abcd" + kZero, {0, -5, 99, 1, 2}, 2, {"d", ""}},
        RebuildCase{"FinalByteIsNeverStored", "ab!", {1, 2, 3}, 1, {"a", "b"}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace velumo
