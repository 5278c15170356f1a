#pragma once
// Setting a song in two columns when the window is wide enough: where the second column begins.

#include "song/analysed.h"

#include <cstddef>

namespace song {

// Two columns when the width holds the widest line twice with the gap between them.
inline bool TwoColumns(int widestLine, int gap, int width) { return widestLine > 0 && 2 * widestLine + gap <= width; }

// The first line of the second column: after the empty line nearest the middle, so that no verse is
// parted; without one, the nearest line that is not under a chord row. 0 for a song of one line.
std::size_t ColumnBreak(const AnalysedSong& song);

} // namespace song
