// The program's one random generator: OpenSSL's CSPRNG served from a buffer as a stream of bits.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace velumo {

// Where the generator's bytes come from; tests replace it with a deterministic one.
class RandomSource {
public:
    virtual ~RandomSource() = default;
    // Fills out with n random bytes.
    virtual void fill(uint8_t* out, size_t n) = 0;
    // Forgets any state that could be predicted and takes fresh entropy from the OS.
    virtual void rekey() {}
};

// The default source: OpenSSL's DRBG, seeded and reseeded from the OS.
std::unique_ptr<RandomSource> makeOpenSslSource();

// Serves random bits least significant first from large blocks of the source's bytes.
// Every draw (bits, integers, bytes) takes the next bits of one stream, so two runs over
// the same source draw the same values whatever mix of calls they make.
class RandomGenerator {
public:
    explicit RandomGenerator(std::unique_ptr<RandomSource> source);
    ~RandomGenerator();
    RandomGenerator(const RandomGenerator&) = delete;
    RandomGenerator& operator=(const RandomGenerator&) = delete;

    // Returns the next k bits of the stream (0 <= k <= 64), the first one in bit 0.
    uint64_t bits(unsigned k) {
        if (k <= available_) {
            const uint64_t v = k == 64 ? current_ : current_ & ((uint64_t{1} << k) - 1);
            current_ = k == 64 ? 0 : current_ >> k;
            available_ -= k;
            return v;
        }
        return bitsSlow(k);
    }
    // Returns the next bit of the stream.
    bool bit() { return bits(1) != 0; }
    // Returns a uniform integer 0..n-1 (n >= 1) by rejection, so no value is favoured.
    uint32_t uniform(uint32_t n);
    // Fills out with the next n bytes of the stream.
    void bytes(void* out, size_t n);
    // Drops every buffered bit and has the source take fresh entropy.
    void rekey();

private:
    uint64_t bitsSlow(unsigned k);
    uint64_t nextWord();
    void refill();

    std::unique_ptr<RandomSource> source_;
    uint64_t* buffer_;  // kBufferWords words, wiped before reuse and release
    size_t next_ = 0;
    size_t filled_ = 0;
    uint64_t current_ = 0;
    unsigned available_ = 0;
};

// The program's generator; created on first use with the OpenSSL source.
RandomGenerator& rng();

// Replaces the program's generator's source (tests only); a null source restores OpenSSL.
void setRandomSource(std::unique_ptr<RandomSource> source);

// A uniform integer 0..n-1 from the program's generator.
inline uint32_t RandomInt(uint32_t n) { return rng().uniform(n); }

// True when a random integer 0..1 is 1.
inline bool RandomBit() { return rng().bit(); }

}  // namespace velumo
