// Draws the characters of the scattered view into their cells, one text call each.
#pragma once

#include <QColor>
#include <QPainter>
#include <QPoint>
#include <cstdint>

namespace velumo::ui {

// Draws single Windows-1252 characters in "Courier New", black on the canvas's brush colour.
class CellPainter {
public:
    // Sets painter up for drawing cells on background.
    CellPainter(QPainter& painter, QColor background);
    // Draws ch with the top-left corner of its cell at origin.
    void draw(QPoint origin, uint8_t ch);

private:
    QPainter& painter_;
    int ascent_;
};

}  // namespace velumo::ui
