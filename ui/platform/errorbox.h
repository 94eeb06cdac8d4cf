// The top-level error box: how an error that escapes a command is shown to the user.
#pragma once

#include <QString>

class QWidget;

namespace velumo::ui {

// The application title, shown on the task bar and as the title of every error box.
inline constexpr char kApplicationTitle[] = "Norlix Textverschlüsselung";

// The message as the box shows it: a full stop is added when the last character's code lies
// above that of the full stop itself (so a text ending in ")" or "." gets none).
QString errorBoxText(const QString& message);

// Shows text as it stands in the standard error box (error icon, one OK button) over parent.
void showErrorBox(QWidget* parent, const QString& text);

}  // namespace velumo::ui
