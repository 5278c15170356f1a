// Two columns: when the window takes them and where the second begins.

#include "song/columns.h"

#include <gtest/gtest.h>

namespace {

TEST(Columns, TwoWhenTheWidestLineFitsTwiceWithTheGap)
{
    struct Case {
        int widest, gap, width;
        bool two;
    };
    const Case cases[] = {{300, 40, 640, true}, {300, 40, 639, false}, {0, 40, 1000, false}, {500, 0, 1000, true}};
    for (const Case& c : cases)
        EXPECT_EQ(song::TwoColumns(c.widest, c.gap, c.width), c.two) << c.widest << " " << c.width;
}

TEST(Columns, TheSecondBeginsAfterAVerseAndNeverUnderAChordLine)
{
    struct Case {
        const char* text;
        std::size_t first;
    };
    const Case cases[] = {
        {"Am\nраз\nC\nдва\n\nDm\nтри\nE\nчетыре\n", 5},   // after the empty line
        {"Am\nраз\n\nC\nдва\nDm\nтри\nE\nчетыре\n\nG\nпять\n", 3}, // the empty line nearest the middle
        {"Am\nраз\nC\nдва\n", 2},                         // no verse break: not under a chord line
        {"Am\nраз\nC\nдва\nDm\nтри\n", 2},
        {"одна строка\n", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(song::ColumnBreak(song::Analyse(c.text)), c.first) << c.text;
}

} // namespace
