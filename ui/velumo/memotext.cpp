#include "memotext.h"

#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextDocument>

#include "core/secret.h"
#include "ui/platform/cp1252text.h"

namespace velumo::ui {
namespace {

// The blocks that are lines: all but an empty last one, which only follows a final break.
template <typename Visit>
void forEachLine(const QTextDocument& document, Visit visit) {
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        if (!block.next().isValid() && block.length() <= 1) break;
        visit(block);
    }
}

// Hands the text of a block to use and wipes that copy afterwards, on errors too.
template <typename Use>
void useBlockText(const QTextBlock& block, Use use) {
    QString text = block.text();
    try {
        use(QStringView(text));
    } catch (...) {
        wipe(text);
        throw;
    }
    wipe(text);
}

}  // namespace

std::vector<std::string> memoLines(const QPlainTextEdit& memo) {
    std::vector<std::string> lines;
    try {
        forEachLine(*memo.document(), [&](const QTextBlock& block) {
            lines.emplace_back();
            useBlockText(block, [&](QStringView text) { appendCp1252(text, lines.back()); });
        });
    } catch (...) {
        wipe(lines);
        throw;
    }
    return lines;
}

std::string memoText(const QPlainTextEdit& memo) {
    std::string bytes;
    try {
        for (QTextBlock block = memo.document()->begin(); block.isValid(); block = block.next()) {
            if (block != memo.document()->begin()) bytes += "\r\n";
            useBlockText(block, [&](QStringView text) { appendCp1252(text, bytes); });
        }
    } catch (...) {
        wipe(bytes);
        throw;
    }
    return bytes;
}

void checkMemoText(const QPlainTextEdit& memo) {
    for (QTextBlock block = memo.document()->begin(); block.isValid(); block = block.next()) {
        useBlockText(block, [](QStringView text) { checkCp1252(text); });
    }
}

void setMemoLines(QPlainTextEdit& memo, const std::vector<std::string>& lines,
                  bool breakAfterLast) {
    size_t length = 0;
    for (const auto& line : lines) length += line.size() + 1;
    std::string joined;
    joined.reserve(length);
    for (size_t i = 0; i < lines.size(); ++i) {
        joined += lines[i];
        if (i + 1 < lines.size() || breakAfterLast) joined += '\n';
    }
    QString text = cp1252ToQString(joined);
    wipe(joined);
    memo.setPlainText(text);
    wipe(text);
}

void overwriteMemoLines(QPlainTextEdit& memo, const QString& text) {
    QTextDocument& document = *memo.document();
    // The undo history keeps removed text; nothing of the memo may be recalled after a save.
    document.setUndoRedoEnabled(false);
    qsizetype lines = 0;
    forEachLine(document, [&](const QTextBlock&) { ++lines; });
    // Qt keeps a document's text in buffers of its own that cannot be written in place, so
    // the memo takes a new text of as many lines at once: the same outcome as replacing the
    // lines one by one, at a small part of the cost.
    QString overwritten;
    overwritten.reserve(lines * (text.size() + 1));
    for (qsizetype i = 0; i < lines; ++i) {
        if (i > 0) overwritten += u'\n';
        overwritten += text;
    }
    memo.setPlainText(overwritten);
}

}  // namespace velumo::ui
