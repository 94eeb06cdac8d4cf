/*
 * Turns a layout string into key positions in one left-to-right pass, with a running row, column
 * and indent that row markers reset and escapes adjust; each key takes the colour group in force
 * when it is placed.
 */
#include "keylayout.h"

namespace velumo::ui {

KeyGeometry LayoutKeys(std::string_view layout, char group) {
    KeyGeometry g;
    g.group = group;
    int row = 0;
    int col = 0;
    int indent = 0;
    const auto key = [&](uint8_t character, int width) {
        // Columns step by the 57-pixel pitch, shifted by the row's indent plus a 3-pixel margin.
        const int left = col * kKeyPitch + indent + 3;
        g.keys.push_back({character, g.group, left, row * kKeyPitch + kFirstKeyTop, width});
        if (left + width > g.maxRight) g.maxRight = left + width;
    };
    size_t i = 0;
    while (i < layout.size()) {
        const auto c = static_cast<uint8_t>(layout[i]);
        if (c == '|') {
            if (i + 2 >= layout.size()) break;
            const int d1 = static_cast<uint8_t>(layout[i + 1]) - 48;
            const int d2 = static_cast<uint8_t>(layout[i + 2]) - 48;
            // Whole key widths plus tenths rounded up: "|05" gives 0*54 + (5*54+9)/10 = 27.
            indent = d1 * kKeyWidth + (d2 * kKeyWidth + 9) / 10;
            col = 0;
            row += 1;
            i += 3;
        } else if (c == '&') {
            if (i + 1 >= layout.size()) break;
            const auto n = static_cast<uint8_t>(layout[i + 1]);
            if (n == '_') {
                col += 1;
            } else if (n >= '1' && n <= '9') {
                // Tenths round down here and add to the row's indent until the next row marker:
                // "&5" adds 27.
                indent += ((n - 48) * kKeyWidth) / 10;
            } else if (n >= 'A' && n <= 'Z') {
                g.group = static_cast<char>(n);
            } else if (n == ' ') {
                key(' ', kSpaceBarWidth);
                // A space bar takes four columns.
                col += 4;
            } else if (n == '&') {
                key('&', kKeyWidth);
                col += 1;
            }
            i += 2;
        } else {
            key(c, kKeyWidth);
            col += 1;
            i += 1;
        }
    }
    g.rows = row;
    return g;
}

}  // namespace velumo::ui
