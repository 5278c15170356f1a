// Chord recognition in words and lines.

#include "chords/chords.h"
#include "song/codepage.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Test texts are written in UTF-8 here and used as the 1251 bytes the program holds.
std::string cp(std::string_view utf8) { return song::Utf8ToCp1251(utf8); }

// The list includes Cyrillic look-alike letters converted to 1251 and the older notation. Failure
// messages convert back to UTF-8 so the chord prints readably.
TEST(Chords, RecognisesSingleChords)
{
    const std::vector<std::string> chords = {
        "A", "Am", "F#m7b5/C#", "Bb", "Hm", "C6/9", "Cmaj7", "CM7", "Dsus4", "Dsus2", "Asus", "Cadd9", "E7#9",
        "G7b9", "Gdim", "Gdim7", cp("G°"), "Caug", "C+", "A5", "Am(maj7)", "AmM7", "C7(b9)", "Ebm", "Bbm7",
        "D/F#", "E7sus4", "Am7-5", "Emin", "Cmaj9", "A7/G", "Dm6", "E9", "F11", "G13", "C7(#11)",
        cp("Аm"), cp("С#"), cp("Нm"), cp("Am/Н"), cp("Е7"), cp("В"),
        // the older notation: a slash and a digit is a step, not a bass
        "Hm7/5-", "E7/9", "C7/5+", "Esus4/9", "A6/9", "D7+", "Am7/5-", "D7/9-", "C5-", "G7/6", "A7/9/11",
        "Hm7/5-/A"};
    for (const std::string& c : chords)
        EXPECT_TRUE(chords::isChord(c)) << song::Cp1251ToUtf8(c);

    // The rejects include the empty string, unfinished suffixes such as "Am/" and "E7/", and "Ася"
    // both as raw UTF-8 bytes and as 1251.
    const std::vector<std::string> words = {
        "", "Ася", "Amen", "I", "a", "am", "H2O", "Cm7b", "Am/", "Xm", "Emm", "Add", "Bad", "C#m#", "Am(", "A/X",
        cp("Ася"), cp("Ам"), cp("А,"), "[Am]", "Am|", "E7/", "E7/8", "D7++", "Am7-C", "Am,"};
    for (const std::string& w : words)
        EXPECT_FALSE(chords::isChord(w)) << w;
}

TEST(Chords, TellsChordLinesFromLyricLines)
{
    // Bars, repeat counts in Latin or Cyrillic, separators and a trailing \r may surround the
    // chords without turning the line into lyrics.
    const std::vector<std::string> chordLines = {
        "Am        C", "  Am  C  G  E7 |", "| Am | C | x2", "|: Am  F :|", "(Am  C) x2", "Am  (x2)", "|Am|C||",
        "Am C\r", "[Am] [C]", "Am / / / C", "% Am", "Am-C-G", "Am...", "2x Am", cp("х2 Am"), cp("Аm  С  Е"),
        cp("Н7"), "Em\tC", "Am, C", "Am,Dm,E7", cp("Am – Dm — E7"), "Am7-C", cp("Am  Dm  (2 раза)"),
        cp("Am Dm 2 раза"), cp("Am Dm 3 РАЗ"), cp("Am Dm 2р."), cp("Am Dm 2р"), "(Am C) (x3)", cp("Am Dm х2"),
        "Hm7/5-  E7/9  C7/5+  D7+"};
    for (const std::string& l : chordLines)
        EXPECT_TRUE(chords::isChordLine(l)) << song::Cp1251ToUtf8(l);

    // Blank lines, bars without a chord, and lines that mix chords with words count as lyrics.
    const std::vector<std::string> lyricLines = {
        "", "   ", "| x2 |", "Am I here", cp("А я иду"), cp("Ася"), "Am  C  la la", cp("Припев: Am C"),
        cp("[Am]Жили-были"), "A B C D E F G H I", cp("Am С ля"), "Am*", cp("2 раза повторить"), "Am 2",
        cp("Am 2 разаа"), cp("Ах, Вася"), cp("А, Е, И и О"), "Am C (la)"};
    for (const std::string& l : lyricLines)
        EXPECT_FALSE(chords::isChordLine(l)) << song::Cp1251ToUtf8(l);
}

// The ASSERT stops before got is indexed past its end, and the index is printed so a failure names
// the token.
void expectTokens(const std::vector<chords::Token>& got, const std::vector<chords::Token>& want)
{
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(got[i].column, want[i].column) << i;
        EXPECT_EQ(got[i].text, want[i].text) << i;
    }
}

TEST(Chords, FindsChordsWithTheirColumns)
{
    // Columns are zero-based byte offsets: "Am" starts at 0, and after eight spaces "C" starts at
    // 10.
    expectTokens(chords::chordTokens("Am        C"), {{0, "Am"}, {10, "C"}});
    // Brackets and bars are not part of the text: "[" at 5 puts C at 6, and "G/B" starts at 11.
    expectTokens(chords::chordTokens("|Am  [C]|  G/B x2\r"), {{1, "Am"}, {6, "C"}, {11, "G/B"}});
    // Look-alikes come back as written.
    expectTokens(chords::chordTokens(cp("  Аm Е")), {{2, cp("Аm")}, {5, cp("Е")}});
    expectTokens(chords::chordTokens("Am I here"), {});
    // Columns count 1251 bytes, one per Cyrillic letter, so "Hm7/5-/A" starts at 17; the repeat
    // note between the chords yields no token.
    expectTokens(chords::chordTokens(cp("Am, Dm (2 раза)  Hm7/5-/A")), {{0, "Am"}, {4, "Dm"}, {17, "Hm7/5-/A"}});

    // Each column is that of the chord inside its brackets: "[" at 0 gives Am at 1, and "[" at 9
    // gives C7 at 10. "[x2]" yields no token.
    expectTokens(chords::inlineChordTokens(cp("[Am]Жили-[C7]были [x2]")), {{1, "Am"}, {10, "C7"}});
    // A bracketed word, a look-alike "Аm" in brackets and an unclosed "[Am" all yield no token
    // here.
    expectTokens(chords::inlineChordTokens(cp("[Припев] [Аm] [Am")), {});
}

} // namespace
