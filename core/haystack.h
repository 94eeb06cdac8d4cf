// The haystack codec: hides every bit of the scrambled block among key-dependent random bits.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "password.h"

namespace velumo {

// The display that follows an encoding or decoding (the main window's progress bar).
class ProgressSink {
public:
    virtual ~ProgressSink() = default;
    // Sets the value that stands for a full display.
    virtual void Max(int32_t max) = 0;
    // Sets the value shown, 0..Max.
    virtual void Position(int32_t position) = 0;
    // Shows or hides the display.
    virtual void Visible(bool visible) = 0;

    // The smallest move of the position worth a report, asked once after Max; 0 asks for every
    // value. The codec has a value at every cycle of the code, a million times for a large
    // text, and reports only moves of at least this much, and the full display.
    virtual int32_t Step() const { return 0; }
};

// The weights of KeySum, by distance from the start position, repeating after eleven. Each
// character adds (code - 31) x its weight bits to the lead-in, so their size sets its length:
// with these (14.5 on average) each letter of a code adds about a thousand random bits, so a
// 16-letter code hides the first step behind some 16,000 bits. A code of control characters
// can make the sum negative, and then there is no lead-in at all.
inline constexpr std::array<int32_t, 11> KeyWeights = {2, 3, 5, 7, 11, 13, 17, 19, 23, 29, 31};

// The weighted sum of the access code read from position start + 1 on, cycling.
int32_t KeySum(const TPassword& password, int32_t start);

// The container text (header line and body) for a scrambled block under the access code.
// Throws Error for an empty access code.
std::string HaystackEncode(std::string_view block, const TPassword& password, int32_t width,
                           ProgressSink* sink = nullptr);

// Takes each completed piece of a container text in order; a piece is valid only during the call.
using TextPieces = std::function<void(std::string_view piece)>;

// HaystackEncode handing the container text to put piece by piece, header line first, so that
// it never has to be held whole. Throws Error for an empty access code, before any piece.
void HaystackEncodePieces(std::string_view block, const TPassword& password, int32_t width,
                          const TextPieces& put, ProgressSink* sink = nullptr);

// The decoded block (the scrambled block and one byte 0 under the right code) of a container
// text. Throws Error for an empty access code or a header that cannot be decoded.
std::string HaystackDecode(std::string_view text, const TPassword& password,
                           ProgressSink* sink = nullptr);

// Reads the next bytes of a container body into `into`, at most room of them, and returns how
// many; 0 only at the body's end.
using BodyReader = std::function<size_t(char* into, size_t room)>;

// HaystackDecode for a container text whose first two characters are header and whose body,
// some bodySize bytes (which only the progress shown relies on), read hands over piece by piece,
// so that it is never held whole.
std::string HaystackDecodePieces(std::array<char, 2> header, const BodyReader& read,
                                 int64_t bodySize, const TPassword& password,
                                 ProgressSink* sink = nullptr);

}  // namespace velumo
