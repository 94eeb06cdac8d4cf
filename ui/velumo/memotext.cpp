#include "memotext.h"

#include <QPlainTextEdit>
#include <QTextDocument>

#include "core/secret.h"
#include "ui/platform/cp1252text.h"

namespace velumo::ui {
namespace {

// Calls visit with each piece of the memo's text between two line breaks, the last one
// included. A break is the end of a paragraph or a line separator, which Shift+Enter types;
// both start a new line on the screen.
template <typename Visit>
void forEachPiece(const QPlainTextEdit& memo, Visit visit) {
    // One copy of the whole text is far cheaper than one per paragraph.
    QString text = memo.document()->toRawText();
    try {
        const QStringView all(text);
        qsizetype begin = 0;
        for (qsizetype i = 0; i <= all.size(); ++i) {
            if (i < all.size() && all[i] != QChar::ParagraphSeparator &&
                all[i] != QChar::LineSeparator) {
                continue;
            }
            visit(all.sliced(begin, i - begin), i == all.size());
            begin = i + 1;
        }
    } catch (...) {
        wipe(text);
        throw;
    }
    wipe(text);
}

// Replaces the memo's whole text and its undo history. The memo's own setPlainText would then
// give the whole text the cursor's character format again, which for plain text is the
// format it already has: a sixth of the time for nothing.
void setPlainDocumentText(QPlainTextEdit& memo, const QString& text) {
    memo.document()->setPlainText(text);
}

}  // namespace

std::vector<std::string> memoLines(const QPlainTextEdit& memo) {
    std::vector<std::string> lines;
    try {
        forEachPiece(memo, [&](QStringView piece, bool last) {
            // An empty last piece only follows a final break, which starts no further line.
            if (last && piece.isEmpty()) return;
            lines.emplace_back();
            appendCp1252(piece, lines.back());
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
        forEachPiece(memo, [&](QStringView piece, bool last) {
            appendCp1252(piece, bytes);
            if (!last) bytes += "\r\n";
        });
    } catch (...) {
        wipe(bytes);
        throw;
    }
    return bytes;
}

void checkMemoText(const QPlainTextEdit& memo) {
    forEachPiece(memo, [](QStringView piece, bool) { checkCp1252(piece); });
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
    setPlainDocumentText(memo, text);
    wipe(text);
}

void overwriteMemoLines(QPlainTextEdit& memo, const QString& text) {
    QTextDocument& document = *memo.document();
    // The undo history keeps removed text; nothing of the memo may be recalled after a save.
    document.setUndoRedoEnabled(false);
    qsizetype lines = 0;
    forEachPiece(memo, [&](QStringView piece, bool last) { lines += !(last && piece.isEmpty()); });
    // Qt keeps a document's text in buffers of its own that cannot be written in place, so
    // the memo takes a new text of as many lines at once: the same outcome as replacing the
    // lines one by one, at a small part of the cost.
    QString overwritten;
    overwritten.reserve(lines * (text.size() + 1));
    for (qsizetype i = 0; i < lines; ++i) {
        if (i > 0) overwritten += u'\n';
        overwritten += text;
    }
    setPlainDocumentText(memo, overwritten);
}

}  // namespace velumo::ui
