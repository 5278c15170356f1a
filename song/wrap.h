#pragma once
// Laying a song out for a width of N characters: long lines broken into pieces, a chord row and the
// lyric under it broken together so every chord stays over the letter it stood over. The playing view,
// the songbook, the phone pages and strumbook-cli show a song through it.

#include "song/analysed.h"

#include <cstddef>
#include <string>
#include <vector>

namespace song {

// One row of a laid-out song: a piece of one source line.
struct LaidLine {
    LineKind kind = LineKind::Lyrics; // the source line's kind
    std::string text;                 // the piece in code page 1251; continuation pieces begin with two spaces
    size_t source = 0;                // index of the source line in AnalysedSong::lines
    bool continuation = false;        // not the first piece of its source line
    // Chord rows (and the bracketed chords of Inline lines): each chord's column and length in `text`
    // (bytes = characters in 1251).
    struct ChordAt {
        size_t column;
        size_t length;
    };
    std::vector<ChordAt> chords;
    // The row belongs with the one after it: a chord row's piece over its lyric's piece, or a heading
    // over what follows. A caller paginating never puts a column's or page's end after it.
    bool keepWithNext = false;
};

// The indent of a continuation piece.
inline constexpr size_t kContinuationIndent = 2;
// The narrowest width a song is laid out for.
inline constexpr size_t kNarrowestLayout = 8;

// Lays out `song` for `width` characters (width >= 8; a smaller one counts as 8). A line that fits is
// given untouched. A chord row and the lyric under it break together at a space of the lyric, so every
// chord stays over the same letter; a chord that would reach past the end goes to the next piece with its
// word. A chord row without lyric, a labelled chord line, a heading and a lyric break between words; a
// word longer than the width is broken inside it. Continuation pieces are indented by two spaces; only
// the spaces at a break are dropped. Headings never end a piece list (keepWithNext).
std::vector<LaidLine> Layout(const AnalysedSong& song, size_t width);

// The width of the widest line of the song (trailing blanks aside): the narrowest layout that leaves
// every line untouched.
size_t WidestLine(const AnalysedSong& song);

} // namespace song
