// The characters a key event types, as Windows-1252 codes, handed on one at a time.
#pragma once

#include <QKeyEvent>
#include <QString>
#include <cstdint>
#include <optional>

#include "core/cp1252.h"

namespace velumo::ui {

// The control code of a key that types one even where the event carries no text.
std::optional<uint8_t> controlCodeOfKey(int key);

// Calls enter(code) for every character the key event types that Windows-1252 has, in order;
// characters outside the code page are dropped. Backspace, Tab and Escape type their control
// codes even when the event has no text. Delete types nothing: it is an editing key.
template <typename Enter>
void forEachTypedCode(const QKeyEvent& event, Enter&& enter) {
    if (event.key() == Qt::Key_Delete) return;
    const QString text = event.text();
    if (text.isEmpty()) {
        if (const auto code = controlCodeOfKey(event.key())) enter(*code);
        return;
    }
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t codePoint = text[i].unicode();
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            codePoint = QChar::surrogateToUcs4(text[i], text[i + 1]);
            ++i;
        }
        if (const auto code = unicodeToCp1252(codePoint)) enter(*code);
    }
}

}  // namespace velumo::ui
