#include "ownclipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace velumo::ui {
namespace {

// Data that this process put there is the object it handed over; another program's data (on
// X11, Wayland) is Qt's proxy for it, a QInternalMimeData. The platform's own notion of
// ownership is no help on platforms that keep the clipboard inside the process (offscreen),
// where it is always false.
bool holdsOwnData(const QClipboard& clipboard, QClipboard::Mode mode) {
    const QMimeData* data = clipboard.mimeData(mode);
    return data && !data->inherits("QInternalMimeData");
}

}  // namespace

void clearOwnClipboard() {
    QClipboard* clipboard = QGuiApplication::clipboard();
    for (const QClipboard::Mode mode : {QClipboard::Clipboard, QClipboard::Selection}) {
        if (holdsOwnData(*clipboard, mode)) clipboard->clear(mode);
    }
}

}  // namespace velumo::ui
