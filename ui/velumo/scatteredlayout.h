// Geometry and timing of a drawing pass of the scattered view, free of any window.
#pragma once

#include <QPoint>
#include <algorithm>
#include <cstdint>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

// The pauses of a slow pass at the top of the text: due at characters 0, 50, 90, 130, ...
// (each pause enlarges the step by 40, and the next one falls on a multiple of the new step).
class PauseSchedule {
public:
    // True when a pause is due before character i; asked once per character, in order.
    bool due(int64_t i) {
        if (i % step_ != 0) return false;
        step_ += 40;
        return true;
    }
    // The step the next pause is measured against.
    int64_t step() const { return step_; }

private:
    int64_t step_ = 10;
};

// Calls visit(k) for each k from begin to end (excluded), in order, whose table entry holds a
// block position from firstVisible + 1 to firstVisible + span (the rows a pass draws) or 0 or
// less. A pass walks the whole table, so this test runs four entries at a time where it can.
template <typename Visit>
void forEachEntryInRows(const int32_t* entries, int64_t begin, int64_t end, int64_t firstVisible,
                        uint64_t span, Visit&& visit) {
    // Positions never exceed 2^31, so the distance from the first visible one fits in 32 bits.
    const auto base = static_cast<uint32_t>(firstVisible + 1);
    const auto width = static_cast<uint32_t>(std::min<uint64_t>(span, uint64_t{1} << 31));
    int64_t k = begin;
#if defined(__SSE2__)
    // SSE2 compares signed only; flipping the top bit turns the unsigned test into one.
    const __m128i baseV = _mm_set1_epi32(static_cast<int32_t>(base));
    const __m128i flip = _mm_set1_epi32(INT32_MIN);
    const __m128i widthV = _mm_set1_epi32(static_cast<int32_t>(width ^ 0x80000000u));
    const __m128i one = _mm_set1_epi32(1);
    const auto hits = [&](int64_t at) {
        const __m128i e = _mm_loadu_si128(reinterpret_cast<const __m128i*>(entries + at));
        const __m128i distance = _mm_xor_si128(_mm_sub_epi32(e, baseV), flip);
        const __m128i hit =
            _mm_or_si128(_mm_cmplt_epi32(distance, widthV), _mm_cmplt_epi32(e, one));
        return static_cast<unsigned>(_mm_movemask_ps(_mm_castsi128_ps(hit)));
    };
    for (; k + 16 <= end; k += 16) {
        unsigned mask = hits(k) | hits(k + 4) << 4 | hits(k + 8) << 8 | hits(k + 12) << 12;
        for (; mask != 0; mask &= mask - 1) visit(k + __builtin_ctz(mask));
    }
#endif
    for (; k < end; ++k) {
        if (static_cast<uint32_t>(entries[k]) - base < width || entries[k] <= 0) visit(k);
    }
}

}  // namespace velumo::ui
