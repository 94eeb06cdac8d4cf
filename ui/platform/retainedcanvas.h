// A window's drawing surface kept as an image, so drawing can happen outside paint events.
#pragma once

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QWidget>

namespace velumo::ui {

// The canvas of a top-level window: drawing calls paint into a retained image the size of
// the client area and ask for a repaint; the window's paintEvent shows the image under its
// child controls.
class RetainedCanvas {
public:
    // A canvas for owner, first filled with background.
    RetainedCanvas(QWidget* owner, QColor background);

    // A painter on the image; the owner is repainted when it returns to the event loop.
    QPainter begin();
    // A painter on the image for drawing inside area; only that part is repainted, which
    // keeps many small drawings between two repaints cheap.
    QPainter begin(const QRegion& area);
    // The retained image, the size of the owner's client area in the owner's device pixels.
    const QImage& image() const { return image_; }
    // Draws the image; call from the owner's paintEvent.
    void paintOn(QPainter& painter) const;
    // Follows a change of the client area's size or pixel density; what was drawn stays, new
    // area gets the background colour.
    void resize(QSize size);

private:
    QWidget* owner_;
    QColor background_;
    QImage image_;
};

}  // namespace velumo::ui
