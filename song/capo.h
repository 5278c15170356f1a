#pragma once
// Playing with a capo: the song sounds in its key moved by the shift, the shapes played are each chord
// moved down by the capo's fret and spelled for the shapes' key.

#include "chords/chords.h"
#include "song/analysed.h"

#include <string>
#include <string_view>
#include <vector>

namespace song {

// The highest fret the capo is set to, and the highest "the easiest capo" tries.
inline constexpr int kMaxCapo = 11;
inline constexpr int kMaxChosenCapo = 7;

// What the player reads with the capo at `capo` for a song moved by `shift`: every chord moved by
// shift - capo, spelled as a move does. With capo 0 it is the moved song.
std::string ShapesText(std::string_view text, int shift, int capo);

// The key a text's chords are in, written as its chords write notes: "Am", "F#", "Hm"; empty for a
// text without chords.
std::string KeyOf(std::string_view text);

// The song's chords as written, each once, in the order they first appear.
std::vector<std::string> DistinctChords(const AnalysedSong& song);

// The capo from 0 to kMaxChosenCapo whose shapes are easiest: the fewest barre chords (a chord the
// shape library lacks counts as one), the lower fret among equals.
int EasiestCapo(std::string_view text, int shift);

// How many of the text's distinct chords are barre chords or have no shape.
int HardShapes(std::string_view text);

} // namespace song
