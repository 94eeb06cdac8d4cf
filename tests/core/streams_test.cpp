/*
 * Checks the bit streams. Tverpacker takes bits six at a time, least significant first, turns each
 * group into a character of SymbolAlphabet, and ends every 81 symbols with "\r\n". Tentpacker
 * reads symbols back through a DecodeTable and skips control characters. Tbitobj reads and
 * Tbyteobj writes plain bytes, least significant bit first. In every case string the first bit
 * comes first, and a read past the end gives false and sets Eof.
 */
#include "core/streams.h"

#include <gtest/gtest.h>

#include <string>

namespace velumo {
namespace {

// A string of '0' and '1' repeated: the bits to put or expected, first bit first.
std::string repeat(const std::string& bits, int times) {
    std::string all;
    for (int t = 0; t < times; ++t) all += bits;
    return all;
}

std::string symbols(char symbol, int count) {
    return std::string(static_cast<size_t>(count), symbol);
}

struct PackCase {
    const char* name;
    std::string bits;
    std::string text;
    int32_t lineCount;
};

class Packer : public ::testing::TestWithParam<PackCase> {};

// "101000" read least significant first is 1 + 4 = 5, and index 5 of the alphabet is '5'.
TEST_P(Packer, PacksBitsLeastSignificantFirstInLinesOf81) {
    Tverpacker packer;
    for (const char bit : GetParam().bits) packer.PutBit(bit == '1');
    EXPECT_EQ(packer.GetText(), GetParam().text);
    // Calling GetText twice must give the same text, so showing a partial symbol does not consume
    // it.
    EXPECT_EQ(packer.GetText(), GetParam().text);  // reading changes nothing
    EXPECT_EQ(packer.LineCount(), GetParam().lineCount);
}

// "110" gives 1 + 2 = 3 with zero high bits, so '3'. "111111" is 63, a space, and "011111" is 62,
// '_'. "000001" is 32, which is 'w'. Going by these cases, LineCount counts the complete symbols
// since the last break: 0 right after a break and 80 before a partial symbol.
INSTANTIATE_TEST_SUITE_P(
    Cases, Packer,
    ::testing::Values(PackCase{"Fresh", "", "", 0}, PackCase{"OneSymbol", "101000", "5", 1},
                      PackCase{"PartialSymbolHasZeroHighBits", "110", "3", 0},
                      PackCase{"HighestSymbol",
                               "111111"
                               "011111",
                               " _", 2},
                      PackCase{"FullLineEndsInBreak", repeat("000001", 81),
                               symbols('w', 81) + "\r\n", 0},
                      PackCase{"NextLineStartsAfterBreak", repeat("000001", 81) + "1",
                               symbols('w', 81) + "\r\n1", 0},
                      PackCase{"PartialSymbolEndsNoLine", repeat("000001", 80) + "01",
                               symbols('w', 80) + "2", 80}),
    [](const auto& info) { return std::string(info.param.name); });

struct UnpackCase {
    const char* name;
    std::string text;
    std::string bits;  // what the reads give before the first read past the end
};

class Unpacker : public ::testing::TestWithParam<UnpackCase> {};

// BitCount is 8 per byte of text, control characters included, not six per symbol. Eof stays false
// after the expected bits until one read goes past the end.
TEST_P(Unpacker, ReadsSymbolBitsSkippingControlCharacters) {
    Tentpacker unpacker;
    unpacker.SetText(GetParam().text);
    EXPECT_EQ(unpacker.BitCount(), 8 * static_cast<int64_t>(GetParam().text.size()));
    std::string bits;
    for (size_t k = 0; k < GetParam().bits.size(); ++k) bits += unpacker.GetBit() ? '1' : '0';
    EXPECT_EQ(bits, GetParam().bits);
    EXPECT_FALSE(unpacker.Eof());
    EXPECT_FALSE(unpacker.GetBit());
    EXPECT_TRUE(unpacker.Eof());
    EXPECT_FALSE(unpacker.GetBit());
}

// 'A' is index 36 = 4 + 32, so "001001". Characters outside the alphabet, and '0' at index 0, give
// six zero bits each: 18 for three characters.
INSTANTIATE_TEST_SUITE_P(Cases, Unpacker,
                         ::testing::Values(UnpackCase{"Empty", "", ""},
                                           UnpackCase{"OneSymbol", "5", "101000"},
                                           UnpackCase{"ControlCharactersAnywhere",
                                                      "\r\n\t5\x01\n"
                                                      "A\r\n\x1f",
                                                      "101000"
                                                      "001001"},
                                           UnpackCase{"OutsideTheAlphabetReadsAsZero",
                                                      "-\xe4"
                                                      "0",
                                                      repeat("0", 18)},
                                           UnpackCase{"UnderscoreAndSpace", "_ ",
                                                      "011111"
                                                      "111111"}),
                         [](const auto& info) { return std::string(info.param.name); });

// With a table that maps 'x' to 33 and all else to 0, 'x' gives "100001" and '5' gives six zeros.
TEST(Unpacker, ReachesAnyTableItIsGiven) {
    DecodeTable table{};
    table['x'] = 33;
    Tentpacker unpacker(table);
    unpacker.SetText("x5");
    std::string bits;
    for (int k = 0; k < 12; ++k) bits += unpacker.GetBit() ? '1' : '0';
    EXPECT_EQ(bits,
              "100001"
              "000000");
}

// A reader without text is at its end at once. 'A' is 65 = 1 + 64, so "10000010".
TEST(BitReader, ReadsBytesLeastSignificantFirst) {
    Tbitobj reader;
    EXPECT_TRUE(reader.Eof());
    reader.SetText("");
    EXPECT_TRUE(reader.Eof());
    reader.SetText("A\xff");
    EXPECT_EQ(reader.BitCount(), 16);
    std::string bits;
    for (int k = 0; k < 16; ++k) bits += reader.GetBit() ? '1' : '0';
    EXPECT_EQ(bits,
              "10000010"
              "11111111");
    EXPECT_FALSE(reader.Eof());
    EXPECT_FALSE(reader.GetBit());
    EXPECT_TRUE(reader.Eof());
}

TEST(ByteWriter, CollectsBitsWithAPartialLastByte) {
    Tbyteobj writer;
    EXPECT_EQ(writer.GetText(), "");
    for (const char bit : std::string("10000010"
                                      "01"))
        writer.PutBit(bit == '1');
    // Ten bits give 'A' and a partial byte in which only bit 1 is set: 2. Reset empties the
    // writer.
    EXPECT_EQ(writer.GetText(), std::string("A\x02"));
    writer.Reset();
    EXPECT_EQ(writer.GetText(), "");
}

// Every byte outside the alphabet decodes to 0, the same value as '0'.
TEST(DecodeTable, InvertsTheAlphabetOfDigitsLettersUnderscoreAndSpace) {
    EXPECT_EQ(SymbolAlphabet, "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ_ ");
    const DecodeTable& table = SymbolDecodeTable();
    for (int c = 0; c < 256; ++c) {
        const size_t index = SymbolAlphabet.find(static_cast<char>(c));
        EXPECT_EQ(table[c], index == std::string_view::npos ? 0 : index) << "code " << c;
    }
}

}  // namespace
}  // namespace velumo
