// Plain text files as the window loads and exports them: their encoding and the text they hold.
#pragma once

#include <QString>
#include <QStringView>
#include <string>
#include <string_view>

namespace velumo::ui {

// How a plain text file stores its characters.
enum class TextEncoding { Windows1252, Utf8, Utf8WithBom, Utf16LE, Utf16BE };

// The text of a file and how it was stored.
struct TextFileContents {
    QString text;  // lines separated by '\n'
    TextEncoding encoding = TextEncoding::Windows1252;
};

// Decodes a file's bytes: UTF-16 when it begins with its byte-order mark, UTF-8 when it is
// valid UTF-8 with a character beyond ASCII or begins with its mark, else Windows-1252. CR LF,
// a lone CR and a lone LF each end a line. Throws Error, naming fileName, for a NUL character,
// which no text file holds.
TextFileContents decodeTextFile(std::string_view bytes, const std::string& fileName);

// The bytes of text, whose lines are separated by '\n', with CR LF breaks in encoding (its
// byte-order mark first where it has one). Throws Error for a character that Windows-1252
// lacks when that is the encoding.
std::string encodeTextFile(QStringView text, TextEncoding encoding);

}  // namespace velumo::ui
