/*
 * Tests RandomGenerator over a SeededSource. Two generators built from the same seed give the same
 * bits, so one can be read bit by bit as the reference for bits, bytes and uniform on the other.
 * The last test uses the program-wide rng after resetting its source.
 */
#include "core/random.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>

#include "support/fakes.h"

namespace velumo {
namespace {

TEST(Random, BitsAreServedLeastSignificantFirstAcrossWords) {
    // Whatever sizes are drawn, the values are consecutive slices of one bit stream.
    RandomGenerator a(std::make_unique<testing::SeededSource>(7));
    RandomGenerator b(std::make_unique<testing::SeededSource>(7));
    for (int round = 0; round < 2000; ++round) {
        const unsigned k = 1 + round % 64;
        uint64_t expected = 0;
        // Bit i of the k-bit value is the i-th single bit, least significant first, with k running
        // through 1 to 64.
        for (unsigned i = 0; i < k; ++i) expected |= static_cast<uint64_t>(b.bit()) << i;
        ASSERT_EQ(a.bits(k), expected) << "round " << round;
    }
}

TEST(Random, BytesEqualTheBitStream) {
    for (const unsigned offset : {0u, 3u}) {
        RandomGenerator a(std::make_unique<testing::SeededSource>(11));
        RandomGenerator b(std::make_unique<testing::SeededSource>(11));
        // Offset 3 leaves the stream off a byte boundary, so bytes must not realign it.
        a.bits(offset);
        b.bits(offset);
        std::array<uint8_t, 70000> bulk{};
        a.bytes(bulk.data(), bulk.size());
        for (size_t i = 0; i < bulk.size(); ++i) {
            ASSERT_EQ(bulk[i], b.bits(8)) << "byte " << i << " offset " << offset;
        }
    }
}

TEST(Random, UniformCoversTheRangeEvenly) {
    RandomGenerator generator(std::make_unique<testing::SeededSource>(3));
    std::array<int, 26> counts{};
    // About 1000 draws per value are expected, and 800 and 1200 bound each count.
    for (int i = 0; i < 26000; ++i) counts.at(generator.uniform(26)) += 1;
    for (const int count : counts) {
        EXPECT_GT(count, 800);
        EXPECT_LT(count, 1200);
    }
    EXPECT_EQ(generator.uniform(1), 0u);
}

TEST(Random, TheProgramGeneratorDrawsFromTheOsByDefault) {
    // A null source puts back the default source.
    setRandomSource(nullptr);
    const uint64_t a = rng().bits(64);
    rng().rekey();
    EXPECT_NE(a, rng().bits(64));
}

}  // namespace
}  // namespace velumo
