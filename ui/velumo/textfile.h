// Plain text files as the window loads and exports them: their encoding and the text they hold.
#pragma once

#include <QString>
#include <QStringView>
#include <functional>
#include <string>
#include <string_view>

namespace velumo::ui {

// How a plain text file stores its characters.
enum class TextEncoding { Windows1252, Utf8, Utf8WithBom, Utf16LE, Utf16BE };

// Takes the next piece of a decoded text; a piece is valid only during the call.
using TextPieces = std::function<void(QStringView piece)>;

// How a file's bytes store its text: UTF-16 when they begin with its byte-order mark, UTF-8
// when they are valid UTF-8 and begin with its mark or hold a character beyond ASCII, else
// Windows-1252. Throws Error, naming fileName, for a NUL character, which no text file holds.
TextEncoding detectTextEncoding(std::string_view bytes, const std::string& fileName);

// Hands the text of a file's bytes to take in pieces, every CR LF, lone CR and lone LF made a
// '\n', so that the whole text is never held twice.
void decodeTextFile(std::string_view bytes, TextEncoding encoding, const TextPieces& take);

// The bytes of text, whose lines are separated by '\n', with CR LF breaks in encoding (its
// byte-order mark first where it has one). Throws Error for a character that Windows-1252
// lacks when that is the encoding.
std::string encodeTextFile(QStringView text, TextEncoding encoding);

}  // namespace velumo::ui
