/*
 * Detects the encoding of a text file's bytes, decodes them into UTF-16 pieces with unified line
 * breaks, and encodes text back into bytes with CR LF breaks. detectTextEncoding picks UTF-16 by
 * its byte-order mark and refuses other files that hold NUL bytes. Otherwise it tells UTF-8 from
 * Windows-1252 by checking the UTF-8 form. decodeTextFile decodes 1 MiB at a time and passes every
 * piece through a BreakUnifier, which carries a pending CR from one piece to the next and wipes
 * each piece once the caller's TextPieces has taken it. encodeTextFile wipes its intermediate
 * buffers on success and on exceptions.
 */
#include "textfile.h"

#include <QStringDecoder>

#include "core/error.h"
#include "core/secret.h"
#include "ui/platform/cp1252text.h"

namespace velumo::ui {
namespace {

constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";
constexpr size_t kPiece = size_t{1} << 20;

enum class Utf8Form { Ascii, BeyondAscii, Invalid };

// Whether bytes are ASCII, well-formed UTF-8 beyond it, or neither.
Utf8Form utf8FormOf(std::string_view bytes) {
    bool beyond = false;
    for (size_t i = 0; i < bytes.size();) {
        const auto b = static_cast<uint8_t>(bytes[i]);
        if (b < 0x80) {
            ++i;
            continue;
        }
        size_t more = 0;
        char32_t cp = 0;
        if ((b & 0xE0) == 0xC0) {
            more = 1;
            cp = b & 0x1F;
        } else if ((b & 0xF0) == 0xE0) {
            more = 2;
            cp = b & 0x0F;
        } else if ((b & 0xF8) == 0xF0) {
            more = 3;
            cp = b & 0x07;
        } else {
            return Utf8Form::Invalid;
        }
        // The sequence needs bytes i to i + more, so a lead byte too close to the end is rejected:
        // C3 as the last byte gives i + 1 == size.
        if (i + more >= bytes.size()) return Utf8Form::Invalid;
        for (size_t k = 1; k <= more; ++k) {
            const auto c = static_cast<uint8_t>(bytes[i + k]);
            if ((c & 0xC0) != 0x80) return Utf8Form::Invalid;
            cp = cp << 6 | (c & 0x3F);
        }
        // Overlong forms, surrogates and values beyond Unicode are not UTF-8.
        static constexpr char32_t kLeast[] = {0, 0x80, 0x800, 0x10000};
        // C0 80 decodes to 0, which is below 0x80 and so overlong.
        if (cp < kLeast[more] || (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) {
            return Utf8Form::Invalid;
        }
        beyond = true;
        i += more + 1;
    }
    return beyond ? Utf8Form::BeyondAscii : Utf8Form::Ascii;
}

bool hasNulUnit(std::string_view utf16) {
    // Only whole two-byte units are tested, so a zero byte within a non-zero unit does not count.
    for (size_t i = 0; i + 1 < utf16.size(); i += 2) {
        if (utf16[i] == 0 && utf16[i + 1] == 0) return true;
    }
    return false;
}

// Hands pieces on with every CR LF and lone CR made a '\n', also where a piece ends between
// the CR and the LF.
class BreakUnifier {
public:
    explicit BreakUnifier(const TextPieces& take) : take_(take) {}
    void put(QString& piece) {
        char16_t* s = reinterpret_cast<char16_t*>(piece.data());
        qsizetype out = 0;
        for (qsizetype i = 0; i < piece.size(); ++i) {
            // Skip is decided before afterCr_ is updated. For "a\r" followed by "\nb", the first
            // piece yields "a\n" and the second drops its leading '\n', yielding "b".
            const bool skip = afterCr_ && s[i] == u'\n';
            afterCr_ = s[i] == u'\r';
            if (skip) continue;
            s[out++] = afterCr_ ? u'\n' : s[i];
        }
        take_(QStringView(piece).first(out));
        wipe(piece);
    }

private:
    const TextPieces& take_;
    bool afterCr_ = false;
};

}  // namespace

TextEncoding detectTextEncoding(std::string_view bytes, const std::string& fileName) {
    if (bytes.starts_with("\xFF\xFE") || bytes.starts_with("\xFE\xFF")) {
        // A marked file that holds a zero unit falls through to the throw below.
        if (!hasNulUnit(bytes.substr(2))) {
            return bytes[0] == '\xFF' ? TextEncoding::Utf16LE : TextEncoding::Utf16BE;
        }
    } else if (bytes.find('\0') == std::string_view::npos) {
        if (bytes.starts_with(kUtf8Mark)) {
            // When the text after a UTF-8 mark is malformed, the file is read as Windows-1252, and
            // the mark's bytes become part of the text.
            if (utf8FormOf(bytes.substr(3)) != Utf8Form::Invalid) return TextEncoding::Utf8WithBom;
            return TextEncoding::Windows1252;
        }
        // Pure ASCII is read as Windows-1252, which decodes it to the same characters.
        return utf8FormOf(bytes) == Utf8Form::BeyondAscii ? TextEncoding::Utf8
                                                          : TextEncoding::Windows1252;
    }
    throw Error("Die Datei " + fileName +
                " ist keine Textdatei (sie enthält Nullbytes) und wird nicht geladen");
}

void decodeTextFile(std::string_view bytes, TextEncoding encoding, const TextPieces& take) {
    BreakUnifier unifier(take);
    if (encoding == TextEncoding::Windows1252) {
        for (size_t at = 0; at < bytes.size(); at += kPiece) {
            QString piece = cp1252ToQString(bytes.substr(at, kPiece));
            unifier.put(piece);
        }
        return;
    }
    QStringConverter::Encoding qtEncoding = QStringConverter::Utf8;
    if (encoding == TextEncoding::Utf16LE) qtEncoding = QStringConverter::Utf16LE;
    if (encoding == TextEncoding::Utf16BE) qtEncoding = QStringConverter::Utf16BE;
    // The mark is not part of the text; the decoder keeps what a piece ends inside.
    if (encoding == TextEncoding::Utf8WithBom) bytes.remove_prefix(kUtf8Mark.size());
    if (encoding == TextEncoding::Utf16LE || encoding == TextEncoding::Utf16BE) {
        bytes.remove_prefix(2);
    }
    // The mark is already removed, so ConvertInitialBom keeps a further U+FEFF at the start as a
    // character instead of dropping it.
    QStringDecoder decoder(qtEncoding, QStringConverter::Flag::ConvertInitialBom);
    for (size_t at = 0; at < bytes.size(); at += kPiece) {
        const std::string_view part = bytes.substr(at, kPiece);
        QString piece =
            decoder.decode(QByteArrayView(part.data(), static_cast<qsizetype>(part.size())));
        unifier.put(piece);
    }
}

std::string encodeTextFile(QStringView text, TextEncoding encoding) {
    QString withBreaks;
    // One extra unit for each '\n', which gains a CR.
    withBreaks.reserve(text.size() + text.count(u'\n') + 1);
    for (const QChar c : text) {
        if (c == u'\n') withBreaks += u'\r';
        withBreaks += c;
    }
    std::string bytes;
    try {
        switch (encoding) {
            case TextEncoding::Windows1252:
                appendCp1252(withBreaks, bytes);
                break;
            case TextEncoding::Utf8:
            case TextEncoding::Utf8WithBom: {
                if (encoding == TextEncoding::Utf8WithBom) bytes = "\xEF\xBB\xBF";
                QByteArray utf8 = withBreaks.toUtf8();
                bytes.append(utf8.constData(), static_cast<size_t>(utf8.size()));
                OPENSSL_cleanse(utf8.data(), static_cast<size_t>(utf8.size()));
                break;
            }
            case TextEncoding::Utf16LE:
            case TextEncoding::Utf16BE: {
                const bool little = encoding == TextEncoding::Utf16LE;
                bytes.reserve(2 * static_cast<size_t>(withBreaks.size()) + 2);
                bytes = little ? "\xFF\xFE" : "\xFE\xFF";
                for (const QChar c : withBreaks) {
                    // Each UTF-16 unit is written as it stands, so a surrogate pair becomes two
                    // units in order.
                    const auto lo = static_cast<char>(c.unicode() & 0xFF);
                    const auto hi = static_cast<char>(c.unicode() >> 8);
                    bytes += little ? lo : hi;
                    bytes += little ? hi : lo;
                }
                break;
            }
        }
    } catch (...) {
        wipe(withBreaks);
        wipe(bytes);
        throw;
    }
    wipe(withBreaks);
    return bytes;
}

}  // namespace velumo::ui
