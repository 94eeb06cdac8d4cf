/*
 * Checks that PackSymbols and PackSymbolsPortable turn 64-bit words into the same symbols that
 * Tverpacker gives when fed the same bits one by one, least significant first, with its line
 * breaks removed. Both functions take a count of three-word groups: 3 words are 192 bits, which is
 * 32 six-bit symbols, so the 120 words here make 40 groups. The first word is all zeros and the
 * second all ones, so both ends of the alphabet appear; the rest come from a seeded source.
 */
#include "core/symbol_pack.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/streams.h"
#include "support/fakes.h"

namespace velumo {
namespace {

TEST(PackSymbols, GivesWhatThePackerGivesBitByBit) {
    std::vector<uint64_t> words(3 * 40);
    testing::SeededSource(5).fill(reinterpret_cast<uint8_t*>(words.data()), words.size() * 8);
    words[0] = 0;  // the first and the last symbol of the alphabet
    words[1] = ~uint64_t{0};

    Tverpacker packer;
    for (const uint64_t word : words) {
        for (int bit = 0; bit < 64; ++bit) packer.PutBit(((word >> bit) & 1) != 0);
    }
    std::string expected;
    for (const char c : packer.GetText()) {
        if (c != '\r' && c != '\n') expected += c;
    }

    std::string wide(expected.size(), '?'), portable(expected.size(), '?');
    PackSymbols(words.data(), words.size() / 3, wide.data());
    PackSymbolsPortable(words.data(), words.size() / 3, portable.data());
    EXPECT_EQ(wide, expected);
    EXPECT_EQ(portable, expected);
}

}  // namespace
}  // namespace velumo
