// The entry window's four rotating dials as pure functions: geometry, turning, picking.
#pragma once

#include <QPoint>
#include <array>
#include <cstdint>

namespace velumo::ui {

// One dial: how many characters its ring holds and the angle between two of them.
struct DialFace {
    int positions;
    double step;        // radians between neighbouring positions
    uint8_t firstChar;  // the character at position 0; the others follow in code order
};

// The dials 1..4 from left to right, at index 0..3.
inline constexpr std::array<DialFace, 4> kDials = {{
    {10, 0.6283, '0'},
    {8, 0.785375, 'A'},
    {9, 6.283 / 9, 'I'},
    {9, 6.283 / 9, 'R'},
}};

// A hand's angle never reaches this; a tick past it wraps around.
inline constexpr double kFullTurn = 6.2831852;
// The vertical centre of every dial.
inline constexpr int kDialCentreY = 130;

// The angles of the hands, dial 1 at index 0, in radians from straight up, clockwise.
using DialAngles = std::array<float, 4>;

// The horizontal centre of dial 1..4.
constexpr int dialCentreX(int dial) { return 150 * dial - 50; }

// Rounds to the nearest integer, an exact half to the even neighbour.
int roundHalfEven(double value);

// The pixel at radius r and angle phi (0 up, clockwise) from a centre.
QPoint dialPoint(int cx, int cy, double r, double phi);

// The angle at which a new window starts a hand, from a random integer 0..39.
float initialDialAngle(uint32_t random40);

// The angle of dial 1..4's hand one tick later, kept in single precision.
float stepDialAngle(float angle, int dial);

// The dial 1..4 whose column holds window x, or 0 right of the last one.
int dialAtX(int x);

// The character a press at window x enters: the one at which that column's hand points, or
// '?' right of the last dial.
uint8_t dialPick(const DialAngles& angles, int x);

}  // namespace velumo::ui
