// Characters of the scattered view gathered so that a pass draws and repaints them together.
#pragma once

#include <QColor>
#include <QPoint>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace velumo::ui {

class RetainedCanvas;

// Draws characters of the scattered view onto a canvas in batches: a pass at full speed then
// paints and repaints once for many characters instead of once for each.
class CellBatch {
public:
    // At most this many characters wait (a bound for very wide windows).
    static constexpr size_t kCapacity = size_t{1} << 16;

    // A batch for canvas, drawing on background as it is at each drawing. Its first drawing
    // repaints the whole canvas, so that a fill made without a repaint shows together with it.
    CellBatch(RetainedCanvas& canvas, const QColor& background);
    // Wipes the memory that held characters: they are secret.
    ~CellBatch();
    CellBatch(const CellBatch&) = delete;
    CellBatch& operator=(const CellBatch&) = delete;

    // Draws ch with the top-left corner of its cell at origin, once the batch is flushed or
    // full.
    void draw(QPoint origin, uint8_t ch);
    // Draws the waiting characters and repaints the rectangle around them.
    void flush();
    // Forgets the waiting characters: a fill of the canvas would have erased them.
    void drop();

private:
    struct Cell {
        QPoint origin;
        uint8_t ch;
    };

    RetainedCanvas& canvas_;
    const QColor& background_;
    std::vector<Cell> cells_;
    bool repaintAll_ = true;
};

}  // namespace velumo::ui
