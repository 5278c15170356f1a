#pragma once
// A song's lines as the formats of other programs carry them: each line's text with its chords
// placed at columns of it, chords spelled the way every reader takes them. The ChordPro and the
// OpenLyrics readers and writers meet the catalogue's text only through here.

#include "song/analysed.h"

#include <string>
#include <string_view>
#include <vector>

namespace exchange {

// A chord at a byte column of a line's text (1251).
struct PlacedChord {
    size_t column = 0;
    std::string name;
};

struct SheetLine {
    std::string text; // without the chords; for a chord row, its bar and repeat marks and blanks
    std::vector<PlacedChord> chords; // left to right
    song::LineKind kind = song::LineKind::Lyrics; // the catalogue line it came from
};

// A chord as international notation writes it: B natural as B, B flat as Bb, Latin letters only,
// read in the song's notation; the quality and extensions as written.
std::string InternationalChord(std::string_view line, const chords::Chord& chord, chords::Notation notation);

// The song text as sheet lines: a chord line with the lyric line under it becomes one line (unless
// the chord line holds marks or a label, which stay text of a chord row of their own); a row of chords
// alone keeps its chords at their columns over blanks; chords in
// square brackets are taken out of the text to their columns.
std::vector<SheetLine> SheetOf(std::string_view text);

// A sheet line as the catalogue's lines, each added to `text` with CR LF: chords that make a chord
// row with the text's marks stay one line; otherwise a chord line over the lyric line with every
// chord over its letter: where it would touch the chord before, the lyric is widened under it (blanks,
// or a hyphen and blanks inside a word); past the lyric's end, or over blanks alone, it moves right by
// the least amount. Time in proportion to the line.
void AppendCatalogueLines(std::string& text, const SheetLine& line);

// The song's key in international notation ("Am", "F#"), empty for a song without chords.
std::string KeyName(const song::AnalysedSong& song);

} // namespace exchange
