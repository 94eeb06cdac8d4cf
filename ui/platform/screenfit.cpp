/*
 * Geometry helpers for top-level windows: fitScale and scaledRect shrink a layout to an area,
 * fittedClientSize and placeInside size a window and move its frame into an area, and the widget
 * functions read a window's frame and screen to apply them, with keepInsideScreen doing nothing on
 * Wayland.
 */
#include "screenfit.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <algorithm>
#include <cmath>

namespace velumo::ui {
namespace {

// The start of a span of length size moved into [low, low + room) as little as possible.
int placeSpan(int start, int size, int low, int room) {
    // Start 900, size 300, low 0, room 1000 gives min(900, 700) = 700; with size 1200 it gives
    // max(0, -200) = 0, so the span keeps its start at low.
    return std::max(low, std::min(start, low + room - size));
}

}  // namespace

QRect placeInside(QRect frame, QRect area) {
    return {placeSpan(frame.x(), frame.width(), area.x(), area.width()),
            placeSpan(frame.y(), frame.height(), area.y(), area.height()), frame.width(),
            frame.height()};
}

double fitScale(QSize content, QMargins frame, QSize area) {
    // An empty content would otherwise divide by zero.
    if (content.isEmpty()) return 1.0;
    const double across =
        static_cast<double>(area.width() - frame.left() - frame.right()) / content.width();
    const double down =
        static_cast<double>(area.height() - frame.top() - frame.bottom()) / content.height();
    // With 992 pixels across for a content 1984 wide the scale is 0.5; it never drops below 0.1.
    return std::clamp(std::min(across, down), 0.1, 1.0);
}

QRect scaledRect(QRect rect, double scale) {
    // Rounding the edges rather than the width: x 3, width 3 at scale 0.5 gives edges 2 and 3, so
    // a width of 1.
    const auto edge = [scale](int v) { return static_cast<int>(std::lround(v * scale)); };
    const int left = edge(rect.x());
    const int top = edge(rect.y());
    return {left, top, edge(rect.x() + rect.width()) - left, edge(rect.y() + rect.height()) - top};
}

QSize fittedClientSize(QSize wanted, QMargins frame, QSize area) {
    return {std::max(1, std::min(wanted.width(), area.width() - frame.left() - frame.right())),
            std::max(1, std::min(wanted.height(), area.height() - frame.top() - frame.bottom()))};
}

QMargins frameMarginsOf(const QWidget& window) {
    const QRect client = window.geometry();
    const QRect frame = window.frameGeometry();
    // Equal geometries mean the window system has drawn no frame around the window yet.
    if (frame == client) return kAssumedFrame;
    return {client.left() - frame.left(), client.top() - frame.top(),
            frame.right() - client.right(), frame.bottom() - client.bottom()};
}

QRect availableAreaOf(const QWidget& window) {
    const QScreen* screen = window.screen();
    // A window not yet on a screen uses the primary one; with no screen at all the area is empty,
    // and the callers then leave the window as it is.
    if (screen == nullptr) screen = QGuiApplication::primaryScreen();
    return screen == nullptr ? QRect() : screen->availableGeometry();
}

QSize fittedToScreen(const QWidget& window, QSize wanted) {
    const QRect area = availableAreaOf(window);
    if (area.isEmpty()) return wanted;
    return fittedClientSize(wanted, frameMarginsOf(window), area.size());
}

bool windowSystemPlacesWindows() {
    return QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

void keepInsideScreen(QWidget& window) {
    const QRect area = availableAreaOf(window);
    if (windowSystemPlacesWindows() || area.isEmpty()) return;
    // For a top-level window pos() is the frame's corner, so the frame is the client size grown by
    // the margins.
    const QRect frame(window.pos(), window.size().grownBy(frameMarginsOf(window)));
    const QRect placed = placeInside(frame, area);
    if (placed.topLeft() != frame.topLeft()) window.move(placed.topLeft());
}

}  // namespace velumo::ui
