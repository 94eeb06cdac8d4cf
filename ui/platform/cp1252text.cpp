#include "cp1252text.h"

#include <openssl/crypto.h>

#include <array>

#include "core/cp1252.h"
#include "core/error.h"

namespace velumo::ui {
namespace {

// Every byte of the code page maps into the Basic Multilingual Plane.
const std::array<char16_t, 256>& byteToUnit() {
    static const std::array<char16_t, 256> table = [] {
        std::array<char16_t, 256> t{};
        for (int b = 0; b < 256; ++b) {
            t[b] = static_cast<char16_t>(cp1252ToUnicode(static_cast<uint8_t>(b)));
        }
        return t;
    }();
    return table;
}

// The byte of a code point: most text is ASCII or Latin-1, which keep their values.
std::optional<uint8_t> byteOf(char32_t c) {
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return static_cast<uint8_t>(c);
    return unicodeToCp1252(c);
}

[[noreturn]] void throwUnwritable(char32_t c) {
    const QString code =
        QString::number(static_cast<uint>(c), 16).toUpper().rightJustified(4, u'0');
    throw Error(QStringLiteral("Das Zeichen \u201E%1\u201C (U+%2) lässt sich nicht als "
                               "Windows-1252-Text speichern")
                    .arg(QString::fromUcs4(&c, 1), code)
                    .toStdString());
}

// Calls visit with the byte of every character of text, in order; throws at the first
// character the code page lacks.
template <typename Visit>
void forEachByte(QStringView text, Visit visit) {
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        char32_t c = text[i].unicode();
        if (QChar::isHighSurrogate(c) && i + 1 < n && text[i + 1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(text[i], text[i + 1]);
            ++i;
        }
        const auto b = byteOf(c);
        if (!b) throwUnwritable(c);
        visit(*b);
    }
}

}  // namespace

QString cp1252ToQString(std::string_view bytes) {
    QString text(static_cast<qsizetype>(bytes.size()), Qt::Uninitialized);
    cp1252ToUtf16(bytes, reinterpret_cast<char16_t*>(text.data()));
    return text;
}

char16_t* cp1252ToUtf16(std::string_view bytes, char16_t* out) {
    const auto& table = byteToUnit();
    for (const char b : bytes) *out++ = table[static_cast<uint8_t>(b)];
    return out;
}

void checkCp1252(QStringView text) {
    forEachByte(text, [](uint8_t) {});
}

void appendCp1252(QStringView text, std::string& out) {
    // A character gives at most one byte; growing the string byte by byte would cost more than
    // the conversion.
    const size_t start = out.size();
    out.resize(start + static_cast<size_t>(text.size()));
    char* next = out.data() + start;
    try {
        forEachByte(text, [&next](uint8_t b) { *next++ = static_cast<char>(b); });
    } catch (...) {
        out.resize(static_cast<size_t>(next - out.data()));
        throw;
    }
    out.resize(static_cast<size_t>(next - out.data()));
}

void wipe(QString& s) {
    if (s.isDetached()) OPENSSL_cleanse(s.data(), static_cast<size_t>(s.size()) * sizeof(QChar));
    s.clear();
    s.squeeze();
}

}  // namespace velumo::ui
