#pragma once
// ChordPro files: songs with inline [chords] and {directives}, read into and written from the
// catalogue's form (chord lines over lyric lines, 1251 text, CR LF line breaks).

#include <string>
#include <string_view>

namespace exchange {

// What a ChordPro file says; every text is 1251, trimmed, empty when the file does not say it.
struct ChordProSong {
    std::string title, artist, album, year;
    // The lines, each followed by CR LF: inline chords become a chord line over the lyric line
    // with each chord over its syllable; comments their own lines; a chorus is preceded by a line
    // "Припев:" and followed by an empty line.
    std::string text;
    // Directives neither read nor turned into lines.
    int droppedDirectives = 0;
};

// Reads ChordPro text (1251 bytes, any line breaks).
ChordProSong ParseChordPro(std::string_view text);

// A lyric line with inline chords split into its chord line and its lyric line, both without
// trailing spaces; a chord that would touch the one before moves right, and its syllable with it.
struct ChordedLine {
    std::string chords, lyrics;
};
ChordedLine SplitInlineChords(std::string_view line);

// A song as ChordPro (1251 text, LF line breaks): {title:}, {artist:}, then {album:} and {year:}
// when they say more than the song details dialog's defaults; every chord line with the lyric
// line under it becomes one line with its words in brackets at their columns. Reading it back
// gives the same title, group, album, year and text (a text ending with its line break).
std::string WriteChordPro(std::string_view group, std::string_view title, std::string_view album,
                          std::string_view year, std::string_view text);

} // namespace exchange
