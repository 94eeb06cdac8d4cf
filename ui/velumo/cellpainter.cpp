/*
 * Draws single characters with one font and a table of 256 ready strings, both built on first use
 * and shared by every CellPainter; each draw is one text call at the cell's baseline.
 */
#include "cellpainter.h"

#include <QFont>
#include <QFontMetrics>
#include <QString>
#include <array>

#include "ui/platform/cp1252text.h"

namespace velumo::ui {
namespace {

struct CellFont {
    QFont font;
    int ascent;
    std::array<QString, 256> glyphs;
};

const CellFont& cellFont() {
    // A function-local static is built only once, on the first call.
    static const CellFont f = [] {
        CellFont c;
        c.font = QFont(QStringLiteral("Courier New"));
        c.font.setStyleHint(QFont::TypeWriter);
        // 8 points at 96 pixels per inch, fixed in pixels so the glyphs fit the 7 x 14 cells
        // whatever the screen's resolution.
        c.font.setPixelSize(11);
        c.ascent = QFontMetrics(c.font).ascent();
        for (int b = 0; b < 256; ++b) {
            const char byte = static_cast<char>(b);
            c.glyphs[b] = cp1252ToQString(std::string_view(&byte, 1));
        }
        return c;
    }();
    return f;
}

}  // namespace

CellPainter::CellPainter(QPainter& painter, QColor background)
    : painter_(painter), ascent_(cellFont().ascent) {
    painter_.setFont(cellFont().font);
    painter_.setPen(Qt::black);
    painter_.setBackground(background);
    // Opaque mode fills each glyph's box with the background, so a new character covers the one
    // before it in the cell.
    painter_.setBackgroundMode(Qt::OpaqueMode);
}

void CellPainter::draw(QPoint origin, uint8_t ch) {
    // drawText places text at its baseline, so adding the ascent puts the glyph's top at origin.
    painter_.drawText(QPoint(origin.x(), origin.y() + ascent_), cellFont().glyphs[ch]);
}

}  // namespace velumo::ui
