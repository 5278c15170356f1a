#pragma once
// A song text read once into typed lines with their chords: what every reader of songs (the
// transposer, the search, the ChordPro writer, the songbook, the playing view) takes instead of
// classifying lines on its own.

#include "chords/chords.h"
#include "song/lines.h"

#include <string>
#include <string_view>
#include <vector>

namespace song {

enum class LineKind {
    Empty,          // nothing but blanks
    Chords,         // chords, bar and repeat marks only
    LabelledChords, // a label, then chords: "Вступление: Am Dm E7 Am"
    Heading,        // a section label alone: "Припев:", "Куплет 2:"
    Inline,         // lyrics with chords in square brackets: "[Am]Дорога [C]уходит"
    Tab,            // a line of guitar tablature: "e|---0---3---|"
    Lyrics,         // anything else
};

// The lines a player reads chords from: Chords and LabelledChords.
inline bool IsChordRow(LineKind kind) { return kind == LineKind::Chords || kind == LineKind::LabelledChords; }

// One line of a song with what was found in it. Views point into the analysed text.
struct SongLine {
    std::string_view body;
    std::string_view lineBreak;
    LineKind kind = LineKind::Lyrics;
    // Chords and LabelledChords: the words of the chords part with their chords, columns in body.
    std::vector<chords::Word> words;
    // LabelledChords: the bytes of the label (up to and with its colon); the chords start after it.
    size_t labelEnd = 0;
    // Inline: the chords in square brackets.
    std::vector<chords::Chord> bracketed;

    bool holdsChordRow() const { return IsChordRow(kind); }
    // Every chord of the line, left to right, as the line writes it.
    std::vector<chords::Token> Chords() const;
};

struct AnalysedSong {
    std::vector<SongLine> lines;
    // Some chord of the song is an H: B natural is written H, and B is B flat.
    bool hNotation = false;
};

// The text (1251, any line breaks) read into lines; the song borrows the text's bytes.
AnalysedSong Analyse(std::string_view text);

// The kind of one line (without its break), as Analyse gives it; for readers that look at a few
// lines of many songs, such as the search.
LineKind KindOf(std::string_view line);

// The analysis of `text`, a copy of `like`'s text with only its chords changed (a move to another key):
// each line keeps its kind, and only the chords of chord rows and brackets are read again. The song
// borrows `text`'s bytes.
AnalysedSong Reanalysed(std::string_view text, const AnalysedSong& like);

// How many songs Analyse has read since the program started: for tests and benchmarks that check a
// song is read once.
unsigned long AnalyseCount();

} // namespace song
