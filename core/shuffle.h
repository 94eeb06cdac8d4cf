// The position shuffle: a permutation of the text block driven by the access code alone.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "password.h"

namespace velumo {

// Dynamic array of signed 32-bit integers, indexed from 0: the position table.
using TDynamicArray = std::vector<int32_t>;

// Replaces table with the position table for n characters (n + 1 entries, the last 0).
void ShufflePositions(int32_t n, const TPassword& password, TDynamicArray& table);

// The scrambled block: its character i is block's character at 1-based position table[i].
std::string ApplyPositions(std::string_view block, const TDynamicArray& table);

}  // namespace velumo
