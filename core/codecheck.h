// Whether a decoded block has the form that a save under the same code gives it, which tells a
// mistyped access code from the right one.
#pragma once

#include <cstdint>
#include <string_view>

#include "shuffle.h"

namespace velumo {

// True when decoded, laid out with positions in rows of width, has the form of every block a
// save writes: one byte 0 after whole rows, and a filler character (codes 9..32) closing every
// row. Under the code that saved the container that always holds; under another code each of
// them holds only by chance.
bool DecodedBlockFitsCode(std::string_view decoded, const TDynamicArray& positions, int32_t width);

}  // namespace velumo
