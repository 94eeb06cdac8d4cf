/*
 * Tests DecodedBlockFitsCode in three ways. Hand-made decoded blocks in text order are checked
 * against expected verdicts. A scrambled block is read through its position tables. A real
 * container built from random-filled lines must fit its saving code and none of the codes one
 * typing slip away.
 */
#include "core/codecheck.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/haystack.h"
#include "core/shuffle.h"
#include "core/textblock.h"
#include "support/fakes.h"

namespace velumo {
namespace {

using namespace std::string_literals;
using testing::ScopedSeededRandom;
using testing::TypedPassword;

// The table of a block laid out in text order: character i at position i + 1.
TDynamicArray inTextOrder(size_t length) {
    // Shaped like ShufflePositions' table: length + 1 entries, position i + 1 for character i,
    // then a final 0.
    TDynamicArray table(length + 1, 0);
    for (size_t i = 0; i < length; ++i) table[i] = static_cast<int32_t>(i + 1);
    return table;
}

// name becomes the test-name suffix, so it must be a valid gtest name.
struct BlockCase {
    const char* name;
    std::string decoded;
    int32_t width;
    bool fits;
};

class DecodedBlocks : public ::testing::TestWithParam<BlockCase> {};

TEST_P(DecodedBlocks, FitWhenEveryRowEndsInFillerBeforeTheFinalZero) {
    const BlockCase& c = GetParam();
    // The final zero is not a block character, so the table covers one fewer; an empty decoded
    // gets the table {0} instead of a wrapped size.
    const TDynamicArray table = inTextOrder(c.decoded.empty() ? 0 : c.decoded.size() - 1);
    EXPECT_EQ(DecodedBlockFitsCode(c.decoded, table, c.width), c.fits);
}

// Each row of width characters must end in a code 9..32, as '\x0b', ' ' and '\x0a' do here. 8 and
// '!' (33) fall outside that range. A short last row, a missing final zero or a width below 1 also
// fails.
INSTANTIATE_TEST_SUITE_P(
    Cases, DecodedBlocks,
    ::testing::Values(BlockCase{"TwoRows",
                                "ab\x09\x0b"
                                "cde "s +
                                    '\0',
                                4, true},
                      BlockCase{"ControlsAndTabsInsideLines",
                                "\x01\t\x1f\x20"
                                "\x08\x7f\xff\x0a"s +
                                    '\0',
                                4, true},
                      BlockCase{"NoLines", "\0"s, 1, true}, BlockCase{"Empty", "", 1, false},
                      BlockCase{"NoFinalZero",
                                "ab\x09\x0b"
                                "cde x",
                                4, false},
                      BlockCase{"NotWholeRows",
                                "ab\x09\x0b"
                                "cd "s +
                                    '\0',
                                4, false},
                      BlockCase{"RowEndsInALetter",
                                "ab\x09\x0b"
                                "cdef"s +
                                    '\0',
                                4, false},
                      BlockCase{"RowEndsBelowTheFiller", "ab\x09\x08"s + '\0', 4, false},
                      BlockCase{"RowEndsAboveTheFiller", "ab\x09!"s + '\0', 4, false},
                      BlockCase{"WidthZero", "ab "s + '\0', 0, false},
                      BlockCase{"NegativeWidth", "ab "s + '\0', -3, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DecodedBlockFitsCode, ReadsEachRowsEndThroughTheTable) {
    // "ab " and "cd\t" scrambled: position 3 and 6 hold the filler.
    const std::string decoded = "\tcab d"s + '\0';
    // This table puts 'a', 'b', ' ' at positions 1..3 and 'c', 'd', '\t' at 4..6, giving rows "ab
    // " and "cd\t". The next table sends 'a' to 6, so the second row ends in a letter.
    EXPECT_TRUE(DecodedBlockFitsCode(decoded, {6, 4, 1, 2, 3, 5, 0}, 3));
    EXPECT_FALSE(DecodedBlockFitsCode(decoded, {1, 4, 6, 2, 3, 5, 0}, 3));
    EXPECT_FALSE(DecodedBlockFitsCode(decoded, {6, 4, 1, 2, 3}, 3)) << "a table too short";
    EXPECT_FALSE(DecodedBlockFitsCode(decoded, {6, 4, 1, 2, 3, 7, 0}, 3)) << "beyond the block";
}

// A code as the store keeps it: a character after a space typed with the longer pause before
// it, and every one up to the next space, carry their top bit flipped.
std::string flippedAfter(std::string code, size_t space) {
    // For "Melonen bitte 2x", space 7 flips "bitte " (indexes 8..13), and the closing space is
    // included because the check follows the flip. Space 13 flips "2x" to the end.
    for (size_t i = space + 1; i < code.size(); ++i) {
        code[i] = static_cast<char>(code[i] ^ 0x80);
        if (code[i] == static_cast<char>(' ' ^ 0x80)) break;
    }
    return code;
}

// Whether the block that code decodes from a container fits it.
bool fitsUnder(const std::string& container, const std::string& code, int32_t width) {
    TypedPassword reader(code);
    const std::string decoded = HaystackDecode(container, reader.password);
    TDynamicArray table;
    // One fewer than decoded, leaving out its final zero.
    ShufflePositions(static_cast<int32_t>(decoded.size()) - 1, reader.password, table);
    return DecodedBlockFitsCode(decoded, table, width);
}

TEST(DecodedBlockFitsCode, TellsTheSavingCodeFromCodesOneSlipAway) {
    // A fixed seed makes the random filler, and so the container, the same on every run.
    const ScopedSeededRandom seeded(18);
    const std::vector<std::string> lines = {"Konto 1234-5678", "PIN\t4711", "",
                                            "Tresor: links 3, rechts 7", "\x01 Steuer \x1b"};
    const std::string code = "Melonen bitte 2x";
    const int32_t width = BlockWidth(lines);
    const std::string block = BuildBlock(lines, width);
    TypedPassword writer(code);
    TDynamicArray table;
    ShufflePositions(static_cast<int32_t>(block.size()), writer.password, table);
    const std::string container =
        HaystackEncode(ApplyPositions(block, table), writer.password, width);
    // The real code must fit first, or the slips below would prove nothing.
    ASSERT_TRUE(fitsUnder(container, code, width));

    std::vector<std::string> slips = {flippedAfter(code, 7), flippedAfter(code, 13), code + "\x08",
                                      code + "\x1b", code.substr(1)};
    // With the five fixed slips, the 16-character code gives 5 + 3 × 16 = 53 slips: each character
    // raised by one, dropped, or preceded by an 'e'.
    for (size_t i = 0; i < code.size(); ++i) {
        std::string changed = code;
        changed[i] = static_cast<char>(changed[i] + 1);
        slips.push_back(changed);
        slips.push_back(code.substr(0, i) + code.substr(i + 1));
        slips.push_back(code.substr(0, i) + 'e' + code.substr(i));
    }
    for (const std::string& slip : slips) {
        EXPECT_FALSE(fitsUnder(container, slip, width)) << '"' << slip << '"';
    }
}

}  // namespace
}  // namespace velumo
