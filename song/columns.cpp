/*
 * Chooses where a song's lines split into columns. ColumnBreak picks one break near the middle;
 * BookColumns cuts laid-out lines into columns of at most rows lines, preferring verse ends,
 * avoiding a cut after a keepWithNext line, and keeping empty rows off each column's ends.
 */
#include "song/columns.h"

#include <algorithm>
#include <cstdlib>

namespace song {

std::size_t ColumnBreak(const AnalysedSong& song)
{
    const std::size_t n = song.lines.size();
    if (n < 2)
        return 0;
    const long middle = static_cast<long>((n + 1) / 2);
    // Returns the allowed index nearest the middle, or 0 for none; ties keep the earlier one.
    // Example: with 10 lines the middle is 5, and candidates 3 and 7 give 3.
    auto nearest = [&](auto&& allowed) {
        std::size_t best = 0;
        for (std::size_t i = 1; i < n; ++i)
            if (allowed(i) && (best == 0 || std::labs(static_cast<long>(i) - middle) < std::labs(static_cast<long>(best) - middle)))
                best = i;
        return best;
    };
    if (const std::size_t afterEmpty = nearest([&](std::size_t i) {
            return song.lines[i - 1].kind == LineKind::Empty && song.lines[i].kind != LineKind::Empty;
        }))
        return afterEmpty;
    // Failing a verse start, a break right after a chord row is avoided, so a chord row is not
    // left at a column's foot.
    const std::size_t notUnderChords = nearest([&](std::size_t i) { return !song.lines[i - 1].holdsChordRow(); });
    return notUnderChords ? notUnderChords : static_cast<std::size_t>(middle);
}

std::vector<ColumnRange> BookColumns(const std::vector<LaidLine>& laid, std::size_t rows)
{
    rows = std::max<std::size_t>(rows, 1);
    const std::size_t n = laid.size();
    auto empty = [&](std::size_t i) { return laid[i].kind == LineKind::Empty; };
    std::vector<ColumnRange> out;
    std::size_t begin = 0;
    while (begin < n && empty(begin))
        ++begin;
    while (begin < n) {
        std::size_t end = std::min(n, begin + rows);
        if (end < n) {
            std::size_t verse = 0, free = 0; // the last ends after a verse and after any free row
            for (std::size_t e = end; e > begin; --e) {
                if (laid[e - 1].keepWithNext)
                    continue;
                if (!free)
                    free = e;
                // An empty row ends a verse only when the column is at least two thirds full.
                // Example: with rows 30 and a column starting at 0, an empty row at index 24 gives
                // 3*25 = 75 >= 60.
                if (empty(e - 1) && 3 * (e - begin) >= 2 * rows) {
                    verse = e;
                    break;
                }
            }
            end = verse ? verse : free ? free : end;
        }
        std::size_t last = end;
        while (last > begin && empty(last - 1))
            --last; // no empty row at a column's foot either
        out.push_back({begin, last});
        begin = end;
        while (begin < n && empty(begin))
            ++begin;
    }
    return out;
}

} // namespace song
