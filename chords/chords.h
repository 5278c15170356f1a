#pragma once
// Chords in song texts: which words and lines are chords, and moving the chords of one line to another key.
// Texts are code page 1251 bytes. Whole songs are read and moved by song/, line by line, through these.

#include <cstddef>
#include <optional>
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

// A note as written: its bytes [begin, end), its Latin letter and its accidental (-1, 0, +1).
struct Note {
    std::size_t begin = 0;
    std::size_t end = 0;
    char letter = 0;
    int accidental = 0;
};

// A chord as written: root, the quality and extensions kept as bytes, an optional bass.
struct Chord {
    std::size_t begin = 0;
    std::size_t end = 0;
    Note root;
    bool minor = false;
    std::optional<Note> bass;
};

// One word of a chord line (bytes [begin, end)) with the chords in it.
struct Word {
    std::size_t begin;
    std::size_t end;
    std::vector<Chord> chords;
};

// The words of a chord line with their chords, or nothing for a lyric line. The line holds no break.
std::optional<std::vector<Word>> chordLineWords(std::string_view line);

// The chords in square brackets of a lyric line; no look-alikes, the brackets hold nothing else.
std::vector<Chord> bracketChords(std::string_view line);

// Chords as tokens of the line they were found in.
std::vector<Token> tokensOf(std::string_view line, const std::vector<Chord>& chords);

// How a song writes its notes: whether H is B natural (and B is B flat), and which accidentals its key takes.
struct Spelling {
    bool hNotation = false;
    bool flats = false;
};

// The pitch class (C = 0) of a note in the song's notation.
int pitchOf(const Note& n, bool hNotation);

// Keys written with flats: F, Bb, Eb, Ab, Db, Gb and Dm, Gm, Cm, Fm, Bbm, Ebm.
bool flatKey(int pitch, bool minor);

// The bytes [from, to) of a line with its chords in that range moved by `shift` (0-11) semitones.
std::string movedRange(std::string_view line, std::size_t from, std::size_t to, const std::vector<Chord>& chords,
                       int shift, const Spelling& spelling);

// A chord line moved, each word kept at its column where the words before it leave room.
std::string movedChordLine(std::string_view line, const std::vector<Word>& words, int shift,
                           const Spelling& spelling);

} // namespace chords
