/*
 * Keeps a window's drawing in an image sized to the owner at its pixel density; each begin first
 * resizes the image to the owner and asks for a repaint, and paintOn copies the image out in
 * paintEvent.
 */
#include "retainedcanvas.h"

namespace velumo::ui {

RetainedCanvas::RetainedCanvas(QWidget* owner, QColor background)
    : owner_(owner), background_(background) {
    resize(owner->size());
}

QPainter RetainedCanvas::begin() {
    resize(owner_->size());
    owner_->update();
    return QPainter(&image_);
}

QPainter RetainedCanvas::begin(const QRegion& area) {
    resize(owner_->size());
    owner_->update(area);
    return QPainter(&image_);
}

void RetainedCanvas::paintOn(QPainter& painter) const { painter.drawImage(0, 0, image_); }

void RetainedCanvas::resize(QSize size) {
    // The image has the pixel density of the screen, so the cells' glyphs stay sharp there.
    const qreal density = owner_->devicePixelRatioF();
    // At density 1.5 a 765 x 947 area becomes 1148 x 1421 pixels, toSize rounding the halves up;
    // an empty size still makes a 1 x 1 image.
    const QSize pixels = (QSizeF(size.expandedTo(QSize(1, 1))) * density).toSize();
    if (pixels == image_.size() && density == image_.devicePixelRatio()) return;
    QImage next(pixels, QImage::Format_RGB32);
    next.setDevicePixelRatio(density);
    next.fill(background_);
    // The old drawing is kept at the top-left.
    if (!image_.isNull()) {
        QPainter p(&next);
        p.drawImage(0, 0, image_);
    }
    image_.swap(next);
}

}  // namespace velumo::ui
