#include "scatteredlayout.h"

#include <QWidget>
#include <algorithm>

namespace velumo::ui {

BlockCell cellOfPosition(int32_t position, int32_t lineWidth) {
    const int64_t p = int64_t{position} - 1;
    return {p / lineWidth, p % lineWidth};
}

QPoint cellOrigin(int column, int screenRow) {
    return {kCellWidth * column + 2, kCellHeight * screenRow + 2};
}

int windowWidthFor(int32_t lineWidth) {
    const int64_t width = int64_t{lineWidth} * kCellWidth + 30;
    return static_cast<int>(std::clamp<int64_t>(width, 0, QWIDGETSIZE_MAX));
}

int scrollBarLeftFor(int windowWidth) { return windowWidth - 24; }

int visibleColumnsFor(int windowWidth) {
    return std::max((scrollBarLeftFor(windowWidth) - 2) / kCellWidth, 1);
}

int columnScrollMaximumFor(int32_t lineWidth, int windowWidth) {
    return std::max(lineWidth - visibleColumnsFor(windowWidth), 0);
}

int pageStepFor(int clientHeight) {
    // Below 68 pixels the rows left over would give a step of 0 or less.
    return std::max((clientHeight - 40) / kCellHeight - 1, 1);
}

int extraRowsFor(int clientHeight) { return clientHeight / kCellHeight; }

}  // namespace velumo::ui
