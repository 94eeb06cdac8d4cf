// The top-level error box and the question box: how the program tells and asks the user.
#pragma once

#include <QString>

class QWidget;

namespace velumo::ui {

// The application title, shown on the task bar and as the title of every error box.
inline constexpr char kApplicationTitle[] = "Norlix Textverschlüsselung";

// What any command says when the memory did not suffice.
inline constexpr char kOutOfMemory[] =
    "Der Arbeitsspeicher hat nicht ausgereicht; der Befehl wurde abgebrochen, der Container ist "
    "unverändert";

// The message as the box shows it: a full stop is added when the last character's code lies
// above that of the full stop itself (so a text ending in ")" or "." gets none).
QString errorBoxText(const QString& message);

// Shows text as it stands in the standard error box (error icon, one OK button) over parent.
void showErrorBox(QWidget* parent, const QString& text);

// Asks a question with the buttons "Ja" and "Nein" over parent, "Nein" preselected; true for
// "Ja".
bool askQuestionBox(QWidget* parent, const QString& question);

}  // namespace velumo::ui
