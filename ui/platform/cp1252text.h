// Windows-1252 bytes shown as Qt text, and Qt text written back as Windows-1252 bytes.
#pragma once

#include <QString>
#include <QStringView>
#include <string>
#include <string_view>

#include "core/secret.h"

namespace velumo::ui {

// The text of Windows-1252 bytes.
QString cp1252ToQString(std::string_view bytes);

// Writes the UTF-16 units of Windows-1252 bytes from out on, one per byte; returns the end.
char16_t* cp1252ToUtf16(std::string_view bytes, char16_t* out);

// Throws Error naming the first character of text that Windows-1252 has no byte for.
void checkCp1252(QStringView text);

// Appends the Windows-1252 bytes of text to out; throws Error as checkCp1252 does, leaving out
// with the bytes of the characters before the one that failed.
void appendCp1252(QStringView text, std::string& out);

// Overwrites the characters of s when no other string shares them, then empties it.
void wipe(QString& s);
using velumo::wipe;

}  // namespace velumo::ui
