// Moving whole song texts to another key.

#include "chords/chords.h"
#include "song/codepage.h"
#include "song/lines.h"
#include "song/transpose.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Test texts are written in UTF-8 here and used as the 1251 bytes the program holds.
std::string cp(std::string_view utf8) { return song::Utf8ToCp1251(utf8); }

// Any H used as a chord turns on H notation: a Latin H in a chord row or after a slash, a Cyrillic
// look-alike in a chord row, or one inside brackets. B and Bb alone do not, and neither does a
// capital H starting a lyric word.
TEST(Transpose, DetectsHNotation)
{
    EXPECT_TRUE(song::UsesHNotation("Am  Hm\r\nla\r\n"));
    EXPECT_TRUE(song::UsesHNotation("G/H\n"));
    EXPECT_TRUE(song::UsesHNotation(cp("Нm  Е\n")));
    EXPECT_TRUE(song::UsesHNotation(cp("Жили-[H7]были\n")));
    EXPECT_FALSE(song::UsesHNotation("Am  Bb  B\n"));
    EXPECT_FALSE(song::UsesHNotation(cp("Hello, Hanna\nНа горе\n")));
}

// One table row. The name is printed when the row fails, the shift is in semitones and may be
// negative, and both texts are compared byte for byte.
struct Case {
    const char* name;
    std::string text;
    int shift;
    std::string expected;
};

TEST(Transpose, TransposesWholeTexts)
{
    // Spelling follows the key the text moves to. Am up 1 gives Bbm, a flat key, so C and G become
    // Db and Ab. A chord that grows eats the blanks after it. With only one blank left it pushes
    // the rest right by the least amount, as Am C becomes Bbm Db. The chord after a pushed one
    // goes back to its own column when the gap allows.
    const std::vector<Case> cases = {
        {"lyrics and line breaks kept", cp("Am        C\r\nЖили-были\r\n"), 2, cp("Bm        D\r\nЖили-были\r\n")},
        {"LF and a last line without a break", cp("Am  C\nАм I here\nG"), 2, cp("Bm  D\nАм I here\nA")},
        {"shorter chord gives spaces", "C#m    E\n", 1, "Dm     F\n"},
        {"longer chord takes spaces", "Am   C   G\n", 1, "Bbm  Db  Ab\n"},
        {"no room: least move keeping one space", "Am C\n", 1, "Bbm Db\n"},
        {"pushed chord lets the next keep its column", "Am C      G\n", 1, "Bbm Db    Ab\n"},
        {"sharp key", "G  D  Em  C\n", 2, "A  E  F#m D\n"},
        {"flat key F", "C  G  Am  F\n", 5, "F  C  Dm  Bb\n"},
        {"Gb is a flat key, moving down", "C\n", -6, "Gb\n"},
        {"F# is a sharp key, moving up", "C\n", 6, "F#\n"},
        {"F#m is a sharp key", "Am\n", 9, "F#m\n"},
        {"Ebm is a flat key, moving down", "Am  E7\n", -6, "Ebm Bb7\n"},
        {"D#m is a sharp key, moving up", "Am  E7\n", 6, "D#m A#7\n"},
        {"bass follows the key", "C/E  G/B\n", 1, "Db/F Ab/C\n"},
        {"quality and extensions kept", "Am7b5  E7(b9)  Dsus4\n", -2, "Gm7b5  D7(b9)  Csus4\n"},
        {"H notation, flat key writes B", "Hm  G  A  Em\n", 1, "Cm  Ab B  Fm\n"},
        {"H notation, B is B flat", "B  H\n", 1, "H  C\n"},
        {"H notation, sharp key writes A#", "D  G#  H\n", 2, "E  A#  C#\n"},
        {"H notation, minor B flat", "Em  H7\n", 6, "Bm  F7\n"},
        {"English notation", "B  Bb\n", 1, "C  B\n"},
        {"look-alikes read as Latin", cp("Аm  С\r\n"), 2, "Bm  D\r\n"},
        {"Cyrillic H brings H notation", cp("Нm  Е\n"), 1, "Cm  F\n"},
        {"look-alikes written back in Latin, B flat in German", cp("Аm  Н7  Еm\n"), 1, "Bm  C7  Fm\n"},
        {"lyric line untouched", cp("Am\nА я иду, Am I here\n"), 3, cp("Cm\nА я иду, Am I here\n")},
        {"inline chords move, lyrics do not", cp("[Am]Жили-[C]были [Припев]\n"), 2,
         cp("[Bm]Жили-[D]были [Припев]\n")},
        {"inline look-alikes are lyrics", cp("[Аm]Жили [Am]\n"), 2, cp("[Аm]Жили [Bm]\n")},
        {"marks kept", "|: Am  F  :| x2\n", 2, "|: Bm  G  :| x2\n"},
        {"marks glued to chords", "|Am|C||\n", 2, "|Bm|D||\n"},
        {"tab kept as it is", "Am\tC\n", 1, "Bbm\tDb\n"},
        {"key from all chords, also inline", "la [F]la\nC  G\n", 0 + 1, "la [Gb]la\nDb Ab\n"},
        {"negative shift", "C  G\n", -1, "B  F#\n"},
        {"no chords at all", cp("Жили-были\r\n"), 5, cp("Жили-были\r\n")},
        {"empty text", "", 3, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(song::Transpose(c.text, c.shift), c.expected) << c.name;
}

// A whole number of octaves returns the input untouched, even chords spelt against the key, such
// as A#m next to Gb.
TEST(Transpose, ShiftOfAnOctaveGivesTheOriginalBackByteForByte)
{
    // Spelt against the key and with odd columns, so any transposition would show.
    const std::string text = cp("A#m   Gb  H\r\nЖили-были\r\n[Db]Ля\n  С#  x2");
    for (int shift : {0, 12, -12, 24})
        EXPECT_EQ(song::Transpose(text, shift), text) << shift;
    // These shifts 12 apart agree. Yet the +6 and -6 rows above spell the same pitch as F# and Gb,
    // so direction can still choose the spelling for some shifts.
    EXPECT_EQ(song::Transpose(text, -1), song::Transpose(text, 11));
    EXPECT_EQ(song::Transpose(text, 13), song::Transpose(text, 1));
}

// Each of these lines mixes chord-shaped words with words that are not chords, and must come out
// unchanged at every one of the eleven shifts.
TEST(Transpose, TranspositionNeverChangesALyricLine)
{
    const std::string text = cp("Am  C  Dm  E7\r\nА я иду по Am I here\r\n[Am]Ася, [E]Ася\r\nH2O Em\r\n");
    for (int shift = 1; shift < 12; ++shift) {
        const std::string moved = song::Transpose(text, shift);
        EXPECT_NE(moved.find(cp("А я иду по Am I here\r\n")), std::string::npos) << shift;
        // The lyric between inline chords is checked only up to the next bracket, since the chord
        // inside that bracket does move.
        EXPECT_NE(moved.find(cp("Ася, [")), std::string::npos) << shift;
        EXPECT_NE(moved.find("H2O Em\r\n"), std::string::npos) << shift;
    }
}

} // namespace

namespace {

// Lines that are not chord lines and have no brackets come out byte for byte; chord lines keep their
// chords, one for one; the line breaks stay. Over texts mixed from chord, mark and lyric pieces.
TEST(Transpose, RandomTextsKeepLyricLinesBreaksAndChordCounts)
{
    // Pieces are glued with no separator, so chords fuse with marks and words, breaks come as
    // CRLF, LF or a lone CR, and some pieces are single non-ASCII bytes.
    const std::vector<std::string> pieces = {
        "Am", "C", "F#m7b5/C#", "Hm", "B", "Bb", "Eb", "G/B", "Dsus4", "C6/9", "Am(maj7)", cp("Аm"), cp("Н7"),
        "|", "||", "x2", "(", ")", ":", "%", "-", "/", "[Am]", "[E7]", " ", "  ", "\t", "la", cp("я"), cp("Ася"),
        "I", "\r\n", "\n", "\r", "\xA0", "\x98", "b", "#", "m", ",", "Hm7/5-", "E7/9", "D7+", "2", cp("раза"),
        cp("Кода:"), cp("Куплет 2:"), cp("х2")};
    // A fixed seed makes every round repeat, so a failing text can be replayed.
    unsigned seed = 12345;
    // Linear congruential step; the value returned keeps bits 16 to 30, from 0 to 32767.
    auto next = [&seed] { return seed = seed * 1103515245u + 12345u, (seed >> 16) & 0x7FFF; };
    for (int round = 0; round < 2000; ++round) {
        std::string text;
        // From 0 to 29 pieces, so empty texts are included.
        const unsigned count = next() % 30;
        for (unsigned i = 0; i < count; ++i)
            text += pieces[next() % pieces.size()];
        // Shift from -11 to 11.
        const int shift = static_cast<int>(next() % 23) - 11;
        const std::string moved = song::Transpose(text, shift);

        const std::vector<std::string_view> before = song::LineBodies(text);
        const std::vector<std::string_view> after = song::LineBodies(moved);
        // Equal line counts show that no break was added or lost.
        ASSERT_EQ(before.size(), after.size()) << text;
        for (std::size_t i = 0; i < before.size(); ++i) {
            // Chord rows may change width, so only their chord count is compared. Lines with a
            // bracket are skipped because inline chords may move. Every other line must be
            // identical.
            if (song::IsChordRow(song::KindOf(before[i])))
                EXPECT_EQ(song::Analyse(before[i]).lines[0].Chords().size(),
                          song::Analyse(after[i]).lines[0].Chords().size())
                    << text;
            else if (before[i].find('[') == std::string_view::npos)
                EXPECT_EQ(before[i], after[i]) << text;
        }
    }
}

} // namespace
