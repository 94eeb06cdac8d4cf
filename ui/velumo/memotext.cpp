#include "memotext.h"

#include <QPlainTextDocumentLayout>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QTextDocument>
#include <algorithm>
#include <memory>

#include "core/secret.h"
#include "ui/platform/cp1252text.h"

namespace velumo::ui {
namespace {

// Calls use with the document's whole text, paragraphs and lines ended by separators, and
// wipes that copy afterwards: one copy of the whole text is far cheaper than one per paragraph.
template <typename Use>
void useRawText(const QTextDocument& document, Use use) {
    QString text = document.toRawText();
    try {
        use(QStringView(text));
    } catch (...) {
        wipe(text);
        throw;
    }
    wipe(text);
}

bool isBreak(QChar c) { return c == QChar::ParagraphSeparator || c == QChar::LineSeparator; }

// Calls visit with each piece of a text between two line breaks, the last one included. A
// break is the end of a paragraph or a line separator, which Shift+Enter types; both start a
// new line on the screen.
template <typename Visit>
void forEachPiece(QStringView all, Visit visit) {
    qsizetype begin = 0;
    for (qsizetype i = 0; i <= all.size(); ++i) {
        if (i < all.size() && !isBreak(all[i])) continue;
        visit(all.sliced(begin, i - begin), i == all.size());
        begin = i + 1;
    }
}

template <typename Visit>
void forEachPiece(const QTextDocument& document, Visit visit) {
    useRawText(document, [&](QStringView all) { forEachPiece(all, visit); });
}

qsizetype breakCount(QStringView all) { return std::count_if(all.begin(), all.end(), isBreak); }

// Replaces the memo's whole text and its undo history. The memo's own setPlainText would then
// give the whole text the cursor's character format again, which for plain text is the
// format it already has: a sixth of the time for nothing.
void setPlainDocumentText(QPlainTextEdit& memo, const QString& text) {
    // The document moves a cursor that stands where the text goes in along behind it; the
    // memo's cursor stays at the top instead, as the memo's own setPlainText leaves it,
    // without a move from the end that would measure the whole text.
    QTextCursor cursor = memo.textCursor();
    cursor.setKeepPositionOnInsert(true);
    memo.setTextCursor(cursor);
    memo.document()->setPlainText(text);
    // The cursor's anchor went along to the end: the whole text would be selected, and the
    // first key typed would replace it.
    memo.setTextCursor(QTextCursor(memo.document()));
    memo.document()->setModified(false);
}

}  // namespace

// Builds every string at its final size: a string that grows leaves a copy of what it held in
// the memory it leaves.
std::vector<std::string> memoLines(const QPlainTextEdit& memo) {
    std::vector<std::string> lines;
    try {
        useRawText(*memo.document(), [&](QStringView all) {
            // Short lines live inside the list itself, which must not move either.
            lines.reserve(static_cast<size_t>(breakCount(all)) + 1);
            forEachPiece(all, [&](QStringView piece, bool last) {
                // An empty last piece only follows a final break, which starts no further line.
                if (last && piece.isEmpty()) return;
                lines.emplace_back();
                appendCp1252(piece, lines.back());
            });
        });
    } catch (...) {
        wipe(lines);
        throw;
    }
    return lines;
}

QString memoPlainText(const QPlainTextEdit& memo) {
    QString text = memo.document()->toRawText();
    for (QChar& c : text) {
        if (c == QChar::ParagraphSeparator || c == QChar::LineSeparator) c = u'\n';
    }
    return text;
}

void setMemoPieces(QPlainTextEdit& memo,
                   const std::function<void(const std::function<void(QStringView)>&)>& produce) {
    setPlainDocumentText(memo, QString());
    QTextDocument& document = *memo.document();
    // Without undo, the pieces leave no second copy in the history.
    document.setUndoRedoEnabled(false);
    QTextCursor end(&document);
    produce([&](QStringView piece) {
        if (piece.isEmpty()) return;
        end.movePosition(QTextCursor::End);
        end.insertText(piece.toString());
    });
    document.setUndoRedoEnabled(true);
    memo.setTextCursor(QTextCursor(&document));
    document.setModified(false);
}

void checkMemoText(const QPlainTextEdit& memo) {
    forEachPiece(*memo.document(), [](QStringView piece, bool) { checkCp1252(piece); });
}

void setMemoLines(QPlainTextEdit& memo, const std::vector<std::string>& lines,
                  bool breakAfterLast) {
    qsizetype length = 0;
    for (const auto& line : lines) length += static_cast<qsizetype>(line.size()) + 1;
    QString text(length, Qt::Uninitialized);
    char16_t* next = reinterpret_cast<char16_t*>(text.data());
    for (size_t i = 0; i < lines.size(); ++i) {
        next = cp1252ToUtf16(lines[i], next);
        if (i + 1 < lines.size() || breakAfterLast) *next++ = u'\n';
    }
    text.truncate(next - reinterpret_cast<const char16_t*>(text.constData()));
    setPlainDocumentText(memo, text);
    wipe(text);
}

void overwriteLines(QTextDocument& document, const QString& text) {
    // The undo history keeps removed text; nothing of it may be recalled.
    document.setUndoRedoEnabled(false);
    qsizetype lines = 0;
    forEachPiece(document,
                 [&](QStringView piece, bool last) { lines += !(last && piece.isEmpty()); });
    // Qt keeps a document's text in buffers of its own that cannot be written in place, so
    // the document takes a new text of as many lines at once: the same outcome as replacing
    // the lines one by one, at a small part of the cost.
    QString overwritten;
    overwritten.reserve(lines * (text.size() + 1));
    for (qsizetype i = 0; i < lines; ++i) {
        if (i > 0) overwritten += QChar::LineSeparator;
        overwritten += text;
    }
    document.setPlainText(overwritten);
}

void overwriteAndEmptyMemo(QPlainTextEdit& memo, std::initializer_list<QString> texts) {
    // The memo is emptied by giving it a new document, and the overwriting goes to the one
    // that held the text, freed from its layout: a memo would lay out and split into
    // paragraphs every overwrite line, at ten times the cost of all else a save does
    // beside the codec, for a text no one sees.
    std::unique_ptr<QTextDocument> held(memo.document());
    held->setParent(nullptr);
    auto* empty = new QTextDocument(&memo);
    empty->setDefaultFont(held->defaultFont());
    empty->setDefaultTextOption(held->defaultTextOption());
    empty->setDocumentMargin(held->documentMargin());
    empty->setDocumentLayout(new QPlainTextDocumentLayout(empty));
    memo.setDocument(empty);
    held->setDocumentLayout(nullptr);
    for (const QString& text : texts) overwriteLines(*held, text);
}

}  // namespace velumo::ui
