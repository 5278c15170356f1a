#pragma once
// Chords in song texts: which words and lines are chords, which key a song's chords are in, and moving
// chords to another key note by note, by one interval. Texts are code page 1251 bytes. Whole songs are
// read and moved by song/, line by line, through these.

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace chords {

// One chord such as "Am", "F#m7b5/C#", "Hm", "C6/9", or in the older notation "Hm7/5-", "E7/9", "D7+";
// the Cyrillic look-alikes А В С Е Н count as A B C E H.
bool isChord(std::string_view word);

// A line with at least one chord whose every word is a chord, a separator or bar mark ("|", "||", "-",
// ",", "(", ")", ":", "%") or a repeat note ("x2", "2р.", "(2 раза)"); one lyric word makes it a lyric
// line, and so does a label in front (song/ reads those). A trailing CR is ignored.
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

// A note as written: its bytes [begin, end), its Latin letter (A-H) and its accidental (-1, 0, +1).
struct Note {
    std::size_t begin = 0;
    std::size_t end = 0;
    char letter = 0;
    int accidental = 0;
};

// What a chord is to a key: major (also 7, sus, aug, 5), minor, or diminished (also m7b5, m7/5-).
enum class Quality : unsigned char { Major, Minor, Diminished };

// A chord as written: root, the quality and extensions kept as bytes, an optional bass.
struct Chord {
    std::size_t begin = 0;
    std::size_t end = 0;
    Note root;
    Quality quality = Quality::Major;
    std::optional<Note> bass;
};

// One word of a chord line (bytes [begin, end)) with the chords in it; a repeat note is a word too.
struct Word {
    std::size_t begin;
    std::size_t end;
    std::vector<Chord> chords;
};

// The words of a chord line from byte `from` on (what follows a label), with their chords, or nothing
// for a lyric line. The line holds no break.
std::optional<std::vector<Word>> chordLineWords(std::string_view line, std::size_t from = 0);

// The chords in square brackets of a lyric line; no look-alikes, the brackets hold nothing else.
std::vector<Chord> bracketChords(std::string_view line);

// Chords as tokens of the line they were found in.
std::vector<Token> tokensOf(std::string_view line, const std::vector<Chord>& chords);

// How a song writes B natural: B (international) or H (German, where B is B flat).
enum class Notation : unsigned char { International, German };

// A note's name whatever the notation: a letter C D E F G A B and an accidental.
struct Name {
    char letter = 'C';
    int accidental = 0;
    bool operator==(const Name&) const = default;
};

// The name a note has in a notation: a German H is B, a German B (or Bb) is B flat.
Name nameOf(const Note& n, Notation notation);

// The pitch class of a name, C = 0.
int pitchOf(Name n);

// A key: its tonic's pitch class and whether it is minor.
struct Key {
    int tonic = 0;
    bool minor = false;
    bool operator==(const Key&) const = default;
};

// The chords of a song counted by root and quality, and the key they fit best.
class KeyFinder {
public:
    void add(int rootPitch, Quality quality);
    // A bass note under a chord, weighed lightly: the b7 of "Hm/A" says minor key, the 7 of "C/H" major.
    void addBass(int pitch) { ++basses_[pitch]; }
    // How well the chords fit the key; comparable between readings of the same chords.
    int fit(Key key) const;
    struct Fit {
        Key key;
        int score = 0;
    };
    // The best fitting key. Among equal fits: the key of the first chord, then of the last, then the one
    // the first and last chords fit better, then the one with more tonic chords; all of these move with
    // the song, so a song and the same song moved are given the same key moved.
    Fit best() const;

private:
    struct Seen {
        int pitch = 0;
        Quality quality = Quality::Major;
    };
    int weight(Seen chord, Key key) const;

    std::array<std::array<int, 3>, 12> counts_{};
    std::array<int, 12> basses_{};
    int chords_ = 0;
    Seen first_;
    Seen last_;
};

// The tonic a key is written from: the spelling with the fewest accidentals in the key signature. F# and
// Gb major (and D#m, Ebm) tie: a move up writes sharps, a move down flats.
Name tonicName(Key key, bool up);

// A note of the key spelled as the key spells its steps (Bb, not A#, in F major; G# in A minor); a note
// foreign to the key keeps the name the song gave it (the G# of E7/G# in C).
Name inKey(Name n, Key key, Name tonic);

// A move of every note by one interval: letter steps (0-6) and semitones (0-11).
struct Interval {
    int letters = 0;
    int semitones = 0;
};

// The interval from one note name up to another.
Interval intervalBetween(Name from, Name to);

// A name moved by an interval; a double sharp or flat becomes its plain neighbour: F## is G, Cbb is Bb.
Name moved(Name n, Interval by);

// How a song's chords are moved and written: from which key (and its tonic as spelled), by which
// interval, in the song's notation, and whether a German song writes B flat as "Bb" rather than "B".
struct Spelling {
    Key from;
    Name tonic;
    Interval move;
    Notation notation = Notation::International;
    bool germanBFlatWithSign = false;
};

// The name a note of the song takes when moved: read in the song's notation, as its key spells it, moved.
Name movedName(const Note& n, const Spelling& spelling);

// A name as the spelling writes it: "F#", "Bb", and in German "H", "B"; E#, B#, Fb as F, C, E.
std::string written(Name n, const Spelling& spelling);

// A song's move worked out once: how each note it can hold (A-H, flat, plain, sharp) is written after it.
class Move {
public:
    explicit Move(const Spelling& spelling);
    std::string_view operator()(const Note& n) const
    {
        const Written& w = written_[index(n)];
        return std::string_view(w.bytes.data(), w.size);
    }
    // A slash chord's bass moved with its root: spelled by its interval to the root (a major third
    // above E is G#, above G# is B#, written C), and a bass written as its plain neighbour read as the
    // interval it stands for (C under G# as its third), so a move and the move back give it again.
    std::string bass(const Note& root, const Note& bass) const;

private:
    struct Written {
        std::array<char, 4> bytes{};
        unsigned char size = 0;
    };
    static std::size_t index(const Note& n)
    {
        return static_cast<std::size_t>((n.letter - 'A') * 3 + n.accidental + 1);
    }

    std::array<Written, 24> written_;
    std::array<Name, 24> moved_;
    Spelling spelling_;
};

// The bytes [from, to) of a line with its chords in that range moved, added to `out`; everything else
// stays.
void appendMovedRange(std::string& out, std::string_view line, std::size_t from, std::size_t to,
                      const std::vector<Chord>& chords, const Move& move);

// A chord line moved, added to `out`: each word kept at its column where the words before it leave room;
// what stands before the first word (a label) stays.
void appendMovedChordLine(std::string& out, std::string_view line, const std::vector<Word>& words, const Move& move);

} // namespace chords
