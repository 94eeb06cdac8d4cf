/*
 * Tests the haystack codec, which hides a block of bytes in the body of a container text under an
 * access code. A round trip must give the block plus one zero byte. An independent decoder, built
 * from the alphabet, the weights and the bit layout alone, checks the format itself. The fast
 * encoder and decoder are compared byte for byte with the reference codec: the encoder under the
 * same seeded randomness, the decoder on whole, cut, re-wrapped and damaged texts. The decoder fed
 * in pieces is compared with the whole-text decoder.
 */
#include "core/haystack.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "core/error.h"
#include "core/haystack_frame.h"
#include "core/haystack_reference.h"
#include "support/fakes.h"

namespace velumo {
namespace {

using testing::ScopedSeededRandom;
using testing::TypedPassword;

// The sentence that follows the width in the header line written by HaystackEncode.
const std::string kSentence = "; Vielleicht ist eine Nadel im Heuhaufen, vielleicht ist es Sand";

// Bytes drawn from a source seeded with seed, so each case is repeatable.
std::string randomBytes(size_t n, uint64_t seed) {
    testing::SeededSource source(seed);
    std::string bytes(n, '\0');
    source.fill(reinterpret_cast<uint8_t*>(bytes.data()), n);
    return bytes;
}

// All 256 byte values in order, so every value passes through the codec.
std::string allByteValues() {
    std::string bytes;
    for (int c = 0; c < 256; ++c) bytes += static_cast<char>(c);
    return bytes;
}

// Decodes a container knowing only the alphabet, the weights and the layout of the bits.
std::string independentDecode(const std::string& text, const std::string& code) {
    // The 64 body symbols; a symbol's index is its 6-bit value.
    const std::string alphabet = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ_ ";
    const int weights[11] = {2, 3, 5, 7, 11, 13, 17, 19, 23, 29, 31};
    const int n = static_cast<int>(code.size());
    // The two header characters minus '0' give a and b, and the key sum starts at (a*64+b) mod the
    // code length. With a = 1, b = 2 and a 5-character code that is 66 mod 5 = 1.
    const int a = static_cast<unsigned char>(text[0]) - 48;
    const int b = static_cast<unsigned char>(text[1]) - 48;
    const int start = (a * 64 + b) % n;
    // The key sum is 1 plus each code character minus 31, weighted by weights[k mod 11], walking
    // the code from start and wrapping round.
    long sum = 1;
    for (int k = 0; k < n; ++k) {
        sum += (static_cast<unsigned char>(code[(start + k) % n]) - 31) * weights[k % 11];
    }
    std::vector<int> bits;
    // Each body symbol gives 6 bits, lowest first. Characters below 32, such as line breaks, are
    // skipped, and any other unknown character gives six zero bits.
    for (const char c : text.substr(text.find('\n') + 1)) {
        if (static_cast<unsigned char>(c) < 32) continue;
        const size_t v = alphabet.find(c);
        for (int k = 0; k < 6; ++k) bits.push_back(v == std::string::npos ? 0 : (v >> k) & 1);
    }
    // Bits read past the end count as 0.
    auto bitAt = [&](size_t p) { return p < bits.size() ? bits[p] : 0; };
    // The first bit read lies sum+a+b+1 bits into the body, or at 0 when that total is negative.
    size_t pos = sum + a + b >= 0 ? static_cast<size_t>(sum + a + b + 1) : 0;
    std::string out;
    int filled = 0;
    // Each step reads a 4-bit skip r, moves on by 4 + r + the next code byte + 1 bits, and takes
    // the bit there as the next output bit, lowest bit first within each byte. The loop runs until
    // the position passes the end of the bits.
    for (int i = 0; pos <= bits.size(); i = (i + 1) % n) {
        const int r = bitAt(pos) | bitAt(pos + 1) << 1 | bitAt(pos + 2) << 2 | bitAt(pos + 3) << 3;
        pos += 4 + r + static_cast<unsigned char>(code[i]) + 1;
        if (filled % 8 == 0) out += '\0';
        out.back() = static_cast<char>(out.back() | bitAt(pos) << (filled % 8));
        ++filled;
        ++pos;
    }
    return out;
}

// Blocks: empty, one byte, all byte values, and 3000 random bytes.
const std::array<std::string, 4> kBlocks = {"", "\xa7", allByteValues(), randomBytes(3000, 7)};
const std::array<std::string, 4> kCodes = {
    "k", "Zu",
    // Sixteen characters, some above 127 as the pause rule or German letters give them.
    "Geheim \xe4\xf6\xfc\xdf \xc4\xd6\xdc\xa7\xe9",
    // Control characters make KeySum negative whatever the header: no lead-in.
    std::string("\x01\x02\x01\x00\x03", 5)};

// Each parameter pair picks one block and one code, 16 combinations in all.
class RoundTrip : public ::testing::TestWithParam<std::tuple<size_t, size_t>> {};

TEST_P(RoundTrip, GivesTheBlockAndOneByteZero) {
    const std::string& block = kBlocks[std::get<0>(GetParam())];
    const std::string& code = kCodes[std::get<1>(GetParam())];
    TypedPassword typed(code);
    const std::string text = HaystackEncode(block, typed.password, 81);
    // Both the codec and the independent decoder must give the block followed by one zero byte.
    EXPECT_EQ(HaystackDecode(text, typed.password), block + '\0');
    EXPECT_EQ(independentDecode(text, code), block + '\0');
}

INSTANTIATE_TEST_SUITE_P(BlocksTimesCodes, RoundTrip,
                         ::testing::Combine(::testing::Range<size_t>(0, kBlocks.size()),
                                            ::testing::Range<size_t>(0, kCodes.size())));

TEST(HaystackEncode, WritesTheHeaderLineThenLinesOf81Symbols) {
    TypedPassword typed("Ab c");
    for (int round = 0; round < 20; ++round) {
        // The width 120 goes into the header, while the body lines are still 81 symbols each.
        const std::string text = HaystackEncode(randomBytes(40, round), typed.password, 120);
        // Both header characters lie between '0' and 'o'.
        ASSERT_GE(text[0], '0');
        ASSERT_LE(text[0], 'o');
        ASSERT_GE(text[1], '0');
        ASSERT_LE(text[1], 'o');
        // The header line is the two characters, the width, the sentence and CR LF.
        const size_t bodyStart = text.find("\r\n") + 2;
        ASSERT_EQ(text.substr(2, bodyStart - 2), "120" + kSentence + "\r\n");
        std::string_view body = std::string_view(text).substr(bodyStart);
        for (size_t brk; (brk = body.find("\r\n")) != std::string_view::npos;) {
            ASSERT_EQ(brk, 81u);
            // 81 symbols plus CR LF.
            body.remove_prefix(83);
        }
        ASSERT_LE(body.size(), 81u);  // the last line, without a break after it
        // The body uses only the 64 symbols and line breaks.
        ASSERT_EQ(std::string_view(text).substr(bodyStart).find_first_not_of(
                      "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ_ \r\n"),
                  std::string_view::npos);
    }
}

TEST(Haystack, RefusesAnEmptyAccessCode) {
    TypedPassword typed("");
    // Both the fast and the reference codec refuse an empty code, for encoding and for decoding.
    EXPECT_THROW(HaystackEncode("abc", typed.password, 4), Error);
    EXPECT_THROW(HaystackDecode("00" + kSentence + "\r\n00000", typed.password), Error);
    EXPECT_THROW(HaystackEncodeReference("abc", typed.password, 4), Error);
    EXPECT_THROW(HaystackDecodeReference("00" + kSentence + "\r\n00000", typed.password), Error);
}

TEST(HaystackDecode, RefusesTextsWithoutAUsableHeader) {
    TypedPassword typed("abc");
    // Texts that are too short, and headers whose start is negative: "/0" gives a = -1 and b = 0,
    // so -64; "0/" gives -1; two NULs give -48*64-48.
    for (const std::string& text :
         std::vector<std::string>{"", "0", "/0\r\nabc", "0/\r\nabc", std::string("\0\0", 2)}) {
        EXPECT_THROW(HaystackDecode(text, typed.password), Error) << text;
        EXPECT_THROW(HaystackDecodeReference(text, typed.password), Error) << text;
    }
    // The smallest start that is not negative: a = -1, b = 64.
    EXPECT_NO_THROW(HaystackDecode("/p\r\nabc", typed.password));
}

TEST(HaystackDecode, GivesOtherBytesUnderAWrongCode) {
    TypedPassword right("Richtig"), wrong("Richtik");
    const std::string block = randomBytes(200, 3);
    // The two codes differ only in their last character.
    const std::string text = HaystackEncode(block, right.password, 7);
    EXPECT_NE(HaystackDecode(text, wrong.password), block + '\0');
}

// Records what the codec shows on its progress display.
struct RecordingSink final : ProgressSink {
    // Max and Visible are logged in call order, and positions are kept apart from them.
    void Max(int32_t max) override { calls.push_back("max " + std::to_string(max)); }
    void Position(int32_t position) override { positions.push_back(position); }
    void Visible(bool visible) override { calls.push_back(visible ? "show" : "hide"); }
    std::vector<std::string> calls;
    std::vector<int32_t> positions;
};

TEST(Haystack, ShowsProgressOnTheStepsOfAWholeKeyCycle) {
    TypedPassword one("x"), three("xyz");
    RecordingSink encoding;
    const std::string text = HaystackEncode("ab", one.password, 3, &encoding);
    // With a one-character code and this 2-byte block, the encoder sets a maximum of 16, shows the
    // display and hides it at the end. It reports 0 first and then each step from 1 to 17.
    EXPECT_EQ(encoding.calls, (std::vector<std::string>{"max 16", "show", "hide"}));
    std::vector<int32_t> everyStep{0};
    for (int32_t s = 1; s <= 17; ++s) everyStep.push_back(s);
    EXPECT_EQ(encoding.positions, everyStep);

    RecordingSink reference;
    // The reference encoder with a three-character code reports once per cycle of the code, that
    // is every third step.
    HaystackEncodeReference("ab", three.password, 3, &reference);
    EXPECT_EQ(reference.positions, (std::vector<int32_t>{0, 3, 6, 9, 12, 15}));

    RecordingSink decoding;
    HaystackDecode(text, one.password, &decoding);
    // Every byte after the header line, breaks included.
    const size_t bodyChars = text.size() - text.find('\n') - 1;
    EXPECT_EQ(decoding.calls,
              (std::vector<std::string>{"max " + std::to_string(8 * bodyChars), "show", "hide"}));
    ASSERT_EQ(decoding.positions.size(), 19u);  // the start, then 18 steps
    // After the start, the first step reports 0, and the last report stays below six per body
    // character.
    EXPECT_EQ(decoding.positions[1], 0);
    EXPECT_LT(decoding.positions.back(), 6 * static_cast<int32_t>(bodyChars));
}

TEST(ScaledProgress, KeepsCountsBeyond32BitsInRange) {
    RecordingSink sink;
    {
        // A total of 3 << 31 does not fit in 32 bits, so here it is shown divided by 4. The
        // maximum 6442450944 becomes 1610612736, and position 1 << 31 becomes 536870912.
        ScaledProgress progress(&sink, int64_t{3} << 31);
        progress.Position(int64_t{3} << 31);
        progress.Position(int64_t{1} << 31);
    }
    // Show on construction and hide when the object leaves its scope; position 0 comes first.
    EXPECT_EQ(sink.calls, (std::vector<std::string>{"max 1610612736", "show", "hide"}));
    EXPECT_EQ(sink.positions, (std::vector<int32_t>{0, 1610612736, 536870912}));
}

TEST(KeySum, WeighsEachCharacterByItsDistanceFromTheStart) {
    TypedPassword typed("AB");
    // 'A' and 'B' count 34 and 35 (their value minus 31). From start 0 the weights are 2 then 3,
    // giving 174. From start 1 the order turns round, giving 173. An empty code gives just the
    // initial 1.
    EXPECT_EQ(KeySum(typed.password, 0), 1 + 34 * 2 + 35 * 3);
    EXPECT_EQ(KeySum(typed.password, 1), 1 + 35 * 2 + 34 * 3);
    TypedPassword empty("");
    EXPECT_EQ(KeySum(empty.password, 0), 1);
}

// The fast codec against the bit-by-bit one.

TEST(FastEncoder, WritesExactlyWhatTheReferenceWrites) {
    std::vector<std::string> codes(kCodes.begin(), kCodes.end());
    codes.push_back(std::string(60, '\xff'));  // a lead-in of some 190,000 bits
    for (const std::string& code : codes) {
        TypedPassword typed(code);
        for (const std::string& block : kBlocks) {
            for (uint64_t seed : {1u, 2u}) {
                std::string fast, reference;
                {
                    // The same seed for both encoders makes them draw the same random values, so
                    // their texts can be compared byte for byte.
                    ScopedSeededRandom random(seed);
                    fast = HaystackEncode(block, typed.password, 17);
                }
                {
                    ScopedSeededRandom random(seed);
                    reference = HaystackEncodeReference(block, typed.password, 17);
                }
                ASSERT_EQ(fast, reference) << "block " << block.size() << " seed " << seed;
            }
        }
    }
}

// Texts the decoder may meet: whole, damaged, cut, re-wrapped, and with stray bytes.
std::vector<std::string> variantsOf(const std::string& text, uint64_t seed) {
    testing::SeededSource source(seed);
    // A 32-bit little-endian number from four source bytes, reduced mod n.
    auto pick = [&source](size_t n) {
        uint8_t b[4];
        source.fill(b, 4);
        return (b[0] | b[1] << 8 | b[2] << 16 | static_cast<size_t>(b[3]) << 24) % n;
    };
    // The header ends at the first LF and keeps its break.
    const size_t bodyStart = text.find('\n') + 1;
    std::string symbolsOnly;
    for (size_t k = bodyStart; k < text.size(); ++k) {
        if (text[k] != '\r' && text[k] != '\n') symbolsOnly += text[k];
    }
    const std::string header = text.substr(0, bodyStart);
    // The text itself, the body symbols alone with no header, and the header followed by an
    // unbroken body.
    std::vector<std::string> variants{text, symbolsOnly, header + symbolsOnly};
    // Re-wraps the symbols at 1, 50 and 200 per line, with LF, CR, or CR LF TAB CR LF after each
    // line.
    for (const size_t width : {1, 50, 200}) {
        for (const char* brk : {"\n", "\r", "\r\n\t\r\n"}) {
            std::string wrapped = header;
            for (size_t k = 0; k < symbolsOnly.size(); k += width) {
                wrapped += symbolsOnly.substr(k, width) + brk;
            }
            variants.push_back(wrapped);
        }
    }
    // Twelve random prefixes, anywhere from empty to the whole text.
    for (int cut = 0; cut < 12; ++cut) variants.push_back(text.substr(0, pick(text.size() + 1)));
    // Six damaged copies with 1, 6, 11, 16, 21 and 26 body bytes replaced from the stray list.
    // They are left out when the body is empty.
    for (int damage = 0; damage < 6 && text.size() > bodyStart; ++damage) {
        std::string damaged = text;
        for (int k = 0; k < 1 + damage * 5; ++k) {
            const char stray[] = {'-', '\xe4', '\x01', 'Q', '\n', '\x7f', '\xff'};
            damaged[bodyStart + pick(damaged.size() - bodyStart)] = stray[pick(sizeof stray)];
        }
        variants.push_back(damaged);
    }
    // The header line alone, and the header without its final two bytes, its CR LF.
    variants.push_back(text.substr(0, bodyStart));
    variants.push_back(text.substr(0, bodyStart - 2));
    return variants;
}

// The decoded bytes, or the message of the error raised.
template <typename Decode>
std::string outcome(Decode decode, const std::string& text, const TPassword& password) {
    // An error becomes a string starting with "error: ", so a refused text and decoded bytes can
    // be compared as one value.
    try {
        return decode(text, password, nullptr);
    } catch (const Error& error) {
        return std::string("error: ") + error.what();
    }
}

TEST(FastDecoder, ReturnsExactlyWhatTheReferenceReturns) {
    // Every encoding is read with four codes: the writer, one differing in its last character, a
    // single character, and the control-character code whose key sum is negative.
    TypedPassword writer("Nadel \xfc 9"), other("Nadel \xfc 8"), single("q"), negative(kCodes[3]);
    const std::vector<const TPassword*> readers = {&writer.password, &other.password,
                                                   &single.password, &negative.password};
    for (const std::string& block : {std::string(), std::string("z"), randomBytes(250, 11)}) {
        for (const TPassword* encoder : readers) {
            const std::string text = HaystackEncode(block, *encoder, 9);
            // The seed mixes the block size and the code length, so each text gets its own cuts
            // and damage.
            for (const std::string& variant : variantsOf(text, block.size() + encoder->Count())) {
                for (const TPassword* reader : readers) {
                    ASSERT_EQ(outcome(HaystackDecode, variant, *reader),
                              outcome(HaystackDecodeReference, variant, *reader))
                        << "variant of " << variant.size() << " bytes";
                }
            }
        }
    }
}

// The body of text handed over in pieces of random sizes, as a file read in pieces gives it.
std::string decodeInPieces(const std::string& text, const TPassword& password, ProgressSink* sink) {
    // The reader hands out the body in pieces of 1 to 5000 bytes, never more than the room
    // offered. The sizes are seeded from the text length, so runs repeat.
    std::string_view body = SplitContainer(text).body;
    std::mt19937_64 gen(text.size());
    const BodyReader read = [&](char* into, size_t room) {
        const size_t size = std::min({body.size(), room, size_t{1} + gen() % 5000});
        std::copy_n(body.data(), size, into);
        body.remove_prefix(size);
        return size;
    };
    // Passes the two header characters and the body length separately, as a reader of a file would
    // have them.
    return HaystackDecodePieces({text[0], text[1]}, read, static_cast<int64_t>(body.size()),
                                password, sink);
}

TEST(HaystackDecodePieces, ReturnsWhatTheWholeTextGives) {
    // Bodies of some 2 MB, so that the window the pieces pass through is refilled.
    TypedPassword writer("Nadel \xfc 9"), other("Nadel \xfc 8");
    const std::string block = randomBytes(15000, 12);
    const std::string text = HaystackEncode(block, writer.password, 9);
    // More than 2 MiB of text from a 15000-byte block.
    ASSERT_GT(text.size(), size_t{2} << 20);
    for (const std::string& variant : variantsOf(text, 3)) {
        // Variants without a line break have no header line to split off and are left out.
        if (variant.find('\n') == std::string::npos) continue;
        for (const TPassword* reader : {&writer.password, &other.password}) {
            ASSERT_EQ(outcome(decodeInPieces, variant, *reader),
                      outcome(HaystackDecode, variant, *reader))
                << "variant of " << variant.size() << " bytes";
        }
    }
}

}  // namespace
}  // namespace velumo
