// The text of a memo as the commands see it: Windows-1252 lines, and their secure removal.
#pragma once

#include <QStringView>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

class QPlainTextEdit;
class QString;
class QTextDocument;

namespace velumo::ui {

// The memo's lines as Windows-1252 bytes: its text cut at its line breaks, where a break at
// the very end starts no further line. Throws Error for a character the code page lacks.
std::vector<std::string> memoLines(const QPlainTextEdit& memo);

// The memo's whole text, lines separated by '\n', every character as it stands.
QString memoPlainText(const QPlainTextEdit& memo);

// Replaces the memo's text and its undo history by the text that produce hands to its sink in
// pieces, lines separated by '\n'; the cursor stands at the top. The memo holds the only
// whole copy of the text.
void setMemoPieces(QPlainTextEdit& memo,
                   const std::function<void(const std::function<void(QStringView)>&)>& produce);

// Throws Error when the memo holds a character that Windows-1252 lacks.
void checkMemoText(const QPlainTextEdit& memo);

// Replaces the memo's text by lines of Windows-1252 bytes, with a break after the last one
// when breakAfterLast is set.
void setMemoLines(QPlainTextEdit& memo, const std::vector<std::string>& lines, bool breakAfterLast);

// Overwrites every line of the document with the given text and drops its undo history.
void overwriteLines(QTextDocument& document, const QString& text);

// Empties the memo and its undo history, and overwrites the lines of the text it held with
// each of the texts in turn.
void overwriteAndEmptyMemo(QPlainTextEdit& memo, std::initializer_list<QString> texts);

}  // namespace velumo::ui
