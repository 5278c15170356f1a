// Chord lines as Russian song books and song sites write them, moved by several shifts: labels and repeat
// notes, the older notation, H and B, chromatic chords, keys found from every chord, columns.

#include "chords/chords.h"
#include "song/analysed.h"
#include "song/codepage.h"
#include "song/transpose.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

// Test texts are written in UTF-8 here and used as the 1251 bytes the program holds.
std::string cp(std::string_view utf8) { return song::Utf8ToCp1251(utf8); }
std::string utf8(std::string_view bytes) { return song::Cp1251ToUtf8(bytes); }

struct Row {
    const char* line;
    std::vector<std::pair<int, const char*>> moves; // shift, the line it gives
};

// One line each; every text is a one-line song, so its key is found from that line alone.
const std::vector<Row> kRows = {
    // Labelled and annotated lines: the label and the notes stay, the chords move.
    {"Вступление: Am  Dm  E7  Am", {{2, "Вступление: Bm  Em  F#7 Bm"}, {-1, "Вступление: G#m C#m D#7 G#m"}}},
    {"Проигрыш: Am F C G", {{2, "Проигрыш: Bm G D A"}, {3, "Проигрыш: Cm Ab Eb Bb"}}},
    {"Кода: Am  E7  Am", {{-2, "Кода: Gm  D7  Gm"}}},
    {"Припев: C  G  Am  F", {{2, "Припев: D  A  Bm  G"}, {-1, "Припев: B  F# G#m E"}}},
    {"Куплет 2: Em  C  G  D", {{1, "Куплет 2: Fm  Db Ab Eb"}}},
    {"Intro: Em C G D", {{2, "Intro: F#m D A E"}}},
    {"Вступление: Am  Dm  E7  Am  (2 раза)", {{1, "Вступление: Bbm Ebm F7  Bbm (2 раза)"}}},
    {"Проигрыш: (Hm  G  D  A) x2", {{1, "Проигрыш: (Cm  Ab Eb B) x2"}}},
    {"Am  Dm  E7  Am    (2 раза)", {{2, "Bm  Em  F#7 Bm    (2 раза)"}, {-3, "F#m Bm  C#7 F#m   (2 раза)"}}},
    {"Am  F  C  G  2 раза", {{2, "Bm  G  D  A  2 раза"}}},
    {"Am  F  C  G  x2", {{2, "Bm  G  D  A  x2"}}},
    {"Am  F  C  G  х2", {{2, "Bm  G  D  A  х2"}}},
    {"Am  F  C  G  2р.", {{1, "Bbm Gb Db Ab 2р."}}},
    {"Am  F  C  G  (x3)", {{-2, "Gm  Eb Bb F  (x3)"}}},
    // Separators: commas, dashes, bars, parentheses.
    {"Am, Dm, E7, Am", {{2, "Bm, Em, F#7, Bm"}}},
    {"Am – Dm – E7 – Am", {{2, "Bm – Em – F#7 – Bm"}}},
    {"Am-Dm-E7-Am", {{2, "Bm-Em-F#7-Bm"}}},
    {"| Am  F | C  G |", {{2, "| Bm  G | D  A |"}}},
    {"|: Am  Dm :|  E7  Am", {{-2, "|: Gm  Cm :|  D7  Gm"}}},
    {"(Am  Dm)  E7  Am", {{2, "(Bm  Em)  F#7 Bm"}}},
    {"Am\tDm\tE7", {{2, "Bm\tEm\tF#7"}}},
    // The older notation: a slash and a digit is a step, a slash and a note a bass.
    {"Am  Hm7/5-  E7  Am", {{2, "Hm  C#m7/5- F#7 Hm"}, {-2, "Gm  Am7/5-  D7  Gm"}}},
    {"Hm7/5-  E7/9  C7/5+  Esus4/9  A6/9  D7+", {{2, "C#m7/5- F#7/9 D7/5+  F#sus4/9 H6/9  E7+"}}},
    {"Am  Dm  E7/9  Am", {{-2, "Gm  Cm  D7/9  Gm"}}},
    {"C  A7/5+  Dm  G7", {{2, "D  B7/5+  Em  A7"}}},
    {"G  Esus4/9  E  Am", {{2, "A  F#sus4/9 F# Bm"}}},
    {"D7+  G  Em  C", {{2, "E7+  A  F#m D"}}},
    {"Dm6  A7/9-  Dm", {{-2, "Cm6  G7/9-  Cm"}}},
    {"Am  E/G#  C/G  D/F#", {{2, "Bm  F#/A# D/A  E/G#"}}},
    {"C  C/H  Am  Am/G  F  G", {{2, "D  D/C# Hm  Hm/A  G  A"}, {-1, "H  H/A# G#m G#m/F# E F#"}}},
    {"Hm  Hm/A  G  F#7", {{2, "C#m C#m/H A  G#7"}}},
    // H and B: the notation is the song's, after any number of moves.
    {"Hm   G    D    A", {{1, "Cm   Ab   Eb   B"}, {2, "C#m  A    E    H"}, {-2, "Am   F    C    G"}}},
    {"Em   Am   H7", {{1, "Fm   Bm   C7"}, {-1, "Ebm  Abm  B7"}}},
    {"Hm  Em  F#7  Hm", {{2, "C#m F#m G#7  C#m"}, {-2, "Am  Dm  E7   Am"}}},
    {"G  D  Em  H7  C", {{1, "Ab Eb Fm  C7  Db"}}},
    {"A  E  F#m  C#m  D  A  H7  E", {{2, "H  F# G#m  D#m  E  H  C#7 F#"}, {-2, "G  D  Em   Hm   C  G  A7  D"}}},
    {"E  A  H7  E", {{1, "F  B  C7  F"}, {2, "F# H  C#7 F#"}}},
    {"Dm  B  C  Dm", {{2, "Em  C  D  Em"}, {-2, "Cm  Ab B  Cm"}}},
    {"Em  B7  Em  B7", {{1, "Fm  C7  Fm  C7"}, {2, "F#m C#7 F#m C#7"}}},
    {"E  B  C#m  A", {{1, "F  C  Dm   Bb"}, {-1, "Eb Bb Cm   Ab"}}},
    // Chromatic chords keep their relation to the key.
    {"C    E7/G#  Am", {{5, "F    A7/C#  Dm"}, {-2, "Bb   D7/F#  Gm"}}},
    {"Am   G#dim  Am", {{5, "Dm   C#dim  Dm"}, {1, "Bbm  Adim   Bbm"}}},
    {"Em  D#dim  Em", {{4, "G#m Gdim   G#m"}}}, // F## written as its plain neighbour
    {"G  F#dim  G", {{-1, "Gb Fdim   Gb"}, {11, "F# Fdim   F#"}}}, // E# likewise
    {"Am  E7  Am  A7  Dm  G  C  E7", {{3, "Cm  G7  Cm  C7  Fm  Bb Eb G7"}}},
    // The key is found from every chord, not the first.
    {"D7   G    C    G", {{-2, "C7   F    Bb   F"}}},
    {"A7   Dm   Gm   Bb   C", {{-2, "G7   Cm   Fm   Ab   Bb"}}},
    {"F  Bb  C7  F", {{2, "G  C   D7  G"}, {1, "F# B   C#7 F#"}}},
    {"Ab  Db  Eb7  Ab", {{-2, "Gb  Cb  Db7  Gb"}}},
    {"Eb  Cm  Ab  Bb7", {{1, "E   C#m A   B7"}}},
    {"Fm  Bbm  C7  Fm", {{1, "F#m Bm   C#7 F#m"}}},
    {"G  C  D7  G", {{-1, "Gb Cb Db7 Gb"}, {11, "F# B  C#7 F#"}}},
    {"Dm  Gm  A7  Dm", {{1, "D#m G#m A#7 D#m"}, {-1, "C#m F#m G#7 C#m"}}},
    {"Em  Am  H7  Em", {{-1, "Ebm Abm B7  Ebm"}, {11, "D#m G#m A#7 D#m"}}},
    {"Cmaj7  Am7  Dm7  G7", {{-2, "Bbmaj7 Gm7  Cm7  F7"}}},
    {"Dsus4  D  Dsus2  D", {{2, "Esus4  E  Esus2  E"}}},
    {"Am  Dm  G  C  F  Dm  E  E7", {{-5, "Em  Am  D  G  C  Am  B  B7"}}},
    // ♯ and ♭ are read as # and b.
    {"F♯m  D  A  C♯7", {{2, "G#m  E  B  D#7"}}},
    {"B♭  F  Gm  E♭", {{-2, "Ab  Eb Fm  Db"}}},
    // Chords in square brackets move within their lyrics.
    {"[Am]Что-то [Dm]тихо [E7]стало [Am]вдруг", {{2, "[Bm]Что-то [Em]тихо [F#7]стало [Bm]вдруг"}}},
    {"[Em]Ночь [H7]тиха", {{1, "[Fm]Ночь [C7]тиха"}}},
};

// Lines with a word that is no chord: lyrics, which no shift changes.
const std::vector<const char*> kLyrics = {
    "Am I here", "А я иду", "Ася", "Ах, Вася, Вася", "Он сказал: поехали", "Припев:", "2 раза повторить",
    "Капо на 2 ладу", "A B C D E F G H I", "Hello, Hanna", "Am  C  la la", "Вступление: тихо, на басах",
    "А, Е, И и О", "Am, C и так далее",
};

TEST(TransposeTable, EachLineGivesItsResult)
{
    for (const Row& r : kRows)
        for (const auto& [shift, expected] : r.moves)
            EXPECT_EQ(utf8(song::Transpose(cp(r.line), shift)), expected) << r.line << " by " << shift;
}

TEST(TransposeTable, LyricLinesStayAsTheyAre)
{
    for (const char* l : kLyrics)
        for (int shift = -11; shift <= 11; ++shift)
            EXPECT_EQ(utf8(song::Transpose(cp(l), shift)), l) << l << " by " << shift;
}

// The line with each run of blanks as one: its chords, labels and notes in order.
std::string squeezed(const std::string& line)
{
    std::string out;
    for (char c : line)
        if (c != ' ' || out.empty() || out.back() != ' ')
            out += c;
    return out;
}

std::vector<size_t> columns(const std::string& text)
{
    std::vector<size_t> out;
    for (const chords::Word& w : song::Analyse(text).lines.at(0).words)
        out.push_back(w.begin);
    return out;
}

// A move followed by another, against the one move they add up to. Where the first move kept every
// word at its column, byte for byte; where it pushed a word along, that word cannot find its old column
// again ("Am C" and "Am  C" both give "Bbm Db"), and only the chords in order are the same. A German
// line moved to where it has no H, and no B that only fits as B flat, holds no trace of its notation:
// a chain through such a line that then comes out otherwise is counted in `lost`.
void expectChain(const Row& r, int first, int second, int* lost)
{
    const std::string text = cp(r.line);
    const std::string between = song::Transpose(text, first);
    const bool sameColumns = columns(between) == columns(text);
    const std::string chained = utf8(song::Transpose(between, second));
    const std::string direct = utf8(song::Transpose(text, first + second));
    const std::string how = std::to_string(first) + " then " + std::to_string(second) + " via " + utf8(between);
    const std::string got = sameColumns ? chained : squeezed(chained);
    const std::string want = sameColumns ? direct : squeezed(direct);
    if (got != want && song::UsesHNotation(between) != song::UsesHNotation(text))
        ++*lost;
    else
        EXPECT_EQ(got, want) << r.line << ": " << how;
}

// What a move gives is what the next move reads: one semitone twice is two, in either direction, on
// every line; other chains, and a move and the move back, add up too where the notation shows.
TEST(TransposeTable, MovesAddUp)
{
    int lost = 0;
    for (const Row& r : kRows) {
        expectChain(r, 1, 1, &lost);
        expectChain(r, -1, -1, &lost);
    }
    EXPECT_EQ(lost, 0);
    for (const Row& r : kRows) {
        expectChain(r, 2, 3, &lost);
        expectChain(r, -5, 7, &lost);
        for (int shift = -11; shift <= 11; ++shift)
            if (shift != 0)
                expectChain(r, shift, -shift, &lost);
    }
}

} // namespace

namespace {

// A slash chord's bass is spelled by its interval to the root, so a move and the move back give
// the chords again: E7/G# up a major third has B# for its bass, written C, and C under G#7 (or Ab7)
// is read back as that third. (A move that pushed a chord along may leave other blanks; a line that
// reads as German notation once moved holds no trace of its B, as in the chains above.)
TEST(TransposeBass, AMoveAndTheMoveBackGiveTheSlashChordsAgain)
{
    EXPECT_TRUE(song::Transpose(std::string("E7/G#"), 4).ends_with("7/C"));
    EXPECT_EQ(song::Transpose(std::string("G#7/C"), -4), "E7/G#");
    EXPECT_EQ(song::Transpose(std::string("Ab7/C"), -4), "E7/G#");
    const char* const lines[] = {"E7/G#", "Am  E7/G#  Am", "C  G/B  Am  Am/G  F  C/E  Dm7  G7",
                                 "D  D/F#  G  A/C#", "Bm  Bm/A  G  F#7/A#", "F  C/E  Bb/D  C7/G", "Em  B7/D#  Em",
                                 "A  E/G#  F#m  C#m/E", "Db  Ab/C  Bbm  Fm/Ab"};
    for (const std::string line : lines)
        for (int shift = -11; shift <= 11; ++shift) {
            const std::string via = song::Transpose(line, shift);
            if (shift == 0 || song::UsesHNotation(via) != song::UsesHNotation(line))
                continue;
            EXPECT_EQ(squeezed(song::Transpose(via, -shift)), squeezed(line)) << line << " by " << shift << " via " << via;
        }
}

} // namespace
