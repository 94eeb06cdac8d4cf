/*
 * Turns the entry window's dials into plain arithmetic that painting, the timer and mouse handling
 * share. Angles are radians measured clockwise from straight up, and points are rounded half to
 * even. Picking maps a window x to a dial column, then maps that hand's angle to the nearest
 * position on the dial's ring.
 */
#include "dials.h"

#include <cmath>

namespace velumo::ui {

int roundHalfEven(double value) {
    const double r = std::round(value);
    // For example, 2.5 rounds to 3, which is odd, so the result is 2; -2.5 rounds to -3, so the
    // result is -2.
    if (std::fabs(value - std::trunc(value)) == 0.5 && std::fmod(r, 2.0) != 0.0) {
        return static_cast<int>(r - std::copysign(1.0, value));
    }
    return static_cast<int>(r);
}

QPoint dialPoint(int cx, int cy, double r, double phi) {
    // Screen y grows downward, so the cosine is subtracted to put angle 0 at the top.
    return {roundHalfEven(cx + r * std::sin(phi)), roundHalfEven(cy - r * std::cos(phi))};
}

// For example, random40 = 10 gives 1.57075.
float initialDialAngle(uint32_t random40) { return static_cast<float>(random40 * 0.157075); }

float stepDialAngle(float angle, int dial) {
    // Lower dials turn faster: dial 1 moves 6.283/51 each tick, dial 4 moves 6.283/54.
    float next = static_cast<float>(angle + 6.283 / (dial + 50));
    if (next > kFullTurn) next = static_cast<float>(next - kFullTurn);
    return next;
}

int dialAtX(int x) {
    // x = 630 gives 600/150 + 1 = 5, which lies beyond dial 4, so the result is 0.
    const int d = (x - 30) / 150 + 1;  // truncates toward zero, so x < 30 still gives dial 1
    return d >= 1 && d <= 4 ? d : 0;
}

uint8_t dialPick(const DialAngles& angles, int x) {
    const int d = dialAtX(x);
    if (d == 0) return '?';
    const DialFace& face = kDials[d - 1];
    int n = roundHalfEven(angles[d - 1] / face.step);
    // An angle near a full turn rounds past the last position and wraps to position 0. On dial 2,
    // angle 6.2 / 0.785375 ≈ 7.9 rounds to 8, which exceeds 7, so 'A' is picked.
    if (n > face.positions - 1) n = 0;
    return static_cast<uint8_t>(face.firstChar + n);
}

}  // namespace velumo::ui
