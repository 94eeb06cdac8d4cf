#include "containerformat.h"

#include <bit>
#include <cstring>
#include <limits>

namespace velumo {
namespace {

constexpr int32_t kDefaultWidth = 120;

// Index of the first byte below 14 (NUL, CR and LF among them) at or after i, or n.
size_t nextLowByte(const char* s, size_t i, size_t n) {
    constexpr uint64_t kOnes = 0x0101010101010101ull;
    constexpr uint64_t kHigh = 0x8080808080808080ull;
    for (; i + 8 <= n; i += 8) {
        uint64_t x;
        std::memcpy(&x, s + i, 8);
        // Flags bytes below 14; the lowest flag is always exact, which is all that is used.
        const uint64_t low = (x - 14 * kOnes) & ~x & kHigh;
        if (low != 0) return i + static_cast<size_t>(std::countr_zero(low) / 8);
    }
    while (i < n && static_cast<uint8_t>(s[i]) >= 14) ++i;
    return i;
}

// Calls onLine(line) for each line of text in order, up to its first NUL byte.
template <typename OnLine>
void forEachLine(std::string_view text, OnLine&& onLine) {
    const char* s = text.data();
    const size_t n = text.size();
    size_t start = 0;
    size_t i = 0;
    for (;;) {
        i = nextLowByte(s, i, n);
        if (i == n || s[i] == '\0') {
            if (i > start) onLine(text.substr(start, i - start));
            return;
        }
        if (s[i] == '\r' || s[i] == '\n') {
            onLine(text.substr(start, i - start));
            i += s[i] == '\r' && i + 1 < n && s[i + 1] == '\n' ? 2 : 1;
            start = i;
        } else {
            ++i;
        }
    }
}

}  // namespace

std::string ContainerFileName(const std::string& programPath) {
    std::string name = programPath.substr(programPath.rfind('/') + 1);
    const size_t dot = name.rfind('.');
    if (dot != name.npos) name.erase(dot);
    return name + ".txt";
}

std::string ContainerSavePath(const std::string& programPath) {
    return programPath.substr(0, programPath.rfind('/') + 1) + ContainerFileName(programPath);
}

std::vector<std::string> SplitLines(std::string_view text) {
    // Short lines live inside the list itself, which therefore must not move while it fills.
    size_t count = 0;
    forEachLine(text, [&](std::string_view) { ++count; });
    std::vector<std::string> lines;
    lines.reserve(count);
    forEachLine(text, [&](std::string_view line) { lines.emplace_back(line); });
    return lines;
}

std::string JoinLinesWithCrLf(std::string_view text) {
    // Built at its final size, so that no shorter copy is left behind in freed memory.
    size_t size = 0;
    forEachLine(text, [&](std::string_view line) { size += line.size() + 2; });
    std::string joined;
    joined.reserve(size);
    forEachLine(text, [&](std::string_view line) {
        joined.append(line);
        joined.append("\r\n");
    });
    return joined;
}

bool IsContainerHeaderLine(std::string_view line) {
    const auto headerCharacter = [](char c) { return c >= '0' && c <= 'o'; };
    if (line.size() < 3 || !headerCharacter(line[0]) || !headerCharacter(line[1])) return false;
    size_t digits = 2;
    while (digits < line.size() && line[digits] >= '0' && line[digits] <= '9') ++digits;
    return digits > 2 && line[2] != '0' && line.substr(digits) == kHeaderSentence;
}

void HeaderWidth::put(char c) {
    switch (field_) {
        case Field::HeaderCharacters:
            if (++headerCharacters_ == 2) field_ = Field::Blanks;
            return;
        case Field::Blanks:
            if (c == ' ') return;
            field_ = Field::Digits;
            if (c == '+' || c == '-') {
                negative_ = c == '-';
                return;
            }
            [[fallthrough]];
        case Field::Digits: {
            if (c == ';') {
                field_ = anyDigit_ ? Field::Read : Field::Invalid;
                return;
            }
            const int64_t limit = negative_ ? -int64_t{std::numeric_limits<int32_t>::min()}
                                            : int64_t{std::numeric_limits<int32_t>::max()};
            if (c < '0' || c > '9') {
                field_ = Field::Invalid;
                return;
            }
            anyDigit_ = true;
            magnitude_ = magnitude_ * 10 + (c - '0');
            if (magnitude_ > limit) field_ = Field::Invalid;
            return;
        }
        case Field::Read:
        case Field::Invalid:
            return;
    }
}

int32_t HeaderWidth::value() const {
    if (field_ != Field::Read) return kDefaultWidth;
    return static_cast<int32_t>(negative_ ? -magnitude_ : magnitude_);
}

}  // namespace velumo
