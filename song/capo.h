#pragma once
// Playing with a capo: the song sounds in its key moved by the shift, the shapes played are each chord
// moved down by the capo's fret and spelled for the shapes' key.

#include "chords/chords.h"
#include "song/analysed.h"
#include "song/transpose.h"

#include <string>
#include <string_view>
#include <vector>

namespace song {

// The highest fret the capo is set to, and the highest "the easiest capo" tries.
inline constexpr int kMaxCapo = 11;
inline constexpr int kMaxChosenCapo = 7;

// What the player reads with the capo at `capo` for a song moved by `shift`: every chord moved by
// shift - capo, spelled as a move does. With capo 0 it is the moved song.
HeldSong ShapesSong(const AnalysedSong& song, int shift, int capo);
std::string ShapesText(std::string_view text, int shift, int capo);

// The key a song's chords are in, written as its chords write notes: "Am", "F#", "Hm"; empty for a
// song without chords.
std::string KeyOf(const AnalysedSong& song);
std::string KeyOf(std::string_view text);

// The song's chords as written, each once, in the order they first appear.
std::vector<std::string> DistinctChords(const AnalysedSong& song);

// How hard a song's shapes are: its distinct chords that are barre chords, and those the shape library
// lacks.
struct ShapeCounts {
    int barre = 0;
    int missing = 0;
    bool operator==(const ShapeCounts&) const = default;
};
ShapeCounts CountShapes(const AnalysedSong& song);

// The capo from 0 to kMaxChosenCapo whose shapes are easiest: the fewest barre chords, then the fewest
// chords without a shape, then the lower fret; with what its shapes count.
struct CapoChoice {
    int capo = 0;
    ShapeCounts shapes;
};
CapoChoice EasiestCapo(const AnalysedSong& song, int shift);
int EasiestCapo(std::string_view text, int shift);

// What the view says when the capo it has is already the easiest: "Каподастр не нужен" when capo 0
// plays every chord without a barre and each has a shape, else "Проще всего: каподастр N" (UTF-8).
std::string EasiestCapoNote(const CapoChoice& choice);

// How many of the text's distinct chords are barre chords or have no shape.
int HardShapes(std::string_view text);

} // namespace song
