#pragma once
// Chords in song texts: which words and lines are chords, and moving a whole song to another key.
// Texts are code page 1251 bytes; lines end in CR LF or LF.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace chords {

// One chord such as "Am", "F#m7b5/C#", "Hm" or "C6/9"; the Cyrillic look-alikes А В С Е Н count as A B C E H.
bool isChord(std::string_view word);

// A line with at least one chord whose every word is a chord or a bar or repeat mark ("|", "||", "-", "x2",
// "(", ")", ":", "%"); one lyric word makes it a lyric line. A trailing CR is ignored.
bool isChordLine(std::string_view line);

// A chord found in a line: the byte column of its first letter and the chord as written.
struct Token {
    std::size_t column;
    std::string text;
};

// The chords of a chord line, left to right, with their byte columns; empty for a lyric line.
std::vector<Token> chordTokens(std::string_view line);

// The chords written in square brackets inside a line ("[Am]"), with the byte column of the chord's first
// letter (one past the bracket). Look-alike letters do not count here: a bracket of lyrics is not a chord.
std::vector<Token> inlineChordTokens(std::string_view line);

// True when the text writes B natural as H (some chord is an H), so that B there means B flat.
bool usesHNotation(std::string_view text);

// The whole text with every chord moved by the given semitones: chord lines keep their chords over the same
// columns, chords in square brackets move too, everything else and every line break stays byte for byte.
// Sharps or flats follow the key of the song's first chord after the move. A shift of 0 (mod 12) gives the
// text back unchanged.
std::string transpose(std::string_view text, int semitones);

} // namespace chords
