#pragma once
// Setting a song in two columns when the window is wide enough: where the second column begins.

#include "song/analysed.h"
#include "song/wrap.h"

#include <cstddef>
#include <vector>

namespace song {

// Two columns when the width holds the widest line twice with the gap between them.
inline bool TwoColumns(int widestLine, int gap, int width) { return widestLine > 0 && 2 * widestLine + gap <= width; }

// The first line of the second column: after the empty line nearest the middle, so that no verse is
// parted; without one, the nearest line that is not under a chord row. 0 for a song of one line.
std::size_t ColumnBreak(const AnalysedSong& song);

// One column of laid-out rows: rows [begin, end).
struct ColumnRange {
    std::size_t begin = 0;
    std::size_t end = 0;
    bool operator==(const ColumnRange&) const = default;
};

// The laid-out song in columns of at most `rows` rows, read in order like a book: a column never ends
// after a row kept with the next (a chord row over its lyric, a heading), ends after a verse (an empty
// row) when one falls in its last third, and begins with no empty row. A run of rows kept together that
// is longer than a column is parted where the column is full.
std::vector<ColumnRange> BookColumns(const std::vector<LaidLine>& laid, std::size_t rows);

} // namespace song
