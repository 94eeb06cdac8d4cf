/*
 * Serves random bits from a 64 KiB buffer that a RandomSource fills. Each word is zeroed as it
 * leaves the buffer. bits() takes the low end of current_ and calls bitsSlow for the rest. bytes()
 * copies whole words straight from the buffer on little-endian machines. rng() creates the shared
 * generator lazily, and setRandomSource swaps it out.
 */
#include "random.h"

#include <openssl/crypto.h>
#include <openssl/rand.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <stdexcept>

namespace velumo {
namespace {

// That is 65536 / 8 = 8192 words per refill.
constexpr size_t kBufferWords = 64 * 1024 / sizeof(uint64_t);

class OpenSslSource final : public RandomSource {
public:
    void fill(uint8_t* out, size_t n) override {
        while (n > 0) {
            // RAND_bytes takes an int length, so a large request is split into pieces of at most
            // 2^30 bytes.
            const int chunk = static_cast<int>(n < (1u << 30) ? n : (1u << 30));
            if (RAND_bytes(out, chunk) != 1) {
                throw std::runtime_error("Zufallsgenerator nicht verfügbar");
            }
            out += chunk;
            n -= static_cast<size_t>(chunk);
        }
    }
    void rekey() override { RAND_poll(); }
};

std::unique_ptr<RandomGenerator>& programGenerator() {
    static std::unique_ptr<RandomGenerator> generator;
    return generator;
}

}  // namespace

std::unique_ptr<RandomSource> makeOpenSslSource() { return std::make_unique<OpenSslSource>(); }

RandomGenerator::RandomGenerator(std::unique_ptr<RandomSource> source)
    : source_(std::move(source)), buffer_(new uint64_t[kBufferWords]) {}

RandomGenerator::~RandomGenerator() {
    OPENSSL_cleanse(buffer_, kBufferWords * sizeof(uint64_t));
    OPENSSL_cleanse(&current_, sizeof current_);
    delete[] buffer_;
}

void RandomGenerator::refill() {
    source_->fill(reinterpret_cast<uint8_t*>(buffer_), kBufferWords * sizeof(uint64_t));
    // Swapping on big-endian machines makes each word read as its bytes in little-endian order, so
    // the bit stream is the same on every machine.
    if constexpr (std::endian::native == std::endian::big) {
        for (size_t i = 0; i < kBufferWords; ++i) buffer_[i] = __builtin_bswap64(buffer_[i]);
    }
    next_ = 0;
    filled_ = kBufferWords;
}

uint64_t RandomGenerator::nextWord() {
    if (next_ == filled_) refill();
    const uint64_t w = buffer_[next_];
    // The word is zeroed as it is taken, so no value already handed out stays in memory.
    buffer_[next_++] = 0;
    return w;
}

// For example, with k = 10 and 3 bits left: need = 7, so high is the low 7 bits of the new word.
// current_ keeps the other 57 bits, and the result is low | high << 3.
uint64_t RandomGenerator::bitsSlow(unsigned k) {
    // Takes what is left of the current word, then the rest from the next one.
    const unsigned have = available_;
    const uint64_t low = current_;
    const uint64_t w = nextWord();
    const unsigned need = k - have;
    const uint64_t high = need == 64 ? w : w & ((uint64_t{1} << need) - 1);
    current_ = need == 64 ? 0 : w >> need;
    available_ = 64 - need;
    return have == 0 ? high : low | (high << have);
}

uint32_t RandomGenerator::uniform(uint32_t n) {
    if (n <= 1) return 0;
    // For example, n = 6: k = bit_width(5) = 3, so draws fall in 0..7 and 6 or 7 are drawn again;
    // each try succeeds with probability at least one half.
    const unsigned k = static_cast<unsigned>(std::bit_width(n - 1));
    for (;;) {
        const auto v = static_cast<uint32_t>(bits(k));
        if (v < n) return v;
    }
}

void RandomGenerator::bytes(void* out, size_t n) {
    auto* p = static_cast<uint8_t*>(out);
    if (std::endian::native == std::endian::little) {
        // Whole words straight from the buffer, joined to the bits left of the current word
        // when there are any: the same bytes as the bit-wise path.
        const unsigned have = available_;
        while (n >= 8) {
            if (next_ == filled_) refill();
            const size_t words = std::min(n / 8, filled_ - next_);
            if (have == 0) {
                std::memcpy(p, buffer_ + next_, words * 8);
            } else {
                uint64_t low = current_;
                for (size_t i = 0; i < words; ++i) {
                    const uint64_t w = buffer_[next_ + i];
                    const uint64_t joined = low | (w << have);
                    std::memcpy(p + 8 * i, &joined, 8);
                    // Every word consumes exactly 64 bits, so have stays the same and the top have
                    // bits of w carry over to the next output.
                    low = w >> (64 - have);
                }
                current_ = low;
            }
            std::memset(buffer_ + next_, 0, words * 8);
            next_ += words;
            p += words * 8;
            n -= words * 8;
        }
    }
    // This takes the remaining whole words on big-endian machines, byte by byte from the stream's
    // low end.
    for (; n >= 8; n -= 8, p += 8) {
        const uint64_t w = bits(64);
        for (int i = 0; i < 8; ++i) p[i] = static_cast<uint8_t>(w >> (8 * i));
    }
    for (; n > 0; --n) *p++ = static_cast<uint8_t>(bits(8));
}

void RandomGenerator::rekey() {
    OPENSSL_cleanse(buffer_, kBufferWords * sizeof(uint64_t));
    current_ = 0;
    available_ = 0;
    next_ = filled_ = 0;
    source_->rekey();
}

RandomGenerator& rng() {
    auto& generator = programGenerator();
    if (!generator) generator = std::make_unique<RandomGenerator>(makeOpenSslSource());
    return *generator;
}

void setRandomSource(std::unique_ptr<RandomSource> source) {
    // Assigning a new generator destroys the old one, whose destructor wipes its buffer and
    // current bits.
    programGenerator() =
        std::make_unique<RandomGenerator>(source ? std::move(source) : makeOpenSslSource());
}

}  // namespace velumo
