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

namespace {

std::vector<song::LaidLine> rows(const char* kinds)
{
    // 'c' a chord row kept with its lyric 'l', 'h' a heading, 'e' an empty row, 'x' any other row.
    std::vector<song::LaidLine> out;
    for (const char* k = kinds; *k; ++k) {
        song::LaidLine l;
        l.kind = *k == 'c' ? song::LineKind::Chords : *k == 'h' ? song::LineKind::Heading
                 : *k == 'e'                        ? song::LineKind::Empty
                                                    : song::LineKind::Lyrics;
        l.keepWithNext = *k == 'c' || *k == 'h';
        out.push_back(l);
    }
    return out;
}

TEST(BookColumns, ColumnsEndAfterVersesAndNeverBetweenAChordRowAndItsLyric)
{
    using R = song::ColumnRange;
    struct Case {
        const char* kinds;
        std::size_t rows;
        std::vector<R> columns;
    };
    const Case cases[] = {
        {"clclclcl", 10, {{0, 8}}},                         // fits one column
        {"clclclcl", 3, {{0, 2}, {2, 4}, {4, 6}, {6, 8}}},  // never after a chord row
        {"clclecl", 6, {{0, 4}, {5, 7}}},                   // after the verse, no empty row at the top
        {"clecllxx", 6, {{0, 6}, {6, 8}}},                  // a verse ending too early: the column fills up
        {"hclclecl", 4, {{0, 3}, {3, 5}, {6, 8}}},          // a heading stays with its chords
        {"ccccccl", 3, {{0, 3}, {3, 6}, {6, 7}}},           // a run longer than a column is parted
        {"eexe", 2, {{2, 3}}},
        {"", 5, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(song::BookColumns(rows(c.kinds), c.rows), c.columns) << c.kinds << " in " << c.rows;
}

} // namespace
