#include "textblock.h"

#include <algorithm>
#include <limits>

#include "error.h"
#include "random.h"
#include "secret.h"

namespace velumo {
namespace {

// Positions are signed 32-bit numbers, so no block may hold more characters than they reach.
constexpr int64_t kMaxBlock = std::numeric_limits<int32_t>::max() - 1;

[[noreturn]] void tooLarge() { throw Error("Der Text ist zu groß zum Verschlüsseln"); }

}  // namespace

int32_t BlockWidth(const std::vector<std::string>& lines) {
    size_t longest = 0;
    for (const auto& line : lines) longest = std::max(longest, line.size());
    if (longest >= static_cast<size_t>(kMaxBlock)) tooLarge();
    return static_cast<int32_t>(longest) + 1;
}

std::string BuildBlock(const std::vector<std::string>& lines, int32_t width) {
    if (width <= 0 || lines.empty()) return {};
    if (static_cast<int64_t>(lines.size()) > kMaxBlock / width) tooLarge();
    const auto w = static_cast<size_t>(width);

    std::string filler(w, '*');
    WipeOnExit wipeFiller(filler);
    std::string block;
    block.reserve(lines.size() * w);  // exact, so no copy of the text is left behind by growth
    try {
        for (const auto& line : lines) {
            const size_t kept = std::min(line.size(), w);
            for (size_t i = 0; i < w - kept; ++i) filler[i] = static_cast<char>(RandomInt(24) + 9);
            block.append(line, 0, kept);
            block.append(filler, 0, w - kept);
        }
    } catch (...) {
        wipe(block);
        throw;
    }
    return block;
}

std::vector<std::string> RebuildLines(std::string_view decoded, const TDynamicArray& positions,
                                      int32_t width) {
    std::vector<std::string> lines;
    if (decoded.size() < 2) return lines;
    const size_t length = decoded.size() - 1;

    std::string text(length, '\0');
    WipeOnExit wipeText(text);
    const size_t placed = std::min(length, positions.size());
    for (size_t i = 0; i < placed; ++i) {
        const int64_t p = positions[i];
        if (p >= 1 && static_cast<uint64_t>(p) <= length) text[p - 1] = decoded[i];
    }

    // A width of 0 or less closes a line after every position.
    const size_t group = width <= 0 ? 1 : static_cast<size_t>(width);
    const std::string_view rows(text);
    lines.reserve(length / group);
    try {
        for (size_t start = 0; start + group <= length; start += group) {
            // Filler (codes 9..32) only ever follows a line, so a row's line ends at its last
            // character above 32; a tab before that point is the user's own.
            const std::string_view row = rows.substr(start, group);
            size_t end = row.size();
            while (end > 0 && static_cast<uint8_t>(row[end - 1]) <= 32) --end;
            lines.emplace_back(row.substr(0, end));
        }
    } catch (...) {
        wipe(lines);
        throw;
    }
    return lines;
}

}  // namespace velumo
