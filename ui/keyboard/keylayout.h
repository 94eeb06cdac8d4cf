// The on-screen keys of the entry window: the layout string and where its keys go.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace velumo::ui {

// The entry window's layout, Windows-1252 bytes: "|" plus two digits starts a row indented by
// whole and tenth key widths; "&" escapes the next character ("&_" empty column, "&1".."&9"
// extra indent in tenths, "&A".."&Z" colour group, "& " space bar, "&&" ampersand key).
inline constexpr std::string_view KeyLayout =
    "!\"\xA7$%&/()=?|001234567890|05QWERTZUIOP\xDC*|08ASDFGHJKL\xD6\xC4'|11YXCVBNM;:_"
    "|16&_&_&_& |05&Bqwertzuiop\xFC+|08asdfghjkl\xF6\xE4#|11yxcvbnm,.-|16&_&_&_& "
    "|35&C\xA6\xF8\xBB\xD1\xCA\xDA";
static_assert(KeyLayout.size() == 145);

// One key as the layout places it, in window pixels.
struct KeySpec {
    uint8_t character;  // the Windows-1252 code the key enters and shows
    char group;         // colour group letter 'A'..'Z'
    int left;           // window x of the key's left edge
    int top;            // window y of the key's top edge
    int width;          // 54, or 216 for a space bar
};

// The keys of a layout and the extent they give the window.
struct KeyGeometry {
    std::vector<KeySpec> keys;
    int rows = 0;      // index of the last row
    int maxRight = 0;  // rightmost key edge
    char group = 'A';  // the colour group in force after the last key
};

// Key sizes and spacing in pixels: keys are 54 wide (space bars 216) and 54 high, columns and
// rows 57 apart, the first row at y = 222 below the title, feedback line and dials.
inline constexpr int kKeyWidth = 54;
inline constexpr int kSpaceBarWidth = 216;
inline constexpr int kKeyHeight = 54;
inline constexpr int kKeyPitch = 57;
inline constexpr int kFirstKeyTop = 222;

// Places the keys of a layout, starting in the given colour group. A layout that ends inside
// a row marker or right after an escape simply ends there.
KeyGeometry LayoutKeys(std::string_view layout, char group);

}  // namespace velumo::ui
