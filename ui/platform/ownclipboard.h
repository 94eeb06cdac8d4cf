// What this program put on the clipboard, and its removal.
#pragma once

namespace velumo::ui {

// Empties the clipboard and the selection (X11's primary, filled by marking text) where they
// hold data that this program put there; what another program holds stays.
void clearOwnClipboard();

}  // namespace velumo::ui
