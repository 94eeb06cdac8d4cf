#include "textfile.h"

#include <QStringDecoder>

#include "core/error.h"
#include "core/secret.h"
#include "ui/platform/cp1252text.h"

namespace velumo::ui {
namespace {

bool startsWith(std::string_view bytes, std::string_view mark) { return bytes.starts_with(mark); }

// Whether bytes are well-formed UTF-8 holding at least one character beyond ASCII.
bool isUtf8BeyondAscii(std::string_view bytes) {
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
            return false;
        }
        if (i + more >= bytes.size()) return false;
        for (size_t k = 1; k <= more; ++k) {
            const auto c = static_cast<uint8_t>(bytes[i + k]);
            if ((c & 0xC0) != 0x80) return false;
            cp = cp << 6 | (c & 0x3F);
        }
        // Overlong forms, surrogates and values beyond Unicode are not UTF-8.
        static constexpr char32_t kLeast[] = {0, 0x80, 0x800, 0x10000};
        if (cp < kLeast[more] || (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) return false;
        beyond = true;
        i += more + 1;
    }
    return beyond;
}

// Decodes with Qt's decoder; false when the bytes are not well-formed in that encoding.
bool decodeWith(QStringConverter::Encoding encoding, std::string_view bytes, QString& text) {
    QStringDecoder decoder(encoding, QStringDecoder::Flag::Stateless);
    text = decoder.decode(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
    return !decoder.hasError();
}

// Makes every CR LF and lone CR a '\\n', in place.
void unifyBreaks(QString& text) {
    char16_t* s = reinterpret_cast<char16_t*>(text.data());
    const qsizetype n = text.size();
    qsizetype out = 0;
    for (qsizetype i = 0; i < n; ++i) {
        if (s[i] == u'\r') {
            s[out++] = u'\n';
            if (i + 1 < n && s[i + 1] == u'\n') ++i;
        } else {
            s[out++] = s[i];
        }
    }
    text.truncate(out);
}

}  // namespace

TextFileContents decodeTextFile(std::string_view bytes, const std::string& fileName) {
    TextFileContents file;
    const auto notText = [&] {
        wipe(file.text);
        return Error("Die Datei " + fileName +
                     " ist keine Textdatei (sie enthält Nullbytes) und wird nicht geladen");
    };
    bool decoded = false;
    if (startsWith(bytes, "\xFF\xFE") || startsWith(bytes, "\xFE\xFF")) {
        const bool little = bytes[0] == '\xFF';
        file.encoding = little ? TextEncoding::Utf16LE : TextEncoding::Utf16BE;
        decoded = decodeWith(little ? QStringConverter::Utf16LE : QStringConverter::Utf16BE,
                             bytes.substr(2), file.text);
    } else if (bytes.find('\0') != std::string_view::npos) {
        throw notText();
    } else if (startsWith(bytes, "\xEF\xBB\xBF")) {
        file.encoding = TextEncoding::Utf8WithBom;
        decoded = decodeWith(QStringConverter::Utf8, bytes.substr(3), file.text);
    } else if (isUtf8BeyondAscii(bytes)) {
        file.encoding = TextEncoding::Utf8;
        decoded = decodeWith(QStringConverter::Utf8, bytes, file.text);
    }
    if (!decoded) {
        wipe(file.text);
        file.encoding = TextEncoding::Windows1252;
        file.text = cp1252ToQString(bytes);
    }
    if (file.text.contains(QChar(u'\0'))) throw notText();
    unifyBreaks(file.text);
    return file;
}

std::string encodeTextFile(QStringView text, TextEncoding encoding) {
    QString withBreaks;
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
