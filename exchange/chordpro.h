#pragma once
// ChordPro files: songs with inline [chords] and {directives}, read into and written from the
// catalogue's form (chord lines over lyric lines, 1251 text, CR LF line breaks).

#include <string>
#include <string_view>
#include <vector>

namespace exchange {

// What a ChordPro file says; every text is 1251, trimmed, empty when the file does not say it.
struct ChordProSong {
    // `artist` is the {subtitle:} when the file names no artist.
    std::string title, artist, album, year;
    // The key the file states, as written ("Am", "F#").
    std::string key;
    // The capo's fret the file states (1 to 11), else 0.
    int capo = 0;
    // The lines, each followed by CR LF: inline chords become a chord line over the lyric line
    // with each chord over its syllable; comments their own lines; a chorus is preceded by a line
    // "Припев:" and followed by an empty line, and a repeat of it ({chorus}) is a line "Припев.".
    std::string text;
    // The names of the directives neither read nor turned into lines, each once, as first met.
    std::vector<std::string> dropped;
};

// Reads ChordPro text (1251 bytes, any line breaks).
ChordProSong ParseChordPro(std::string_view text);


// A song as ChordPro (1251 text, LF line breaks): {title:}, {subtitle:} and {artist:} with the
// group, {album:} and {year:} when they say more than the song details dialog's defaults, {key:}
// when the song has chords. Chords are written as every reader takes them: B natural as B, B flat
// as Bb, Latin letters only. A chord line with the lyric line under it becomes one line with each
// chord in brackets at its column; bar and repeat marks stay text; a row of chords alone keeps its
// chords' columns. A section "Припев:" (up to its empty line) is {start_of_chorus}…{end_of_chorus},
// a line "Припев." alone {chorus}. Reading it back gives the same
// title, group, album, year and text (a text ending with its line break), chords spelled so.
std::string WriteChordPro(std::string_view group, std::string_view title, std::string_view album,
                          std::string_view year, std::string_view text);

} // namespace exchange
