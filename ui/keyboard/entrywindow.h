// The one way the main window asks for the access code.
#pragma once

#include "core/password.h"

namespace velumo::ui {

// Creates the entry window, sets it up with KeyLayout, shows it modally until Enter, and frees
// it; every character entered goes straight into password, which showing the window wipes.
void RunEntryWindow(TPassword& password);

}  // namespace velumo::ui
