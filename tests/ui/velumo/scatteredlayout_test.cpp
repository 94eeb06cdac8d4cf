// Cell geometry, page step and pauses of the scattered view, without a window.
#include "ui/velumo/scatteredlayout.h"

#include <gtest/gtest.h>

#include <QWidget>
#include <algorithm>
#include <vector>

namespace velumo::ui {
namespace {

// A text position in a block of lineWidth characters, and the pixel origin its cell must have when
// the top row shown is 0.
struct PlaceCase {
    int32_t position;
    int32_t lineWidth;
    QPoint origin;  // at top row 0
};

// As the cases expect: position 1 lies at (2, 2), position 82 with width 81 moves down one row to
// y 16, and position 81 moves right to column 80 at x 7·80+2. Cells are therefore 7 pixels wide
// and 14 high, starting at 2. Position 0 lands one column left of the first, at x -5.
TEST(ScatteredLayout, PositionsLieInTheirCells) {
    const PlaceCase cases[] = {
        {1, 81, {2, 2}},         {82, 81, {2, 16}}, {81, 81, {7 * 80 + 2, 2}},
        {0, 81, {-5, 2}},  // the closing entry of a table, whose character is never drawn
        {7, 3, {2, 2 + 2 * 14}},
    };
    for (const PlaceCase& c : cases) {
        const BlockCell cell = cellOfPosition(c.position, c.lineWidth);
        EXPECT_EQ(cellOrigin(static_cast<int>(cell.column), static_cast<int>(cell.row)), c.origin)
            << c.position << " in width " << c.lineWidth;
    }
}

// Each extra character of line width adds 7 pixels, for example (120 − 81) · 7 = 870 − 597. The
// scroll bar always starts 24 pixels left of the window's right edge, and a huge width is capped
// at QWIDGETSIZE_MAX.
TEST(ScatteredLayout, WindowAndScrollBarFollowTheLineWidth) {
    const struct {
        int32_t lineWidth;
        int width;
        int scrollBarLeft;
    } cases[] = {{120, 870, 846}, {81, 597, 573}, {1, 37, 13}};
    for (const auto& c : cases) {
        EXPECT_EQ(windowWidthFor(c.lineWidth), c.width);
        EXPECT_EQ(scrollBarLeftFor(windowWidthFor(c.lineWidth)), c.scrollBarLeft);
    }
    EXPECT_EQ(windowWidthFor(INT32_MAX), QWIDGETSIZE_MAX);
}

// The extra rows are the height divided by 14 and rounded down, so 82 gives 5 and 20 gives 1. The
// page step never drops below 1, even at height 0.
TEST(ScatteredLayout, PageStepAndRowsFollowTheClientHeight) {
    const struct {
        int height;
        int pageStep;
        int extraRows;
    } cases[] = {{700, 46, 50}, {82, 2, 5}, {68, 1, 4}, {67, 1, 4}, {20, 1, 1}, {0, 1, 0}};
    for (const auto& c : cases) {
        EXPECT_EQ(pageStepFor(c.height), c.pageStep) << c.height;
        EXPECT_EQ(extraRowsFor(c.height), c.extraRows) << c.height;
    }
}

// due is asked once for each drawn item in order. Pauses come at 0, then at 50, then every 40
// items.
TEST(ScatteredLayout, PausesFallAtZeroThenEveryFortyFromFifty) {
    const struct {
        int64_t drawn;
        std::vector<int64_t> pauses;
    } cases[] = {{1, {0}},
                 {50, {0}},
                 {51, {0, 50}},
                 {200, {0, 50, 90, 130, 170}},
                 {260, {0, 50, 90, 130, 170, 210, 250}}};
    for (const auto& c : cases) {
        PauseSchedule schedule;
        std::vector<int64_t> pauses;
        for (int64_t n = 0; n < c.drawn; ++n) {
            if (schedule.due(n)) pauses.push_back(n);
        }
        EXPECT_EQ(pauses, c.pauses) << c.drawn;
    }
}

// With rows 14 pixels apart from y 2, a height of 700 holds 49 whole rows, since 2 + 49·14 = 688
// and one more row reaches 702. So 100 rows scroll to 51 and 50 rows to 1. Below 16 pixels no row
// fits, the maximum is rows − 1, and 2^40 rows are capped at INT32_MAX.
TEST(ScatteredLayout, TheRowScrollEndsWithTheLastRowAtTheBottom) {
    const struct {
        int64_t rows;
        int textHeight;
        int maximum;
    } cases[] = {{100, 700, 51}, {49, 700, 0}, {50, 700, 1},
                 {5, 700, 0},    {0, 700, 0},  {10, 16, 9},
                 {10, 15, 9},    {10, 0, 9},   {int64_t{1} << 40, 700, INT32_MAX}};
    for (const auto& c : cases) {
        const int maximum = rowScrollMaximumFor(c.rows, c.textHeight);
        EXPECT_EQ(maximum, c.maximum) << c.rows << " rows in " << c.textHeight;
        // At the maximum the last row lies whole in the text area, and one more would not.
        const int64_t lastShown = c.rows - 1 - maximum;
        // Skips heights with no room for one whole row, an empty table and the capped case, whose
        // maximum cannot reach the last row.
        if (c.textHeight >= 16 && c.rows > 0 && c.rows < INT32_MAX) {
            const int64_t bottom = kCellHeight * lastShown + 2 + kCellHeight;
            EXPECT_LE(bottom, c.textHeight) << c.rows;
            if (maximum > 0) {
                EXPECT_GT(bottom + kCellHeight, c.textHeight) << c.rows;
            }
        }
    }
}

// Entries hold a position plus 1. An entry of 0 or less gives p < 0 and counts as drawn whatever
// the view; any other counts when p falls inside [firstVisible, firstVisible + span). Walking with
// nextAfter must visit exactly those indices, in order.
TEST(ScatteredLayout, EntriesInTheDrawnRowsAreFoundAsOneByOne) {
    std::vector<int32_t> entries(1000);
    for (size_t k = 0; k < entries.size(); ++k) {
        entries[k] = static_cast<int32_t>((k * 7919) % 1201);  // 0 among them, 1200 at most
    }
    // Edge values: 0 and -3 give a negative p, and INT32_MAX gives the largest possible p.
    entries[999] = 0;
    entries[500] = -3;
    entries[17] = INT32_MAX;
    const auto count = static_cast<int64_t>(entries.size());
    const struct {
        int64_t firstVisible;
        uint64_t span;
    } cases[] = {{0, 81}, {81, 162}, {1100, 5000}, {0, 0}, {2000, 100}, {0, uint64_t{1} << 40}};
    for (const auto& c : cases) {
        const DrawnRows rows(entries.data(), count, c.firstVisible, c.span);
        // Walks from before begin up to a stop at end, which may lie beyond the table.
        for (const auto& [begin, end] :
             {std::pair<int64_t, int64_t>{0, 1000}, {3, 530}, {990, 1100}, {5, 6}}) {
            std::vector<int64_t> expected, found;
            for (int64_t k = begin; k < std::min(end, count); ++k) {
                const int64_t p = int64_t{entries[k]} - 1;
                if (p < 0 ||
                    (p >= c.firstVisible && static_cast<uint64_t>(p - c.firstVisible) < c.span)) {
                    expected.push_back(k);
                }
            }
            // Starts from begin − 1, so that index begin itself is a candidate; for begin 0 this
            // is −1.
            int64_t k = rows.nextAfter(begin - 1, end);
            for (; k < end; k = rows.nextAfter(k, end)) found.push_back(k);
            EXPECT_EQ(found, expected) << c.firstVisible << " + " << c.span << " from " << begin;
            // For the range 990 to 1100 the stop lies past the 1000 entries, and the walk must
            // still end exactly at 1100.
            EXPECT_EQ(k, end) << "the walk passed its stop";
        }
    }
}

}  // namespace
}  // namespace velumo::ui
