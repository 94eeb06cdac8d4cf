// Deterministic stand-ins for the random source and the key clock.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "core/password.h"
#include "core/random.h"

namespace velumo::testing {

// A repeatable byte stream (splitmix64), so that two runs draw the same values.
class SeededSource final : public RandomSource {
public:
    explicit SeededSource(uint64_t seed) : state_(seed) {}
    void fill(uint8_t* out, size_t n) override {
        for (size_t i = 0; i < n; ++i) {
            if (i % 8 == 0) word_ = next();
            out[i] = static_cast<uint8_t>(word_ >> (8 * (i % 8)));
        }
    }

private:
    uint64_t next() {
        uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    uint64_t state_;
    uint64_t word_ = 0;
};

// Makes the program's generator repeatable for one scope, then gives OpenSSL back.
class ScopedSeededRandom {
public:
    explicit ScopedSeededRandom(uint64_t seed) {
        setRandomSource(std::make_unique<SeededSource>(seed));
    }
    ~ScopedSeededRandom() { setRandomSource(nullptr); }
    ScopedSeededRandom(const ScopedSeededRandom&) = delete;
    ScopedSeededRandom& operator=(const ScopedSeededRandom&) = delete;
};

// A key clock that the test moves by hand.
struct FakeClock {
    int64_t now = 1000;
    // The clock function to give a TPassword; it reads this object.
    auto function() {
        return [this] { return now; };
    }
};

// An access-code store holding code, every character typed at the same instant, so that the
// pause rule shifts none of them.
struct TypedPassword {
    explicit TypedPassword(std::string_view code) {
        for (const char c : code) password.AddChar(static_cast<uint8_t>(c));
    }
    FakeClock clock;
    TPassword password{clock.function()};
};

}  // namespace velumo::testing
