// Chord diagrams checked against music theory: what each fingering sounds, for every root.

#include "chords/shapes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

namespace {

using chords::Kind;
using chords::Shape;

const char* const kRoots[12] = {"C", "C#", "D", "Eb", "E", "F", "F#", "G", "Ab", "A", "Bb", "B"};

// Muted strings, held as negative frets, print as "x" and the others as their number, string 0
// first, so frets {-1, 3, 2, 0, 1, 0} print as "x32010". Every expected diagram in these tests is
// written in this form.
std::string frets(const Shape& s)
{
    std::string out;
    for (int f : s.frets)
        out += f < 0 ? std::string("x") : std::to_string(f);
    return out;
}

// Every fretted string has a finger; a barre holds every string it crosses; at most four fingers.
void expectPlayable(const Shape& s, const std::string& name)
{
    std::set<int> fingers;
    for (size_t i = 0; i < 6; ++i) {
        // Only a fret above 0 needs a finger. An open string (0) and a muted one (negative) must
        // both carry finger 0, so a diagram never marks a finger on a string that is not pressed.
        if (s.frets[i] > 0) {
            // Fingers are numbered 1 to 4, which is where the limit of four fingers comes from.
            EXPECT_GE(s.fingers[i], 1) << name;
            EXPECT_LE(s.fingers[i], 4) << name;
            fingers.insert(s.fingers[i]);
        } else {
            EXPECT_EQ(s.fingers[i], 0) << name;
        }
    }
    // The barre finger lies across strings barreFrom to barreTo inclusive at barreFret, so each of
    // them must stand at barreFret or higher. An open or muted string inside that range fails,
    // since 0 and negative frets are below any barre. F's "133211" barres fret 1 over strings that
    // all stand at 1 or more.
    if (s.Barre())
        for (int i = s.barreFrom; i <= s.barreTo; ++i)
            EXPECT_GE(s.frets[static_cast<size_t>(i)], s.barreFret) << name;
    // 99 starts above any fret, so the first fretted string sets lowest. highest stays 0 when no
    // string is fretted, and then the span checks are skipped, since a shape of only open and
    // muted strings has no span.
    int lowest = 99, highest = 0;
    for (int f : s.frets)
        if (f > 0) {
            lowest = std::min(lowest, f);
            highest = std::max(highest, f);
        }
    if (highest > 0) {
        // The fretted notes must fit in the kShapeFrets frets a diagram shows, counted from
        // baseFret. "x24432" spans frets 2 to 4, a span of 2, and needs a baseFret of at most 2.
        EXPECT_LT(highest - lowest, chords::kShapeFrets) << name;
        EXPECT_LE(s.baseFret, lowest) << name;
        EXPECT_LT(highest - s.baseFret, chords::kShapeFrets) << name;
    }
}

// For each kind in kKinds on each of the 12 roots, a shape must exist, sound at least three
// strings and put the root lowest. It must also hold every required interval and sound nothing
// outside the required and optional ones. Am, for instance, is root 9 of a minor kind, so its
// notes may only be 9, 0 and 4.
TEST(ChordShapes, EveryKindOnEveryRootSoundsExactlyItsNotesWithTheRootInTheBass)
{
    for (Kind kind : chords::kKinds) {
        const chords::Tones tones = chords::TonesOf(kind);
        for (int root = 0; root < 12; ++root) {
            // The name is built as a song would write it, so this test also needs ShapeOf to read
            // every kind's suffix after every spelling in kRoots.
            const std::string name = kRoots[root] + std::string(chords::SuffixOf(kind));
            const std::optional<Shape> s = chords::ShapeOf(name);
            ASSERT_TRUE(s) << name;
            // The checks below take the front entry as the bass and compare entries with pitch
            // classes 0 to 11. The result is therefore expected lowest string first, as pitch
            // classes.
            const std::vector<int> sounding = chords::SoundingPitches(*s);
            // Three is the floor for every kind, including a two-note Power chord: "E5" is
            // "022xxx", three strings sounding E, B and E.
            ASSERT_GE(sounding.size(), 3u) << name;
            EXPECT_EQ(sounding.front(), root) << name << " " << frets(*s);
            std::set<int> allowed, heard;
            // Intervals are taken mod 12 so they wrap past B: root 11 plus a fifth of 7 gives 18 %
            // 12 = 6, which is F#.
            for (int t : tones.required)
                allowed.insert((root + t) % 12);
            for (int t : tones.optional)
                allowed.insert((root + t) % 12);
            // heard is a set, so a note doubled on several strings counts once.
            heard.insert(sounding.begin(), sounding.end());
            for (int t : tones.required)
                EXPECT_TRUE(heard.count((root + t) % 12)) << name << " lacks " << t << ": " << frets(*s);
            // Every heard note must be allowed, so one wrong note fails the shape even when all
            // required notes are present.
            for (int p : heard)
                EXPECT_TRUE(allowed.count(p)) << name << " sounds " << p << ": " << frets(*s);
            expectPlayable(*s, name);
        }
    }
}

// Intervals are semitones above the root, and the optional 7 is the fifth, which a shape may leave
// out. Vectors compare element by element, so order counts too: Ninth must list its 2 after the
// 10, as {0, 4, 10, 2}.
TEST(ChordShapes, KindsHoldTheirIntervals)
{
    struct Case {
        Kind kind;
        std::vector<int> required;
        std::vector<int> optional;
    };
    const Case cases[] = {
        {Kind::Major, {0, 4, 7}, {}},       {Kind::Minor, {0, 3, 7}, {}},        {Kind::Seventh, {0, 4, 10}, {7}},
        {Kind::Minor7, {0, 3, 10}, {7}},    {Kind::Major7, {0, 4, 11}, {7}},     {Kind::Sixth, {0, 4, 9}, {7}},
        {Kind::Minor6, {0, 3, 9}, {7}},     {Kind::Ninth, {0, 4, 10, 2}, {7}},   {Kind::Add9, {0, 4, 2}, {7}},
        {Kind::Sus2, {0, 2, 7}, {}},        {Kind::Sus4, {0, 5, 7}, {}},         {Kind::SevenSus4, {0, 5, 10}, {7}},
        {Kind::Dim, {0, 3, 6}, {}},         {Kind::Dim7, {0, 3, 6, 9}, {}},      {Kind::Aug, {0, 4, 8}, {}},
        {Kind::Minor7Flat5, {0, 3, 6, 10}, {}}, {Kind::Power, {0, 7}, {}},
        {Kind::SevenSharp5, {0, 4, 8, 10}, {}}, {Kind::SixNine, {0, 4, 9, 2}, {7}},
        {Kind::Major9, {0, 4, 11, 2}, {7}},    {Kind::Minor9, {0, 3, 10, 2}, {7}},
    };
    for (const Case& c : cases) {
        const chords::Tones t = chords::TonesOf(c.kind);
        EXPECT_EQ(t.required, c.required) << chords::SuffixOf(c.kind);
        EXPECT_EQ(t.optional, c.optional) << chords::SuffixOf(c.kind);
    }
}

// Common chords are compared diagram by diagram. "Hm" gets Bm's diagram "x24432", so ShapeOf's
// default notation reads H as the note B.
TEST(ChordShapes, FirstPositionChordsAreTheOnesPlayersKnow)
{
    const std::pair<const char*, const char*> cases[] = {
        {"C", "x32010"}, {"G", "320003"}, {"D", "xx0232"}, {"A", "x02220"},  {"E", "022100"},
        {"Am", "x02210"}, {"Em", "022000"}, {"Dm", "xx0231"}, {"E7", "020100"}, {"A7", "x02020"},
        {"D7", "xx0212"}, {"G7", "320001"}, {"B7", "x21202"}, {"Am7", "x02010"}, {"Cmaj7", "x32000"},
        {"F", "133211"}, {"Bm", "x24432"}, {"F#m", "244222"}, {"Hm", "x24432"}, {"E5", "022xxx"},
    };
    for (const auto& [name, shape] : cases) {
        const std::optional<Shape> s = chords::ShapeOf(name);
        ASSERT_TRUE(s) << name;
        EXPECT_EQ(frets(*s), shape) << name;
    }
    // Barre() tells a barre shape from an open one: C has none, while F's "133211" lays one at
    // fret 1.
    EXPECT_FALSE(chords::ShapeOf("C")->Barre());
    EXPECT_TRUE(chords::ShapeOf("F")->Barre());
    EXPECT_EQ(chords::ShapeOf("F")->barreFret, 1);
    // baseFret, the first fret a diagram shows, is 1 for Bm although Bm's lowest fret is 2. It is
    // 4 for C#m, whose shape stands higher up the neck.
    EXPECT_EQ(chords::ShapeOf("Bm")->baseFret, 1);
    EXPECT_EQ(chords::ShapeOf("C#m")->baseFret, 4);
}

TEST(ChordShapes, TheShapesTeachersTeachFirst)
{
    const std::pair<const char*, const char*> cases[] = {
        {"C", "x32010"},     {"A", "x02220"},     {"G", "320003"},     {"E", "022100"},     {"D", "xx0232"},
        {"Am", "x02210"},    {"Em", "022000"},    {"Dm", "xx0231"},    {"E7", "020100"},    {"A7", "x02020"},
        {"D7", "xx0212"},    {"G7", "320001"},    {"C7", "x32310"},    {"B7", "x21202"},    {"Am7", "x02010"},
        {"Em7", "020000"},   {"Dm7", "xx0211"},   {"Cmaj7", "x32000"}, {"Fmaj7", "xx3210"}, {"Asus2", "x02200"},
        {"Asus4", "x02230"}, {"Dsus2", "xx0230"}, {"Dsus4", "xx0233"}, {"Esus4", "022200"}, {"F", "133211"},
        {"Bb", "x13331"},    {"Bm", "x24432"},    {"F#m", "244222"},   {"Gm", "355333"},    {"Cm", "x35543"},
    };
    for (const auto& [name, shape] : cases) {
        const std::optional<Shape> s = chords::ShapeOf(name);
        ASSERT_TRUE(s) << name;
        EXPECT_EQ(frets(*s), shape) << name;
    }
}

TEST(ChordShapes, BarresAndMovableShapesWhereNoOpenShapePlaysTheChord)
{
    const std::pair<const char*, const char*> cases[] = {
        // A-shape barres, not the open D string between fretted ones.
        {"Bb7", "x13131"}, {"Bbmaj7", "x13231"}, {"Bb6", "x13333"}, {"Bbaug", "x1433x"},
        // The E-shape barre, not a stretch over four frets.
        {"Ab", "466544"}, {"Abmaj7", "465544"},
        // Fewer fingers than a shape around open strings.
        {"F6", "xx3231"}, {"Fdim7", "xx3434"}, {"Gm7", "353333"}, {"Gdim7", "xx5656"}, {"F#m7", "242222"},
        // No muted string inside; the lower barre.
        {"Esus2", "024400"}, {"C#sus4", "x46674"}, {"Bsus4", "x24452"},
        // The kinds of the older notation and the extended chords.
        {"E9", "020102"}, {"E7/9", "020102"}, {"C7+", "x36354"}, {"C7#5", "x36354"}, {"A6/9", "x04422"},
    };
    for (const auto& [name, shape] : cases) {
        const std::optional<Shape> s = chords::ShapeOf(name);
        ASSERT_TRUE(s) << name;
        EXPECT_EQ(frets(*s), shape) << name;
    }
    // Bb gets the A-shape barre "x13331" rather than an open shape.
    EXPECT_TRUE(chords::ShapeOf("Bb")->Barre());
    EXPECT_TRUE(chords::ShapeOf("Bb6")->Barre()); // the ring finger across four strings
    // Fmaj7 "xx3210" puts a separate finger on each fretted string, so it has no barre.
    EXPECT_FALSE(chords::ShapeOf("Fmaj7")->Barre());
}

// ShapeOf takes a Notation for the written form. Under German a bare "B" is B flat and H is B,
// while International reads B as B, so the same letters pick different chords. Each written form
// must give the same diagram as its usual spelling read in the default notation.
TEST(ChordShapes, OldAndGermanSpellingsTakeTheSameShapes)
{
    using chords::Notation;
    struct Case {
        const char* written;
        Notation notation;
        const char* usual;
    };
    const Case cases[] = {
        {"E7/9", Notation::International, "E9"},     {"D7+", Notation::International, "D7#5"},
        {"A7/5+", Notation::International, "A7#5"},  {"G69", Notation::International, "G6/9"},
        {"Dm7/9", Notation::International, "Dm9"},   {"CM9", Notation::International, "Cmaj9"},
        {"Hm7/5-", Notation::German, "Bm7b5"},       {"H7", Notation::German, "B7"},
        {"B", Notation::German, "Bb"},               {"Hmaj9", Notation::German, "Bmaj9"},
        {"Fmin9", Notation::International, "Fm9"},   {"Caug7", Notation::International, "C7#5"},
    };
    for (const Case& c : cases) {
        const std::optional<Shape> written = chords::ShapeOf(c.written, c.notation);
        const std::optional<Shape> usual = chords::ShapeOf(c.usual);
        ASSERT_TRUE(written) << c.written;
        ASSERT_TRUE(usual) << c.usual;
        // Diagrams are compared rather than names, so an alias passes as long as it reaches the
        // same shape.
        EXPECT_EQ(frets(*written), frets(*usual)) << c.written;
    }
}

// Between the first and last sounding strings no string may be muted, so muted strings stand only
// at the edges. "xx0232" keeps "0232" between its first and last sounding strings, with no x in
// it.
TEST(ChordShapes, NoShapeHasAMutedStringBetweenSoundingOnes)
{
    for (Kind kind : chords::kKinds) {
        for (int root = 0; root < 12; ++root) {
            const std::string name = kRoots[root] + std::string(chords::SuffixOf(kind));
            const std::optional<Shape> s = chords::ShapeOf(name);
            ASSERT_TRUE(s) << name;
            const std::string f = frets(*s);
            // find_first_not_of and find_last_not_of bound the sounding run, so the substring from
            // first to last inclusive has length last - first + 1.
            const size_t first = f.find_first_not_of('x'), last = f.find_last_not_of('x');
            EXPECT_EQ(f.substr(first, last - first + 1).find('x'), std::string::npos) << name << " " << f;
        }
    }
}

// Known slash chords are checked by diagram first. Then every root with "", "m" and "7" gets each
// of five bass notes. A shape either puts that bass lowest, or, with bassNoted set, keeps the
// chord's own diagram and leaves the bass to the written name, so the root stays lowest.
TEST(ChordShapes, SlashChordsPutTheirBassLowestOrNoteIt)
{
    const std::pair<const char*, const char*> known[] = {
        {"C/G", "332010"}, {"D/F#", "200232"}, {"Am/G", "302010"}, {"G/B", "x20003"}, {"C/E", "032010"},
    };
    for (const auto& [name, shape] : known)
        EXPECT_EQ(frets(*chords::ShapeOf(name)), shape) << name;

    for (int root = 0; root < 12; ++root) {
        for (const char* suffix : {"", "m", "7"}) {
            // Steps above the root: 3 and 4 are the thirds, 7 the fifth, 10 the flat seventh and 2
            // the ninth. "Am/G", for example, is root 9 with step 10, giving bass 19 % 12 = 7.
            for (int bassStep : {3, 4, 7, 10, 2}) {
                const int bass = (root + bassStep) % 12;
                const std::string name = kRoots[root] + std::string(suffix) + "/" + kRoots[bass];
                const std::optional<Shape> s = chords::ShapeOf(name);
                ASSERT_TRUE(s) << name;
                const std::vector<int> sounding = chords::SoundingPitches(*s);
                // "C/G" as "332010" sounds G, pitch class 7, on its lowest string, so its bass is
                // what comes first. A bassNoted shape starts at the root instead.
                EXPECT_EQ(sounding.front(), s->bassNoted ? root : bass) << name << " " << frets(*s);
                const chords::Shape own = *chords::ShapeOf(kRoots[root] + std::string(suffix));
                // When the bass is only noted, the diagram must equal that of the chord without
                // the slash, string for string.
                if (s->bassNoted)
                    EXPECT_EQ(frets(*s), frets(own)) << name;
                // Allowed notes are the bass, the kind's required tones and the fifth. The fifth
                // is added for every kind because some hold it only as optional. A 7 chord over
                // its ninth, for example, may sound the root, 4, 10, 7 and the bass at 2.
                std::set<int> allowed = {bass};
                for (int t : chords::TonesOf(chords::ReadChordName(kRoots[root] + std::string(suffix))->kind).required)
                    allowed.insert((root + t) % 12);
                allowed.insert((root + 7) % 12);
                for (int p : sounding)
                    EXPECT_TRUE(allowed.count(p)) << name << " sounds " << p;
                expectPlayable(*s, name);
            }
        }
    }
}

TEST(ChordShapes, ChordsAreReadAsSongsWriteThem)
{
    using chords::Notation;
    struct Case {
        const char* chord;
        Notation notation;
        int root;
        Kind kind;
        int bass; // -1: none
    };
    // ReadChordName gives root pitch class, Kind and an optional bass, compared here through
    // bass.value_or(-1). "Csus" with no number reads as Sus4, and "F#m/C#" has bass 1. In "C/C" a
    // bass equal to the root is dropped.
    const Case cases[] = {
        {"Hm", Notation::German, 11, Kind::Minor, -1},      {"B", Notation::German, 10, Kind::Major, -1},
        {"B", Notation::International, 11, Kind::Major, -1}, {"Csus", Notation::International, 0, Kind::Sus4, -1},
        {"Am7-5", Notation::International, 9, Kind::Minor7Flat5, -1},
        {"Hm7/5-", Notation::German, 11, Kind::Minor7Flat5, -1},
        {"C\xB0", Notation::International, 0, Kind::Dim, -1}, {"E+", Notation::International, 4, Kind::Aug, -1},
        {"Dmaj7", Notation::International, 2, Kind::Major7, -1}, {"F#m/C#", Notation::International, 6, Kind::Minor, 1},
        {"\xC0m", Notation::International, 9, Kind::Minor, -1}, // a Cyrillic А
        {"C/C", Notation::International, 0, Kind::Major, -1},
    };
    for (const Case& c : cases) {
        const std::optional<chords::ChordName> n = chords::ReadChordName(c.chord, c.notation);
        ASSERT_TRUE(n) << c.chord;
        EXPECT_EQ(n->root, c.root) << c.chord;
        EXPECT_EQ(n->kind, c.kind) << c.chord;
        EXPECT_EQ(n->bass.value_or(-1), c.bass) << c.chord;
    }
    // A chord the library lacks gets no shape rather than a wrong one.
    for (const char* unknown : {"C7b9", "Am11", "G13", "E7#9", "Дом", "", "C D"})
        EXPECT_FALSE(chords::ShapeOf(unknown)) << unknown;
}

} // namespace
