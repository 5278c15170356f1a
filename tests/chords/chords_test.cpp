// Chord recognition and transposition of whole song texts.

#include "chords/chords.h"
#include "store/codepage.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Test texts are written in UTF-8 here and used as the 1251 bytes the program holds.
std::string cp(std::string_view utf8) { return store::Utf8ToCp1251(utf8); }

TEST(Chords, RecognisesSingleChords)
{
    const std::vector<std::string> chords = {
        "A", "Am", "F#m7b5/C#", "Bb", "Hm", "C6/9", "Cmaj7", "CM7", "Dsus4", "Dsus2", "Asus", "Cadd9", "E7#9",
        "G7b9", "Gdim", "Gdim7", cp("G°"), "Caug", "C+", "A5", "Am(maj7)", "AmM7", "C7(b9)", "Ebm", "Bbm7",
        "D/F#", "E7sus4", "Am7-5", "Emin", "Cmaj9", "A7/G", "Dm6", "E9", "F11", "G13", "C7(#11)",
        cp("Аm"), cp("С#"), cp("Нm"), cp("Am/Н"), cp("Е7"), cp("В")};
    for (const std::string& c : chords)
        EXPECT_TRUE(chords::isChord(c)) << store::Cp1251ToUtf8(c);

    const std::vector<std::string> words = {
        "", "Ася", "Amen", "I", "a", "am", "H2O", "Cm7b", "Am/", "Xm", "Emm", "Add", "Bad", "C#m#", "Am(", "A/X",
        cp("Ася"), cp("Ам"), cp("А,"), "[Am]", "Am|"};
    for (const std::string& w : words)
        EXPECT_FALSE(chords::isChord(w)) << w;
}

TEST(Chords, TellsChordLinesFromLyricLines)
{
    const std::vector<std::string> chordLines = {
        "Am        C", "  Am  C  G  E7 |", "| Am | C | x2", "|: Am  F :|", "(Am  C) x2", "Am  (x2)", "|Am|C||",
        "Am C\r", "[Am] [C]", "Am / / / C", "% Am", "Am-C-G", "Am...", "2x Am", cp("х2 Am"), cp("Аm  С  Е"),
        cp("Н7"), "Em\tC"};
    for (const std::string& l : chordLines)
        EXPECT_TRUE(chords::isChordLine(l)) << store::Cp1251ToUtf8(l);

    const std::vector<std::string> lyricLines = {
        "", "   ", "| x2 |", "Am I here", cp("А я иду"), cp("Ася"), "Am  C  la la", cp("Припев: Am C"),
        cp("[Am]Жили-были"), "A B C D E F G H I", cp("Am С ля"), "Am, C", "Am*"};
    for (const std::string& l : lyricLines)
        EXPECT_FALSE(chords::isChordLine(l)) << store::Cp1251ToUtf8(l);
}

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
    expectTokens(chords::chordTokens("Am        C"), {{0, "Am"}, {10, "C"}});
    expectTokens(chords::chordTokens("|Am  [C]|  G/B x2\r"), {{1, "Am"}, {6, "C"}, {11, "G/B"}});
    // Look-alikes come back as written.
    expectTokens(chords::chordTokens(cp("  Аm Е")), {{2, cp("Аm")}, {5, cp("Е")}});
    expectTokens(chords::chordTokens("Am I here"), {});

    expectTokens(chords::inlineChordTokens(cp("[Am]Жили-[C7]были [x2]")), {{1, "Am"}, {10, "C7"}});
    expectTokens(chords::inlineChordTokens(cp("[Припев] [Аm] [Am")), {});
}

TEST(Chords, DetectsHNotation)
{
    EXPECT_TRUE(chords::usesHNotation("Am  Hm\r\nla\r\n"));
    EXPECT_TRUE(chords::usesHNotation("G/H\n"));
    EXPECT_TRUE(chords::usesHNotation(cp("Нm  Е\n")));
    EXPECT_TRUE(chords::usesHNotation(cp("Жили-[H7]были\n")));
    EXPECT_FALSE(chords::usesHNotation("Am  Bb  B\n"));
    EXPECT_FALSE(chords::usesHNotation(cp("Hello, Hanna\nНа горе\n")));
}

struct Case {
    const char* name;
    std::string text;
    int shift;
    std::string expected;
};

TEST(Chords, TransposesWholeTexts)
{
    const std::vector<Case> cases = {
        {"lyrics and line breaks kept", cp("Am        C\r\nЖили-были\r\n"), 2, cp("Bm        D\r\nЖили-были\r\n")},
        {"LF and a last line without a break", cp("Am  C\nАм I here\nG"), 2, cp("Bm  D\nАм I here\nA")},
        {"shorter chord gives spaces", "C#m    E\n", 1, "Dm     F\n"},
        {"longer chord takes spaces", "Am   C   G\n", 1, "Bbm  Db  Ab\n"},
        {"no room: least move keeping one space", "Am C\n", 1, "Bbm Db\n"},
        {"pushed chord lets the next keep its column", "Am C      G\n", 1, "Bbm Db    Ab\n"},
        {"sharp key", "G  D  Em  C\n", 2, "A  E  F#m D\n"},
        {"flat key F", "C  G  Am  F\n", 5, "F  C  Dm  Bb\n"},
        {"Gb is a flat key", "C\n", 6, "Gb\n"},
        {"F#m is a sharp key", "Am\n", 9, "F#m\n"},
        {"Ebm is a flat key", "Am  E7\n", 6, "Ebm Bb7\n"},
        {"bass follows the key", "C/E  G/B\n", 1, "Db/F Ab/C\n"},
        {"quality and extensions kept", "Am7b5  E7(b9)  Dsus4\n", -2, "Gm7b5  D7(b9)  Csus4\n"},
        {"H notation, flat key writes B", "Hm  G  A  Em\n", 1, "Cm  Ab B  Fm\n"},
        {"H notation, B is B flat", "B  H\n", 1, "H  C\n"},
        {"H notation, sharp key writes A#", "D  G#  H\n", 2, "E  A#  C#\n"},
        {"H notation, minor B flat", "Em  H7\n", 6, "Bm  F7\n"},
        {"English notation", "B  Bb\n", 1, "C  B\n"},
        {"look-alikes read as Latin", cp("Аm  С\r\n"), 2, "Bm  D\r\n"},
        {"Cyrillic H brings H notation", cp("Нm  Е\n"), 1, "Cm  F\n"},
        {"lyric line untouched", cp("Am\nА я иду, Am I here\n"), 3, cp("Cm\nА я иду, Am I here\n")},
        {"inline chords move, lyrics do not", cp("[Am]Жили-[C]были [Припев]\n"), 2,
         cp("[Bm]Жили-[D]были [Припев]\n")},
        {"inline look-alikes are lyrics", cp("[Аm]Жили [Am]\n"), 2, cp("[Аm]Жили [Bm]\n")},
        {"marks kept", "|: Am  F  :| x2\n", 2, "|: Bm  G  :| x2\n"},
        {"marks glued to chords", "|Am|C||\n", 2, "|Bm|D||\n"},
        {"tab kept as it is", "Am\tC\n", 1, "Bbm\tDb\n"},
        {"first chord decides the key, also inline", "la [F]la\nC  G\n", 0 + 1, "la [Gb]la\nDb Ab\n"},
        {"negative shift", "C  G\n", -1, "B  F#\n"},
        {"no chords at all", cp("Жили-были\r\n"), 5, cp("Жили-были\r\n")},
        {"empty text", "", 3, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(chords::transpose(c.text, c.shift), c.expected) << c.name;
}

TEST(Chords, ShiftOfAnOctaveGivesTheOriginalBackByteForByte)
{
    // Spelt against the key and with odd columns, so any transposition would show.
    const std::string text = cp("A#m   Gb  H\r\nЖили-были\r\n[Db]Ля\n  С#  x2");
    for (int shift : {0, 12, -12, 24})
        EXPECT_EQ(chords::transpose(text, shift), text) << shift;
    EXPECT_EQ(chords::transpose(text, -1), chords::transpose(text, 11));
    EXPECT_EQ(chords::transpose(text, 13), chords::transpose(text, 1));
}

TEST(Chords, TranspositionNeverChangesALyricLine)
{
    const std::string text = cp("Am  C  Dm  E7\r\nА я иду по Am I here\r\n[Am]Ася, [E]Ася\r\nH2O Em\r\n");
    for (int shift = 1; shift < 12; ++shift) {
        const std::string moved = chords::transpose(text, shift);
        EXPECT_NE(moved.find(cp("А я иду по Am I here\r\n")), std::string::npos) << shift;
        EXPECT_NE(moved.find(cp("Ася, [")), std::string::npos) << shift;
        EXPECT_NE(moved.find("H2O Em\r\n"), std::string::npos) << shift;
    }
}

} // namespace
