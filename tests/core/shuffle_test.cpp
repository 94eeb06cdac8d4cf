/*
 * Checks ShufflePositions and ApplyPositions. For n positions and a code, ShufflePositions fills a
 * table with n + 1 entries: a permutation of 1..n followed by a closing 0. ApplyPositions
 * scrambles a block with such a table, where entry i names the 1-based place of scrambled
 * character i in the block. Fixed tables pin the exact result, and further checks prove the
 * permutation, that codes act modulo n, that the table inverts, and that tables of the wrong size
 * are refused.
 */
#include "core/shuffle.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/error.h"
#include "support/fakes.h"

namespace velumo {
namespace {

using testing::TypedPassword;

// The code goes through TypedPassword, the same way the other tests pass it.
TDynamicArray tableFor(int32_t n, const std::string& code) {
    TypedPassword typed(code);
    TDynamicArray table;
    ShufflePositions(n, typed.password, table);
    return table;
}

struct TableCase {
    const char* name;
    int32_t n;
    std::string code;
    TDynamicArray table;
};

class KnownTables : public ::testing::TestWithParam<TableCase> {};

TEST_P(KnownTables, MatchTheTwoPasses) {
    EXPECT_EQ(tableFor(GetParam().n, GetParam().code), GetParam().table);
}

// Edge sizes: n = -1 gives an empty table, n = 0 gives only the closing 0, and n = 1 gives {1, 0}
// whatever the code.
INSTANTIATE_TEST_SUITE_P(
    Cases, KnownTables,
    ::testing::Values(TableCase{"EmptyBlock", -1, "abc", {}},
                      TableCase{"NoPosition", 0, "abc", {0}},
                      TableCase{"OnePositionWhateverTheCode", 1, "Zugang 42", {1, 0}},
                      TableCase{"OnePositionHighBytes", 1, "\xff\x80", {1, 0}},
                      TableCase{"TwoCharacters", 4, "AB", {3, 2, 1, 4, 0}},
                      // Three characters over five positions: the backward pass goes on mid-code.
                      TableCase{"KeyPositionRunsOnIntoBackwardPass", 5, "xyz", {2, 1, 5, 4, 3, 0}},
                      TableCase{
                          "HighBytes", 10, "\xc8\x07\xff", {10, 3, 6, 4, 8, 2, 5, 7, 9, 1, 0}},
                      // Every code a multiple of n: the two passes cancel.
                      TableCase{"MultiplesOfFive", 5, "\x05\x0a\xfa\x32", {1, 2, 3, 4, 5, 0}},
                      TableCase{"MultiplesOfFour", 4, "\x04\xfc", {1, 2, 3, 4, 0}}),
    [](const auto& info) { return std::string(info.param.name); });

// For sizes from 2 to 4099 the table has n + 1 entries and ends in 0, and its first n entries
// sorted are exactly 1..n.
TEST(ShufflePositions, GivesAPermutationEndingInZero) {
    TypedPassword typed("Fl\xfc\x67\x65l 7");
    TDynamicArray table;
    for (const int32_t n : {2, 3, 7, 64, 81, 1000, 4099}) {
        ShufflePositions(n, typed.password, table);
        ASSERT_EQ(table.size(), static_cast<size_t>(n) + 1);
        EXPECT_EQ(table[n], 0);
        TDynamicArray sorted(table.begin(), table.end() - 1);
        std::sort(sorted.begin(), sorted.end());
        for (int32_t i = 0; i < n; ++i) ASSERT_EQ(sorted[i], i + 1) << "n = " << n;
    }
}

TEST(ShufflePositions, CodesActModuloN) {
    // 'a' + 7 and 'b' - 7 differ from "ab" by multiples of 7.
    EXPECT_EQ(tableFor(7, "ab"), tableFor(7, "h["));
    // With n = 8, a shift of 7 is no multiple of n, so the tables differ.
    EXPECT_NE(tableFor(8, "ab"), tableFor(8, "h["));
}

TEST(ApplyPositions, PuttingEachCharacterBackGivesTheBlock) {
    const std::string block = "Zeile eins\x09\x0b mit \xe4\xf6\xfc und mehr";
    const TDynamicArray table = tableFor(static_cast<int32_t>(block.size()), "Schl\xfcssel");
    const std::string scrambled = ApplyPositions(block, table);
    ASSERT_EQ(scrambled.size(), block.size());
    EXPECT_NE(scrambled, block);
    std::string back(block.size(), '?');
    // table[i] is the 1-based place of scrambled[i] in the block, so writing each character back
    // to table[i] - 1 rebuilds the block.
    for (size_t i = 0; i < scrambled.size(); ++i) back[table[i] - 1] = scrambled[i];
    EXPECT_EQ(back, block);
}

TEST(ApplyPositions, RefusesATableThatDoesNotFitTheBlock) {
    // One table is too short for four characters; the other names place 3 in a two-character
    // block.
    EXPECT_THROW(ApplyPositions("abcd", TDynamicArray{1, 2}), Error);
    EXPECT_THROW(ApplyPositions("ab", TDynamicArray{1, 3, 0}), Error);
}

}  // namespace
}  // namespace velumo
