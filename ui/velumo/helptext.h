// The short guide that the main window shows until a command replaces it.
#pragma once

#include <QStringList>

namespace velumo::ui {

// The 74 lines of the guide, blanks included.
QStringList helpTextLines();

}  // namespace velumo::ui
