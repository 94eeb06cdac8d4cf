/*
 * Maps Windows-1252 bytes to Unicode code points through a 32-entry table for 0x80..0x9F, with
 * every other byte standing for the code point of equal value. The reverse lookup and the UTF-8
 * encoder both build on that one mapping.
 */
#include "cp1252.h"

namespace velumo {
namespace {

// 0x80..0x9F; the bytes Windows-1252 leaves unassigned keep their C1 control code point.
constexpr char32_t kHigh[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

}  // namespace

char32_t cp1252ToUnicode(uint8_t byte) {
    return byte >= 0x80 && byte < 0xA0 ? kHigh[byte - 0x80] : char32_t{byte};
}

// Code points 0x80..0x9F pass only when the table holds them as unassigned bytes (such as 0x81),
// because the table is searched linearly.
std::optional<uint8_t> unicodeToCp1252(char32_t codePoint) {
    if (codePoint < 0x80 || (codePoint >= 0xA0 && codePoint <= 0xFF)) {
        return static_cast<uint8_t>(codePoint);
    }
    for (int i = 0; i < 32; ++i) {
        if (kHigh[i] == codePoint) return static_cast<uint8_t>(0x80 + i);
    }
    return std::nullopt;
}

std::string cp1252ToUtf8(std::string_view bytes) {
    std::string out;
    // Each input byte yields one to three output bytes, so the input size is a lower bound.
    out.reserve(bytes.size());
    for (const char ch : bytes) {
        const char32_t c = cp1252ToUnicode(static_cast<uint8_t>(ch));
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

}  // namespace velumo
