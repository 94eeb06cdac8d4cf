// Windows-1252 bytes to Unicode and back, for what the windows show and the keyboard gives.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace velumo {

// The Unicode code point of a Windows-1252 byte (the five unassigned bytes map to C1 controls).
char32_t cp1252ToUnicode(uint8_t byte);

// The Windows-1252 byte of a code point, or nothing when the code page has none.
std::optional<uint8_t> unicodeToCp1252(char32_t codePoint);

// Windows-1252 bytes as UTF-8.
std::string cp1252ToUtf8(std::string_view bytes);

}  // namespace velumo
