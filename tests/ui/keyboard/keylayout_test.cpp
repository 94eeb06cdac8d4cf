#include "ui/keyboard/keylayout.h"

#include <gtest/gtest.h>

#include <string>

namespace velumo::ui {
namespace {

struct RowCase {
    int top;
    char group;
    std::string characters;  // Windows-1252, left to right
    int firstLeft;
    int lastLeft;
};

// Every row of the entry window's layout, top to bottom.
const RowCase kRows[] = {
    {222, 'A', "!\"\xA7$%()=?", 3, 459},
    {279, 'A', "1234567890", 3, 516},
    {336, 'A', "QWERTZUIOP\xDC*", 30, 657},
    {393, 'A', "ASDFGHJKL\xD6\xC4'", 47, 674},
    {450, 'A', "YXCVBNM;:_", 63, 576},
    {507, 'A', " ", 261, 261},
    {564, 'B', "qwertzuiop\xFC+", 30, 657},
    {621, 'B', "asdfghjkl\xF6\xE4#", 47, 674},
    {678, 'B', "yxcvbnm,.-", 63, 576},
    {735, 'B', " ", 261, 261},
    {792, 'C', "\xA6\xF8\xBB\xD1\xCA\xDA", 192, 477},
};

TEST(KeyLayout, PlacesEveryRowOfKeys) {
    const KeyGeometry g = LayoutKeys(KeyLayout, 'A');
    size_t next = 0;
    for (const RowCase& row : kRows) {
        SCOPED_TRACE(row.top);
        std::string characters;
        int firstLeft = -1;
        int lastLeft = -1;
        for (; next < g.keys.size() && g.keys[next].top == row.top; ++next) {
            const KeySpec& key = g.keys[next];
            characters += static_cast<char>(key.character);
            if (firstLeft < 0) firstLeft = key.left;
            lastLeft = key.left;
            EXPECT_EQ(key.group, row.group);
            EXPECT_EQ(key.width, key.character == ' ' ? 216 : 54);
        }
        EXPECT_EQ(characters, row.characters);
        EXPECT_EQ(firstLeft, row.firstLeft);
        EXPECT_EQ(lastLeft, row.lastLeft);
    }
    EXPECT_EQ(next, g.keys.size());
    EXPECT_EQ(g.keys.size(), 95u);
    EXPECT_EQ(g.rows, 10);
    EXPECT_EQ(g.maxRight, 728);
    EXPECT_EQ(g.group, 'C');
}

struct EscapeCase {
    std::string layout;
    std::string characters;
    std::vector<int> lefts;
    char lastGroup;
};

TEST(KeyLayout, Escapes) {
    const EscapeCase cases[] = {
        {"a&&b", "a&b", {3, 60, 117}, 'A'},  // "&&" is an ampersand key
        {"a&0b", "ab", {3, 60}, 'A'},        // "&0" gives neither key nor indent
        {"a&/b", "ab", {3, 60}, 'A'},        // nor does any other escaped character
        {"a&_b", "ab", {3, 117}, 'A'},       // an empty column
        {"&5a&5b", "ab", {30, 114}, 'A'},    // indents in truncated tenths add up
        {"& a", " a", {3, 231}, 'A'},        // a space bar takes four columns
        {"a&Qb", "ab", {3, 60}, 'Q'},        // a group letter colours what follows
        {"|17a", "a", {54 + 38 + 3}, 'A'},   // the row marker's tenths round up
        {"ab|0", "ab", {3, 60}, 'A'},        // a cut row marker ends the layout
        {"ab&", "ab", {3, 60}, 'A'},         // and so does a trailing escape
    };
    for (const EscapeCase& c : cases) {
        SCOPED_TRACE(c.layout);
        const KeyGeometry g = LayoutKeys(c.layout, 'A');
        std::string characters;
        std::vector<int> lefts;
        for (const KeySpec& key : g.keys) {
            characters += static_cast<char>(key.character);
            lefts.push_back(key.left);
        }
        EXPECT_EQ(characters, c.characters);
        EXPECT_EQ(lefts, c.lefts);
        EXPECT_EQ(g.group, c.lastGroup);
    }
}

}  // namespace
}  // namespace velumo::ui
