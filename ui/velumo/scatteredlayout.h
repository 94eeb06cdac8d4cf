// Geometry and timing of a drawing pass of the scattered view, free of any window.
#pragma once

#include <QPoint>
#include <cstdint>

namespace velumo::ui {

// Width and height of a character cell in pixels.
inline constexpr int kCellWidth = 7;
inline constexpr int kCellHeight = 14;

// Row and column of the text block that a 1-based block position lies in.
struct BlockCell {
    int64_t row;
    int64_t column;
};

// The cell of a 1-based block position; division truncates toward zero, so the table's
// closing entry 0 lies in row 0, column -1.
BlockCell cellOfPosition(int32_t position, int32_t lineWidth);

// The top-left corner of the cell of a column in a screen row, in client coordinates.
QPoint cellOrigin(int column, int screenRow);

// The window width that a pass sets for a line width (as large as a window may be at most).
int windowWidthFor(int32_t lineWidth);

// The scroll bar's left edge in a window of the given width.
int scrollBarLeftFor(int windowWidth);

// How many columns a window of the given width shows whole, left of its scroll bar; at least 1.
int visibleColumnsFor(int windowWidth);

// The largest first column a window of the given width can show of lines of lineWidth: the one
// that brings the last column to the scroll bar. 0 when every column fits.
int columnScrollMaximumFor(int32_t lineWidth, int windowWidth);

// The scroll bar's page step for a client height, in rows; never below 1.
int pageStepFor(int clientHeight);

// How many rows below the top row a pass also draws: rows TopRow to TopRow + this.
int extraRowsFor(int clientHeight);

// How many rows lie whole in a text area of the given height; at least 1.
int wholeRowsFor(int textHeight);

// The largest top row for a text of rows rows in a text area of the given height: the one that
// brings the last row to the bottom, or 0 when every row fits.
int rowScrollMaximumFor(int64_t rows, int textHeight);

// The pauses of a slow pass at the top of the text, counted over the characters it draws: due
// before drawn characters 0, 50, 90, 130, ... (each pause enlarges the step by 40, and the
// next one falls on a multiple of the new step). Counting only what shows keeps the time the
// first screen takes to build up the same for a note and for a long text.
class PauseSchedule {
public:
    // True when a pause is due before the drawn character n (0-based); asked once for each
    // drawn character, in order.
    bool due(int64_t n) {
        if (n % step_ != 0) return false;
        step_ += 40;
        return true;
    }

private:
    int64_t step_ = 10;
};

// The block positions whose table entries lie in the rows a pass draws, found at speed: a pass
// walks the whole table, and nearly all of a long text lies outside those rows.
class DrawnRows {
public:
    // The rows holding block positions firstVisible + 1 to firstVisible + span, looked up in
    // entries[0] to entries[count - 1]; entries of 0 or less count as inside, as the table's
    // closing 0 can lie in the top row.
    DrawnRows(const int32_t* entries, int64_t count, int64_t firstVisible, uint64_t span);
    // The first position after k and before stop whose entry lies in the rows; stop when none
    // does.
    int64_t nextAfter(int64_t k, int64_t stop) const;

private:
    const int32_t* entries_;
    int64_t count_;
    // Positions never exceed 2^31, so the distance from the first visible one fits in 32 bits.
    uint32_t base_;
    uint32_t width_;
};

}  // namespace velumo::ui
