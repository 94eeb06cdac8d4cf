// A key panel: a coloured face with a bevel and a centred caption that reports mouse presses.
#pragma once

#include <QColor>
#include <QFrame>
#include <QString>

namespace velumo::ui {

// A panel control: raised or lowered bevel, a background colour, a centred caption and an
// integer tag. Every mouse button press is reported, and a double click's second press too.
class KeyPanel : public QFrame {
    Q_OBJECT

public:
    // A raised panel with an empty caption, placed on parent.
    explicit KeyPanel(QWidget* parent);

    // The text drawn centred on the face.
    QString caption() const { return caption_; }
    // Sets the text drawn centred on the face.
    void setCaption(const QString& caption);
    // Any number the owner wants to keep with the panel.
    int tag() const { return tag_; }
    // Sets the number kept with the panel.
    void setTag(int tag) { tag_ = tag; }
    // The face colour.
    QColor color() const { return color_; }
    // Sets the face colour.
    void setColor(QColor color);
    // True while the bevel is lowered.
    bool lowered() const { return lowered_; }
    // Lowers (pressed look) or raises the bevel.
    void setLowered(bool lowered);

signals:
    // A mouse button went down over the panel.
    void mouseDown(KeyPanel* panel);
    // A mouse button went up after a press on the panel.
    void mouseUp(KeyPanel* panel);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QString caption_;
    QColor color_;
    int tag_ = 0;
    bool lowered_ = false;
};

}  // namespace velumo::ui
