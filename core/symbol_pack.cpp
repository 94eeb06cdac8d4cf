/*
 * Turns each group of three 64-bit words into 32 alphabet characters, six bits each, lowest bits
 * first. The portable path looks up 12 bits at a time in a table of character pairs, eight
 * characters per 48 bits. The AVX2 path spreads every three bytes over a 32-bit lane and maps its
 * four six-bit values to characters arithmetically. PackSymbols probes the processor once and
 * takes the AVX2 path only on little-endian x86.
 */
#include "symbol_pack.h"

#include <array>
#include <bit>
#include <cstring>

#include "streams.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
// Elsewhere the macro stays undefined, which #if reads as 0, so only the portable path is built.
#define VELUMO_WIDE_SYMBOLS 1
#endif

namespace velumo {
namespace {

// The alphabet characters of every 12 bits, the character of the low six bits first.
const std::array<uint16_t, 4096>& symbolPairs() {
    static const auto pairs = [] {
        std::array<uint16_t, 4096> t{};
        for (size_t v = 0; v < t.size(); ++v) {
            // Example: v = 74 (1 × 64 + 10) gives 'a' in the low byte and '1' in the high byte, so
            // a little-endian store writes "a1".
            t[v] = static_cast<uint16_t>(static_cast<uint8_t>(SymbolAlphabet[v & 63]) |
                                         static_cast<uint8_t>(SymbolAlphabet[v >> 6]) << 8);
        }
        return t;
    }();
    return pairs;
}

#if VELUMO_WIDE_SYMBOLS
// Each 128-bit half turns 12 input bytes into 16 symbols: four bytes for every three, then
// the four six-bit fields of each 24 bits into bytes, then values into characters.
__attribute__((target("avx2"))) void packWide(const uint64_t* words, size_t groups, char* out) {
    // Reading the words as bytes matches their bit order only on little-endian machines, which
    // PackSymbols requires.
    const auto* in = reinterpret_cast<const char*>(words);
    // The low half takes bytes 0..11 of a load at 0, the high half bytes 4..15 of one at 8.
    const __m256i spread = _mm256_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1, 4,
                                            5, 6, -1, 7, 8, 9, -1, 10, 11, 12, -1, 13, 14, 15, -1);
    const __m256i six = _mm256_set1_epi32(0x3f);
    // Value v becomes v + 48, + 39 from 10 on ('a'), - 58 from 36 on ('A'), + 4 for 62
    // ('_') and - 64 for 63 (' ').
    const __m256i above9 = _mm256_set1_epi8(9), above35 = _mm256_set1_epi8(35);
    const __m256i above61 = _mm256_set1_epi8(61), above62 = _mm256_set1_epi8(62);
    const __m256i zero = _mm256_set1_epi8('0');
    for (size_t g = 0; g < groups; ++g, in += 24, out += 32) {
        const __m256i bytes =
            _mm256_set_m128i(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 8)),
                             _mm_loadu_si128(reinterpret_cast<const __m128i*>(in)));
        const __m256i x = _mm256_shuffle_epi8(bytes, spread);
        // With x = b0 | b1 << 8 | b2 << 16, shifting by 2, 4 and 6 moves bits 6..11, 12..17 and
        // 18..23 to bits 8, 16 and 24, so each byte of v holds one value 0..63 in order.
        const __m256i v = _mm256_or_si256(
            _mm256_or_si256(_mm256_and_si256(x, six),
                            _mm256_and_si256(_mm256_slli_epi32(x, 2), _mm256_slli_epi32(six, 8))),
            _mm256_or_si256(_mm256_and_si256(_mm256_slli_epi32(x, 4), _mm256_slli_epi32(six, 16)),
                            _mm256_and_si256(_mm256_slli_epi32(x, 6), _mm256_slli_epi32(six, 24))));
        // Traced for v = 36: 36 + 48 + 39 - 58 = 65, 'A'. The signed byte compares are exact
        // because v never exceeds 63.
        __m256i c = _mm256_add_epi8(v, zero);
        c = _mm256_add_epi8(c,
                            _mm256_and_si256(_mm256_cmpgt_epi8(v, above9), _mm256_set1_epi8(39)));
        c = _mm256_sub_epi8(c,
                            _mm256_and_si256(_mm256_cmpgt_epi8(v, above35), _mm256_set1_epi8(58)));
        c = _mm256_add_epi8(c,
                            _mm256_and_si256(_mm256_cmpgt_epi8(v, above61), _mm256_set1_epi8(4)));
        c = _mm256_sub_epi8(c,
                            _mm256_and_si256(_mm256_cmpgt_epi8(v, above62), _mm256_set1_epi8(64)));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), c);
    }
}
#endif

}  // namespace

void PackSymbolsPortable(const uint64_t* words, size_t groups, char* out) {
    const auto& pairs = symbolPairs();
    auto eight = [&pairs](uint64_t g) {
        // Each lookup masks to 12 bits, so only the low 48 bits of g count.
        uint64_t chars = uint64_t{pairs[g & 4095]} | uint64_t{pairs[(g >> 12) & 4095]} << 16 |
                         uint64_t{pairs[(g >> 24) & 4095]} << 32 |
                         uint64_t{pairs[(g >> 36) & 4095]} << 48;
        if constexpr (std::endian::native == std::endian::big) chars = __builtin_bswap64(chars);
        return chars;
    };
    for (size_t g = 0; g < groups; ++g, words += 3, out += 32) {
        // The 192 bits in 48-bit slices: bits 0..47 of the first word, its top 16 with the
        // second's low 32, the second's top 32 with the third's low 16, and the third's top 48.
        const uint64_t chars[4] = {eight(words[0]), eight(words[0] >> 48 | words[1] << 16),
                                   eight(words[1] >> 32 | words[2] << 32), eight(words[2] >> 16)};
        std::memcpy(out, chars, 32);
    }
}

void PackSymbols(const uint64_t* words, size_t groups, char* out) {
#if VELUMO_WIDE_SYMBOLS
    static const bool wide = __builtin_cpu_supports("avx2");
    if (wide && std::endian::native == std::endian::little) {
        packWide(words, groups, out);
        return;
    }
#endif
    PackSymbolsPortable(words, groups, out);
}

}  // namespace velumo
