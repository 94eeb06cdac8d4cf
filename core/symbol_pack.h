// Turns body bits into symbols of SymbolAlphabet in bulk, 32 symbols from every three words.
#pragma once

#include <cstddef>
#include <cstdint>

namespace velumo {

// Writes the 32 x groups symbols that the bits of 3 x groups words give, six bits a symbol,
// every word's bits lowest first, to out; uses wide vector instructions where the processor
// has them.
void PackSymbols(const uint64_t* words, size_t groups, char* out);

// PackSymbols with plain integer instructions only.
void PackSymbolsPortable(const uint64_t* words, size_t groups, char* out);

}  // namespace velumo
