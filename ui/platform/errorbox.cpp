/*
 * Shapes message text for the boxes and runs the standard critical box and the yes/no box, both
 * titled with the application title.
 */
#include "errorbox.h"

#include <QMessageBox>

namespace velumo::ui {

QString errorBoxText(const QString& message) {
    // Letters and digits lie above '.', so "Fehler" becomes "Fehler."; an empty message comes back
    // unchanged.
    if (!message.isEmpty() && message.back().unicode() > u'.') return message + u'.';
    return message;
}

void showErrorBox(QWidget* parent, const QString& text) {
    QMessageBox::critical(parent, QString::fromUtf8(kApplicationTitle), text);
}

bool askQuestionBox(QWidget* parent, const QString& question) {
    return QMessageBox::question(parent, QString::fromUtf8(kApplicationTitle), question,
                                 QMessageBox::Yes | QMessageBox::No,
                                 QMessageBox::No) == QMessageBox::Yes;
}

}  // namespace velumo::ui
