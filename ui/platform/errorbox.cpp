#include "errorbox.h"

#include <QMessageBox>

namespace velumo::ui {

QString errorBoxText(const QString& message) {
    if (!message.isEmpty() && message.back().unicode() > u'.') return message + u'.';
    return message;
}

void showErrorBox(QWidget* parent, const QString& message) {
    QMessageBox::critical(parent, QString::fromUtf8(kApplicationTitle), errorBoxText(message));
}

}  // namespace velumo::ui
