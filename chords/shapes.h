#pragma once
// Guitar fingerings in standard tuning: which frets and fingers play a chord, for the playing view's
// diagrams, the songbook and the capo's choice of the easiest shapes.

#include "chords/chords.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace chords {

// The chords the library has shapes for.
enum class Kind : unsigned char {
    Major, Minor, Seventh, Minor7, Major7, Sixth, Minor6, Ninth, Add9,
    Sus2, Sus4, SevenSus4, Dim, Dim7, Aug, Minor7Flat5, Power,
    SevenSharp5, SixNine, Major9, Minor9,
};

// Every kind, in the order above.
inline constexpr std::array<Kind, 21> kKinds = {
    Kind::Major, Kind::Minor, Kind::Seventh, Kind::Minor7, Kind::Major7, Kind::Sixth, Kind::Minor6, Kind::Ninth,
    Kind::Add9, Kind::Sus2, Kind::Sus4, Kind::SevenSus4, Kind::Dim, Kind::Dim7, Kind::Aug, Kind::Minor7Flat5,
    Kind::Power, Kind::SevenSharp5, Kind::SixNine, Kind::Major9, Kind::Minor9};

// How the kind is usually written after the root: "", "m", "7", "m7b5", "5", "7#5", "6/9".
std::string_view SuffixOf(Kind kind);

// The notes of a kind as semitones above the root: those a shape must sound, and the fifth, which a
// chord of four or more notes may leave out.
struct Tones {
    std::vector<int> required;
    std::vector<int> optional;
};
Tones TonesOf(Kind kind);

// A chord reduced to what a fingering needs: root and bass as pitch classes (C = 0), and its kind.
struct ChordName {
    int root = 0;
    Kind kind = Kind::Major;
    std::optional<int> bass;
};

// Reads one chord as written ("F#m7/C#", "Hm", "Cdim7"); B and H as the song's notation reads them.
// Nothing for a word that is no chord or a chord the library has no kind for ("C7b9").
std::optional<ChordName> ReadChordName(std::string_view chord, Notation notation = Notation::International);

// Open strings from the low E up, as pitch classes.
inline constexpr std::array<int, 6> kOpenStrings = {4, 9, 2, 7, 11, 4};

// One fingering. Strings are indexed from the low E (0) to the high E (5).
struct Shape {
    std::array<int, 6> frets{};   // -1 muted, 0 open, else the fret
    std::array<int, 6> fingers{}; // 0 for none, 1 index to 4 little finger
    int barreFret = 0;            // the index finger across several strings; 0 for none
    int barreFrom = 0, barreTo = 0;
    int baseFret = 1;             // the first fret a diagram shows
    // A slash chord whose bass has no common shape: the chord's own shape, the bass left to the player.
    bool bassNoted = false;

    bool Barre() const { return barreFret > 0; }
};

// The diagram rows a shape spans from its base fret.
inline constexpr int kShapeFrets = 4;

// The shape a teacher would show: an open shape first, then the E- and A-shape barres, then the C- and
// D-shape movable shapes (a barre above the seventh fret after those), each with the fewest fingers and
// no muted string between sounding ones, the lowest position among equals; a shape found fret by fret
// only for a chord none of those plays. A slash chord takes a shape with its bass on the lowest string
// sounding where one exists, else its chord's shape with bassNoted set.
std::optional<Shape> ShapeOf(const ChordName& chord);
std::optional<Shape> ShapeOf(std::string_view chord, Notation notation = Notation::International);

// The frets from the low E up as chord charts write them: "x13331"; parted by dashes when one is above
// the ninth: "x-10-12-12-11-10".
std::string FretsText(const Shape& shape);

// The pitch classes a shape sounds, from the lowest string up.
std::vector<int> SoundingPitches(const Shape& shape);

} // namespace chords
