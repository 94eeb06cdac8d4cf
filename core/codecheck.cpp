#include "codecheck.h"

namespace velumo {

bool DecodedBlockFitsCode(std::string_view decoded, const TDynamicArray& positions, int32_t width) {
    if (width < 1 || decoded.empty() || decoded.back() != '\0') return false;
    const size_t length = decoded.size() - 1;
    const auto w = static_cast<size_t>(width);
    if (length % w != 0 || positions.size() < length) return false;
    // The line width is the longest line plus 1, so the last column of every row is filler.
    for (size_t i = 0; i < length; ++i) {
        const int64_t p = positions[i];
        if (p < 1 || static_cast<uint64_t>(p) > length) return false;
        const auto c = static_cast<uint8_t>(decoded[i]);
        if (static_cast<uint64_t>(p) % w == 0 && (c < 9 || c > 32)) return false;
    }
    return true;
}

}  // namespace velumo
