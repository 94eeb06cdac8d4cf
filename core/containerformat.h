// The container's form: its file name beside the program, its lines, and the width that its
// header line gives.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "error.h"

namespace velumo {

// The error for a container file that holds no line at all, so no header.
class EmptyContainerError : public Error {
public:
    // The error for the file fileName.
    explicit EmptyContainerError(const std::string& fileName)
        : Error("Der Index der Liste überschreitet das Maximum (0): die Datei " + fileName +
                " ist leer") {}
};

// The error for a file that does not begin with the header line of a container, such as a plain
// text or a damaged container.
class NotAContainerError : public Error {
public:
    // The error for the file fileName.
    explicit NotAContainerError(const std::string& fileName)
        : Error("Datei " + fileName +
                " ist kein Container dieses Programms: ihre erste Zeile ist nicht die Kopfzeile, "
                "die es schreibt (vielleicht eine gewöhnliche Textdatei oder eine beschädigte "
                "Datei)") {}
};

// The container's name: the program file's name with its extension replaced by ".txt".
std::string ContainerFileName(const std::string& programPath);

// The program file's folder followed by ContainerFileName.
std::string ContainerSavePath(const std::string& programPath);

// Cuts a text at CR LF, lone CR and lone LF; a NUL byte ends the text.
std::vector<std::string> SplitLines(std::string_view text);

// The lines of a text, as SplitLines cuts them, each followed by CR LF.
std::string JoinLinesWithCrLf(std::string_view text);

// The fixed sentence that ends every header line, after the width.
inline constexpr std::string_view kHeaderSentence =
    "; Vielleicht ist eine Nadel im Heuhaufen, vielleicht ist es Sand";

// True when line (without its break) has the form of the header lines this program writes: two
// header characters "0" to "o", the width in digits without a leading zero, the fixed sentence.
bool IsContainerHeaderLine(std::string_view line);

// The width a header line gives, read character by character as the line arrives: the field
// between the two header characters and the first ";" after them, leading blanks allowed,
// holds a decimal number with an optional sign that fits in 32 bits; otherwise the width is 120.
class HeaderWidth {
public:
    // Takes the header line's next character.
    void put(char c);
    // The width, the characters put so far being the whole line.
    int32_t value() const;

private:
    enum class Field { HeaderCharacters, Blanks, Digits, Read, Invalid };

    Field field_ = Field::HeaderCharacters;
    int headerCharacters_ = 0;
    bool negative_ = false;
    bool anyDigit_ = false;
    int64_t magnitude_ = 0;
};

}  // namespace velumo
