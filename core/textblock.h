// The text block: lines padded with random filler to one width and joined, and back again.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "shuffle.h"

namespace velumo {

// The line width for the given lines: the longest line plus 1 (1 when there are none).
int32_t BlockWidth(const std::vector<std::string>& lines);

// The text block: every line followed by random filler (codes 9..32) up to width characters.
std::string BuildBlock(const std::vector<std::string>& lines, int32_t width);

// The lines of a decoded block put back in text order: each row up to its last character
// above 32, so the filler after a line is dropped, and with it any blanks the line ended in.
std::vector<std::string> RebuildLines(std::string_view decoded, const TDynamicArray& positions,
                                      int32_t width);

}  // namespace velumo
