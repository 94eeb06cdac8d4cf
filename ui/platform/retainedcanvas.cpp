#include "retainedcanvas.h"

namespace velumo::ui {

RetainedCanvas::RetainedCanvas(QWidget* owner, QColor background)
    : owner_(owner), background_(background) {
    resize(owner->size());
}

QPainter RetainedCanvas::begin() {
    if (image_.size() != owner_->size()) resize(owner_->size());
    owner_->update();
    return QPainter(&image_);
}

QPainter RetainedCanvas::begin(const QRegion& area) {
    if (image_.size() != owner_->size()) resize(owner_->size());
    owner_->update(area);
    return QPainter(&image_);
}

void RetainedCanvas::paintOn(QPainter& painter) const { painter.drawImage(0, 0, image_); }

void RetainedCanvas::resize(QSize size) {
    if (size == image_.size()) return;
    QImage next(size.expandedTo(QSize(1, 1)), QImage::Format_RGB32);
    next.fill(background_);
    if (!image_.isNull()) {
        QPainter p(&next);
        p.drawImage(0, 0, image_);
    }
    image_.swap(next);
}

}  // namespace velumo::ui
