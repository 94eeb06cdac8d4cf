#include "keypanel.h"

#include <QMouseEvent>
#include <QPainter>

namespace velumo::ui {

KeyPanel::KeyPanel(QWidget* parent) : QFrame(parent) { setFocusPolicy(Qt::NoFocus); }

void KeyPanel::setCaption(const QString& caption) {
    caption_ = caption;
    update();
}

void KeyPanel::setColor(QColor color) {
    color_ = color;
    update();
}

void KeyPanel::setLowered(bool lowered) {
    lowered_ = lowered;
    update();
}

void KeyPanel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QRect r = rect();
    p.fillRect(r, color_);
    // A one-pixel bevel: light on the top and left edges and dark on the others when raised,
    // the other way round when lowered.
    const QColor light = palette().color(QPalette::Light);
    const QColor dark = palette().color(QPalette::Dark);
    const QColor topLeft = lowered_ ? dark : light;
    const QColor bottomRight = lowered_ ? light : dark;
    p.setPen(topLeft);
    p.drawLine(r.topLeft(), r.topRight());
    p.drawLine(r.topLeft(), r.bottomLeft());
    p.setPen(bottomRight);
    p.drawLine(r.bottomLeft(), r.bottomRight());
    p.drawLine(r.topRight(), r.bottomRight());
    p.setPen(palette().color(QPalette::WindowText));
    p.setFont(font());
    p.drawText(r, Qt::AlignCenter, caption_);
}

void KeyPanel::mousePressEvent(QMouseEvent* event) {
    event->accept();
    emit mouseDown(this);
}

// Qt delivers a double click's second press as this event instead of a press.
void KeyPanel::mouseDoubleClickEvent(QMouseEvent* event) {
    event->accept();
    emit mouseDown(this);
}

void KeyPanel::mouseReleaseEvent(QMouseEvent* event) {
    event->accept();
    emit mouseUp(this);
}

}  // namespace velumo::ui
