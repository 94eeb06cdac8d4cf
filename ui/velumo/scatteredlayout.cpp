/*
 * Turns block positions and window sizes into pixel cells, column and row counts and scroll ranges
 * for the scattered view, and finds quickly which positions of a table fall into the drawn rows.
 * The geometry functions are plain arithmetic on the cell size and fixed margins. DrawnRows holds
 * the table, its length and an unsigned window of entries from base_ up to base_ plus width_, and
 * nextAfter scans for the first entry inside it.
 */
#include "scatteredlayout.h"

#include <QWidget>
#include <algorithm>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace velumo::ui {

BlockCell cellOfPosition(int32_t position, int32_t lineWidth) {
    // Computed in 64 bits so that position minus 1 cannot overflow; with lineWidth 10, position 25
    // gives p 24, row 2, column 4.
    const int64_t p = int64_t{position} - 1;
    return {p / lineWidth, p % lineWidth};
}

QPoint cellOrigin(int column, int screenRow) {
    return {kCellWidth * column + 2, kCellHeight * screenRow + 2};
}

int windowWidthFor(int32_t lineWidth) {
    // A huge line width is clamped instead of overflowing; lineWidth 100 gives 730 pixels.
    const int64_t width = int64_t{lineWidth} * kCellWidth + 30;
    return static_cast<int>(std::clamp<int64_t>(width, 0, QWIDGETSIZE_MAX));
}

int scrollBarLeftFor(int windowWidth) { return windowWidth - 24; }

int visibleColumnsFor(int windowWidth) {
    // A window 730 wide puts the scroll bar at 706, which leaves (706 - 2) / 7 = 100 columns.
    return std::max((scrollBarLeftFor(windowWidth) - 2) / kCellWidth, 1);
}

int columnScrollMaximumFor(int32_t lineWidth, int windowWidth) {
    return std::max(lineWidth - visibleColumnsFor(windowWidth), 0);
}

int pageStepFor(int clientHeight) {
    // Below 68 pixels the rows left over would give a step of 0 or less.
    return std::max((clientHeight - 40) / kCellHeight - 1, 1);
}

int extraRowsFor(int clientHeight) { return clientHeight / kCellHeight; }

int wholeRowsFor(int textHeight) { return std::max((textHeight - 2) / kCellHeight, 1); }

int rowScrollMaximumFor(int64_t rows, int textHeight) {
    return static_cast<int>(std::clamp<int64_t>(rows - wholeRowsFor(textHeight), 0, INT32_MAX));
}

DrawnRows::DrawnRows(const int32_t* entries, int64_t count, int64_t firstVisible, uint64_t span)
    : entries_(entries),
      count_(count),
      base_(static_cast<uint32_t>(firstVisible + 1)),
      width_(static_cast<uint32_t>(std::min<uint64_t>(span, uint64_t{1} << 31))) {}

// The unsigned difference entry minus base_ is below width_ only for entries from base_ to base_ +
// width_ - 1, because smaller entries wrap round to large values. Entries of 0 or less are tested
// apart.
int64_t DrawnRows::nextAfter(int64_t k, int64_t stop) const {
    const int64_t end = std::min(stop, count_);
    int64_t at = k + 1;
#if defined(__SSE2__)
    // SSE2 compares signed only; flipping the top bit turns the unsigned test into one.
    const __m128i baseV = _mm_set1_epi32(static_cast<int32_t>(base_));
    const __m128i flip = _mm_set1_epi32(INT32_MIN);
    const __m128i widthV = _mm_set1_epi32(static_cast<int32_t>(width_ ^ 0x80000000u));
    const __m128i one = _mm_set1_epi32(1);
    const auto hits = [&](int64_t from) {
        const __m128i e = _mm_loadu_si128(reinterpret_cast<const __m128i*>(entries_ + from));
        const __m128i distance = _mm_xor_si128(_mm_sub_epi32(e, baseV), flip);
        const __m128i hit =
            _mm_or_si128(_mm_cmplt_epi32(distance, widthV), _mm_cmplt_epi32(e, one));
        return static_cast<unsigned>(_mm_movemask_ps(_mm_castsi128_ps(hit)));
    };
    for (; at + 16 <= end; at += 16) {
        const unsigned mask =
            hits(at) | hits(at + 4) << 4 | hits(at + 8) << 8 | hits(at + 12) << 12;
        // Each hits call yields four bits, one per entry, so the lowest set bit of the mask is the
        // first matching position.
        if (mask != 0) return at + __builtin_ctz(mask);
    }
    for (; at + 4 <= end; at += 4) {
        const unsigned mask = hits(at);
        if (mask != 0) return at + __builtin_ctz(mask);
    }
#endif
    for (; at < end; ++at) {
        if (static_cast<uint32_t>(entries_[at]) - base_ < width_ || entries_[at] <= 0) return at;
    }
    // Also returned when count_ ended the scan first, so positions from count_ to stop are not
    // visited.
    return stop;
}

}  // namespace velumo::ui
