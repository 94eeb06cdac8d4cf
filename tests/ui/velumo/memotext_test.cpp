/*
 * Tests two memo helpers: overwriteLines must replace every line of a document with one text and
 * clear its undo and redo history, and overwriteAndEmptyMemo must overwrite a memo's held document
 * once per given text, in order, then destroy it and leave the memo empty, history-free and
 * editable.
 */
#include "ui/velumo/memotext.h"

#include <gtest/gtest.h>

#include <QPlainTextDocumentLayout>
#include <QPlainTextEdit>
#include <QTest>
#include <QTextDocument>

namespace velumo::ui {
namespace {

// n copies of text as n lines of a document's raw text.
QString linesOf(const QString& text, int n) {
    // For n of 0 the join is an empty string, which matches the empty case.
    QStringList lines;
    for (int i = 0; i < n; ++i) lines << text;
    return lines.join(QChar::LineSeparator);
}

TEST(OverwriteLines, GivesEveryLineTheTextAndForgetsTheOldOne) {
    const struct {
        QString text;
        int lines;
    } cases[] = {
        {QString(), 0},
        {QStringLiteral("a"), 1},
        {QStringLiteral("a\nbb\n"), 2},  // a final break starts no further line
        {QStringLiteral("a\n\nc"), 3},
        {u"a\u2028b"_qs, 2},  // Shift+Enter's line separator
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        QTextDocument document;
        document.setPlainText(c.text);
        // An edit taken back: the history could bring it again.
        QTextCursor(&document).insertText(QStringLiteral("x"));
        document.undo();
        // Requiring a redo step first keeps the final history check from passing on a document
        // that never had any.
        ASSERT_TRUE(document.isRedoAvailable());
        overwriteLines(document, QStringLiteral("123456789 "));
        // The line count must survive, so "a\n\nc" gives three copies, the empty middle line
        // included.
        EXPECT_EQ(document.toRawText(), linesOf(QStringLiteral("123456789 "), c.lines));
        EXPECT_FALSE(document.isUndoAvailable() || document.isRedoAvailable());
    }
}

TEST(OverwriteAndEmptyMemo, OverwritesTheHeldTextInTurnAndLeavesAWorkingEmptyMemo) {
    QPlainTextEdit memo;
    memo.setLineWrapMode(QPlainTextEdit::NoWrap);
    memo.setPlainText(QStringLiteral("erste Zeile\nzweite Zeile\n"));
    // Typing adds an undo step to the held document, which the helper must not leave behind.
    QTest::keyClicks(&memo, QStringLiteral("getippt"));
    QTextDocument* held = memo.document();
    const QFont font = held->defaultFont();
    QStringList written;
    // Skipping repeated snapshots keeps one entry per distinct state, so each text must appear as
    // exactly one two-line pass.
    QObject::connect(held, &QTextDocument::contentsChanged, [&] {
        if (written.isEmpty() || written.back() != held->toRawText()) written << held->toRawText();
    });
    bool gone = false;
    // Shows the old document was deleted, not merely cleared.
    QObject::connect(held, &QObject::destroyed, [&] { gone = true; });

    overwriteAndEmptyMemo(memo, {QStringLiteral("1"), QStringLiteral("**")});

    EXPECT_EQ(written,
              (QStringList{linesOf(QStringLiteral("1"), 2), linesOf(QStringLiteral("**"), 2)}));
    EXPECT_TRUE(gone);
    EXPECT_TRUE(memo.toPlainText().isEmpty());
    EXPECT_FALSE(memo.document()->isUndoAvailable());
    // The replacement document keeps the old default font.
    EXPECT_EQ(memo.document()->defaultFont(), font);
    memo.setPlainText(QStringLiteral("weiter"));
    EXPECT_EQ(memo.toPlainText(), QStringLiteral("weiter"));
}

}  // namespace
}  // namespace velumo::ui
