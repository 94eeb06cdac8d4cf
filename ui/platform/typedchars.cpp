/*
 * Maps Backspace, Tab, Backtab and Escape to their control codes; any other key gives none, so
 * nothing is typed.
 */
#include "typedchars.h"

namespace velumo::ui {

std::optional<uint8_t> controlCodeOfKey(int key) {
    switch (key) {
        case Qt::Key_Backspace:
            return 8;
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
            return 9;
        case Qt::Key_Escape:
            return 27;
        default:
            return std::nullopt;
    }
}

}  // namespace velumo::ui
