#include "song/columns.h"

#include <cstdlib>

namespace song {

std::size_t ColumnBreak(const AnalysedSong& song)
{
    const std::size_t n = song.lines.size();
    if (n < 2)
        return 0;
    const long middle = static_cast<long>((n + 1) / 2);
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
    const std::size_t notUnderChords = nearest([&](std::size_t i) { return !song.lines[i - 1].holdsChordRow(); });
    return notUnderChords ? notUnderChords : static_cast<std::size_t>(middle);
}

} // namespace song
