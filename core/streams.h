// Bit and symbol streams: bytes to bits, bits to alphabet symbols in lines, and back.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace velumo {

// The 64 characters of the container body; the character at index v stands for the value v.
inline constexpr std::string_view SymbolAlphabet =
    "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ_ ";
static_assert(SymbolAlphabet.size() == 64);

// Body symbols per line; a CR LF follows every complete line.
inline constexpr int32_t kSymbolsPerLine = 81;

// Maps a character code to its symbol value; characters outside the alphabet map to 0.
using DecodeTable = std::array<uint8_t, 256>;

// Fills table from SymbolAlphabet.
void BuildDecodeTable(DecodeTable& table);

// The table of SymbolAlphabet, built once on first use.
const DecodeTable& SymbolDecodeTable();

// Packs bits, least significant first, into symbols of SymbolAlphabet in lines of 81.
class Tverpacker {
public:
    Tverpacker() { Reset(); }
    ~Tverpacker();
    Tverpacker(const Tverpacker&) = delete;
    Tverpacker& operator=(const Tverpacker&) = delete;

    // Empties the text (wiping it) and starts a new symbol on a new line.
    void Reset();
    // Adds one bit to the symbol being assembled.
    void PutBit(bool bit);
    // The text so far plus the partial last symbol, its unfilled high bits 0.
    std::string GetText() const;
    // Symbols written on the current line (0..80).
    int32_t LineCount() const { return lineCount_; }

private:
    std::string text_;
    uint8_t mask_ = 1;
    uint8_t current_ = 0;
    int32_t lineCount_ = 0;
};

// Reads a body of symbols back as bits, skipping control characters.
class Tentpacker {
public:
    // An unpacker at the end of an empty text, reading symbols through table.
    explicit Tentpacker(const DecodeTable& table = SymbolDecodeTable()) : table_(&table) {}
    ~Tentpacker();
    Tentpacker(const Tentpacker&) = delete;
    Tentpacker& operator=(const Tentpacker&) = delete;

    // Starts reading s from its first bit; Eof stays false, also for an empty s.
    void SetText(std::string_view s);
    // The next bit; past the end false, setting Eof.
    bool GetBit();
    // Whether a read has found the end of the text.
    bool Eof() const { return eof_; }
    // 8 per character of the text, line breaks included.
    int64_t BitCount() const { return 8 * static_cast<int64_t>(data_.size()); }

private:
    const DecodeTable* table_;
    std::string data_;
    uint8_t mask_ = 1;
    size_t index_ = 0;
    bool eof_ = true;
};

// Reads the bits of a byte string, least significant first.
class Tbitobj {
public:
    Tbitobj() = default;
    ~Tbitobj();
    Tbitobj(const Tbitobj&) = delete;
    Tbitobj& operator=(const Tbitobj&) = delete;

    // Starts reading s from its first bit; Eof is set at once when s is empty.
    void SetText(std::string_view s);
    // The next bit; past the end false, setting Eof.
    bool GetBit();
    // Whether a read has found the end of the bytes.
    bool Eof() const { return eof_; }
    // 8 per byte.
    int64_t BitCount() const { return 8 * static_cast<int64_t>(data_.size()); }

private:
    std::string data_;
    uint16_t mask_ = 1;
    size_t index_ = 0;
    bool eof_ = true;
};

// Collects bits, least significant first, into bytes.
class Tbyteobj {
public:
    Tbyteobj() { Reset(); }
    ~Tbyteobj();
    Tbyteobj(const Tbyteobj&) = delete;
    Tbyteobj& operator=(const Tbyteobj&) = delete;

    // Empties the bytes (wiping them) and starts a new byte.
    void Reset();
    // Adds one bit to the byte being assembled.
    void PutBit(bool bit);
    // The bytes so far plus the partial last byte, its unfilled high bits 0.
    std::string GetText() const;

private:
    std::string text_;
    uint16_t mask_ = 1;
    uint8_t current_ = 0;
};

}  // namespace velumo
