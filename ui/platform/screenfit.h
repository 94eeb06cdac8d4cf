// Fitting top-level windows into the part of a screen that windows may use.
#pragma once

#include <QMargins>
#include <QRect>
#include <QSize>

class QWidget;

namespace velumo::ui {

// The frame assumed around a window whose frame the window system has not reported yet (it
// does so only once the window is shown): a title bar and thin borders.
inline constexpr QMargins kAssumedFrame{4, 32, 4, 4};

// The frame moved as little as possible to lie inside area. A frame wider or higher than area
// keeps its left or top edge on area's.
QRect placeInside(QRect frame, QRect area);

// The largest scale, at most 1, at which a client area of the size content, with the frame
// around it unscaled, fits into area.
double fitScale(QSize content, QMargins frame, QSize area);

// The rectangle with its edges scaled, so neighbours keep even gaps between them.
QRect scaledRect(QRect rect, double scale);

// The client size that a window wanting the size wanted takes in area: each side as wanted or,
// where that does not fit with the frame, as much as fits.
QSize fittedClientSize(QSize wanted, QMargins frame, QSize area);

// The frame the window system draws around window, or kAssumedFrame while it has reported none.
QMargins frameMarginsOf(const QWidget& window);

// The available area (without panels) of the screen window is on.
QRect availableAreaOf(const QWidget& window);

// The client size window takes on its screen when it wants the size wanted (fittedClientSize
// with its frame and its screen's available area); wanted where no screen is known.
QSize fittedToScreen(const QWidget& window, QSize wanted);

// True where the window system, not the program, decides where windows go (Wayland).
bool windowSystemPlacesWindows();

// Moves window as little as possible so that its frame lies inside its screen's available area,
// unless the window system places windows itself.
void keepInsideScreen(QWidget& window);

}  // namespace velumo::ui
