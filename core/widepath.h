// Paths between the program's UTF-8 strings and Windows' wide-character file functions.
#pragma once

#include <string>

namespace velumo {

// The UTF-16 form of a UTF-8 path, for the wide ("W") functions of Windows.
std::wstring WidePath(const std::string& utf8);

// The UTF-8 form of a UTF-16 path.
std::string Utf8Path(const std::wstring& wide);

}  // namespace velumo
