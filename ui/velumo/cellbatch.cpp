/*
 * Collects characters until a flush or a full batch, then paints them with one painter and
 * repaints only their bounding rectangle, except at the first flush, which repaints the whole
 * canvas.
 */
#include "cellbatch.h"

#include <QPainter>
#include <QRect>

#include "cellpainter.h"
#include "core/secret.h"
#include "scatteredlayout.h"
#include "ui/platform/retainedcanvas.h"

namespace velumo::ui {

CellBatch::CellBatch(RetainedCanvas& canvas, const QColor& background)
    : canvas_(canvas), background_(background) {}

CellBatch::~CellBatch() { wipe(cells_); }

void CellBatch::draw(QPoint origin, uint8_t ch) {
    cells_.push_back({origin, ch});
    if (cells_.size() >= kCapacity) flush();
}

void CellBatch::flush() {
    // An empty batch still flushes once, so the first full repaint happens.
    if (cells_.empty() && !repaintAll_) return;
    QRect area;
    for (const Cell& cell : cells_) area |= QRect(cell.origin, QSize(kCellWidth, kCellHeight));
    // repaintAll_ starts true, so only the first painting repaints everything.
    QPainter painter = repaintAll_ ? canvas_.begin() : canvas_.begin(area);
    repaintAll_ = false;
    CellPainter cellPainter(painter, background_);
    for (const Cell& cell : cells_) cellPainter.draw(cell.origin, cell.ch);
    cells_.clear();
}

void CellBatch::drop() { cells_.clear(); }

}  // namespace velumo::ui
