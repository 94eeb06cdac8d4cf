/*
 * Checks the keyboard dials as plain functions: which character a press picks from a column's
 * dial, half-to-even rounding, where a hand's point lies, and how a hand's angle steps each tick.
 * The cases are the worked examples, traced through the functions' results.
 */
#include "ui/keyboard/dials.h"

#include <gtest/gtest.h>

namespace velumo::ui {
namespace {

struct PickCase {
    DialAngles angles;
    int x;
    char expected;
};

// The column decides the dial, as the cases trace: x from 0 to 179 picks from the first dial, 180
// to 329 from the second, 330 to 479 from the third, 480 to 629 from the fourth, and 630 or more
// gives '?'.
TEST(Dials, PickByColumnAndHand) {
    // Hands at "3", "B", "K" and "W" unless a case says otherwise.
    const DialAngles hands = {0.6283f * 3, 0.785375f, 0.69811f * 2, 0.69811f * 5};
    const PickCase cases[] = {
        {hands, 0, '3'},
        {hands, 29, '3'},
        {hands, 179, '3'},
        {hands, 180, 'B'},
        {hands, 329, 'B'},
        {hands, 330, 'K'},
        {hands, 479, 'K'},
        {hands, 480, 'W'},
        {hands, 629, 'W'},
        {hands, 630, '?'},
        {hands, 757, '?'},
        // Past the highest position the hand rounds back to position 0.
        {{6.2f, 6.2f, 6.2f, 6.2f}, 100, '0'},
        {{6.2f, 6.2f, 6.2f, 6.2f}, 250, 'A'},
        {{6.2f, 6.2f, 6.2f, 6.2f}, 400, 'I'},
        {{6.2f, 6.2f, 6.2f, 6.2f}, 550, 'R'},
        {{0, 0.39f, 0, 0}, 250, 'A'},
        {{0, 0.40f, 0, 0}, 250, 'B'},
        {{0.6283f * 9, 0, 0, 0}, 100, '9'},
    };
    for (const PickCase& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << "x=" << c.x << " angle=" << c.angles[0] << "," << c.angles[1]);
        EXPECT_EQ(dialPick(c.angles, c.x), static_cast<uint8_t>(c.expected));
    }
}

TEST(Dials, RoundsHalvesToEven) {
    // Only exact halves go to the even neighbour (2.5 to 2, -1.5 to -2); 0.497 and -2.6 round to
    // the nearest whole number.
    const std::pair<double, int> cases[] = {{0.5, 0},   {1.5, 2},   {2.5, 2},   {-0.5, 0},
                                            {-1.5, -2}, {9.87, 10}, {0.497, 0}, {-2.6, -3}};
    for (const auto& [value, expected] : cases) EXPECT_EQ(roundHalfEven(value), expected) << value;
}

TEST(Dials, PointsClockwiseFromStraightUp) {
    // Angle 0 points straight up, which is y minus the radius (130 - 38 = 92) because screen y
    // grows downward; a quarter turn adds the radius to x.
    EXPECT_EQ(dialPoint(100, 130, 38, 0), QPoint(100, 92));
    EXPECT_EQ(dialPoint(100, 130, 38, 1.5707963), QPoint(138, 130));
    EXPECT_EQ(dialPoint(100, 130, 38, 3.1415927), QPoint(100, 168));
}

TEST(Dials, HandsTurnAboutOnceInFiftyOnePlusDialTicksAndStayInRange) {
    for (int dial = 1; dial <= 4; ++dial) {
        SCOPED_TRACE(dial);
        float angle = 0;
        int wraps = 0;
        // A tick of dial d adds 2π/(d + 50) (6.283/51 for dial 1), so 50 * (d + 50) ticks make
        // about 50 turns. A wrap is seen as a drop in angle, and float rounding can leave one turn
        // short, hence 49 to 50.
        for (int tick = 1; tick <= 50 * (dial + 50); ++tick) {
            const float next = stepDialAngle(angle, dial);
            if (next < angle) ++wraps;
            ASSERT_GE(next, 0.0f);
            ASSERT_LE(next, kFullTurn);
            angle = next;
        }
        EXPECT_GE(wraps, 49);
        EXPECT_LE(wraps, 50);
    }
    // Just below the wrap the next tick lands on a small positive angle.
    EXPECT_NEAR(stepDialAngle(6.2f, 1), 6.2 + 6.283 / 51 - kFullTurn, 1e-5);
}

}  // namespace
}  // namespace velumo::ui
