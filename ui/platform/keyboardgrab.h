// The keyboard grab of a top-level window, so that other clients of the display get no keys.
#pragma once

#include <QWidget>

namespace velumo::ui {

// Holds the display's keyboard grab for one window while it is shown. The window system may
// refuse (a window not yet mapped, another client's grab, a platform without grabs); tryGrab
// can then be called again, and input keeps working within the application either way.
class KeyboardGrab {
public:
    // Asks for the grab on behalf of window unless it is already held; true when held.
    bool tryGrab(QWidget* window);
    // Gives the grab back if it is held.
    void release();
    // True while the display has granted the grab.
    bool held() const { return granted_; }

private:
    QWidget* window_ = nullptr;  // the window the application routes its key events to
    bool granted_ = false;
};

}  // namespace velumo::ui
