#include "keyboardgrab.h"

#include <QGuiApplication>
#include <QWindow>

namespace velumo::ui {

bool KeyboardGrab::tryGrab(QWidget* window) {
    if (granted_) return true;
    // Only X11 has a display-wide grab; elsewhere the compositor keeps keys from other clients.
    if (QGuiApplication::platformName() != QLatin1String("xcb")) return false;
    QWindow* handle = window->windowHandle();
    if (handle == nullptr || !window->isVisible()) return false;
    if (window_ == nullptr) {
        // Routes the application's own key events to the window, whatever the display says.
        window->grabKeyboard();
        window_ = window;
    }
    // QWidget::grabKeyboard does not tell whether the display granted the grab; this does.
    granted_ = handle->setKeyboardGrabEnabled(true);
    return granted_;
}

void KeyboardGrab::release() {
    if (window_ == nullptr) return;
    window_->releaseKeyboard();
    window_ = nullptr;
    granted_ = false;
}

}  // namespace velumo::ui
