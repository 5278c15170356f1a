/*
 * Checks how song::Analyse and song::KindOf sort lines of 1251 text into kinds, and what each
 * analysed line keeps: its break bytes, its chord tokens with their starting columns, where its
 * label ends, and its words. Each line is written as UTF-8 and converted first, so the analyser
 * always reads single-byte text. Every case in the first test goes through both KindOf and a full
 * Analyse, so the two paths must agree.
 */
#include "song/analysed.h"
#include "song/codepage.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Converts a UTF-8 literal to 1251 bytes, so the sources stay readable while the analyser gets one
// byte per Cyrillic letter.
std::string cp(std::string_view utf8) { return song::Utf8ToCp1251(utf8); }

TEST(AnalysedSong, EachLineGetsOneKind)
{
    using K = song::LineKind;
    // Each line is paired with the one kind expected for it. The pairs mark the edges: a short
    // heading against a long lyric line that also ends in a colon, a label followed by chords
    // against a label followed by words, and a bracket of words against an inline chord.
    const std::vector<std::pair<std::string, K>> cases = {
        {"", K::Empty},
        {"  \t ", K::Empty},
        {"Am  C  G", K::Chords},
        {"|: Am  F  :| x2", K::Chords},
        {cp("Аm  С"), K::Chords}, // Cyrillic look-alikes
        {cp("Припев:"), K::Heading},
        {cp("  Куплет 2:"), K::Heading},
        {"Chorus:", K::Heading},
        {cp("Он сказал: поехали"), K::Lyrics},
        {cp("Это очень длинная строка, которая кончается двоеточием:"), K::Lyrics},
        {cp("[Am]Дорога [C]уходит"), K::Inline},
        {cp("[Припев]"), K::Lyrics}, // a bracket of words is no chord
        {"e|---0---3---|", K::Tab},
        {"A-----2-----0--", K::Tab},
        {"|----|", K::Lyrics}, // too few dashes to be a string
        {cp("Жили-были"), K::Lyrics},
        {"Am I here", K::Lyrics},
        {cp("Вступление: Am  Dm  E7  Am"), K::LabelledChords},
        {cp("Куплет 2: Em C G D (2 раза)"), K::LabelledChords},
        {"Intro: |: Em  C :|", K::LabelledChords},
        {cp("Вступление: тихо, на басах"), K::Lyrics}, // a label, then words
        {cp("Проигрыш:"), K::Heading},
        {cp("Припев (2 раза):"), K::Heading},
        {cp("Припев (2 раза): Am  C"), K::LabelledChords},
        {cp("Am  Dm  E7  Am    (2 раза)"), K::Chords},
        {cp("Am, Dm, E7 – Am  2р."), K::Chords},
        {cp("Hm7/5-  E7/9  D7+"), K::Chords},
        {cp("Длинная метка из слов: Am"), K::Lyrics}, // four words are no label
    };
    for (const auto& [line, kind] : cases) {
        EXPECT_EQ(song::KindOf(line), kind) << song::Cp1251ToUtf8(line);
        const song::AnalysedSong s = song::Analyse(line);
        // An empty text gives no lines at all. Any other one-line text gives exactly one line,
        // including a line of blanks only.
        ASSERT_EQ(s.lines.size(), line.empty() ? 0u : 1u);
        if (!line.empty())
            EXPECT_EQ(s.lines[0].kind, kind) << song::Cp1251ToUtf8(line);
    }
}

TEST(AnalysedSong, LinesKeepTheirBreaksAndChordsTheirColumns)
{
    // Four lines ending in CRLF, LF, CR and nothing. The last line has no break, so its break is
    // empty.
    const std::string text = cp("Am      C\r\nЖили-были\n[G]Ля-[D7]ля\rH7");
    const song::AnalysedSong s = song::Analyse(text);
    ASSERT_EQ(s.lines.size(), 4u);
    EXPECT_EQ(s.lines[0].lineBreak, "\r\n");
    EXPECT_EQ(s.lines[1].lineBreak, "\n");
    EXPECT_EQ(s.lines[2].lineBreak, "\r");
    EXPECT_EQ(s.lines[3].lineBreak, "");
    auto columns = [](const song::SongLine& l) {
        std::vector<std::pair<size_t, std::string>> out;
        for (const chords::Token& t : l.Chords())
            out.emplace_back(t.column, t.text);
        return out;
    };
    // Columns are byte offsets in the body: Am at 0, then six blanks, so C is at 8.
    EXPECT_EQ(columns(s.lines[0]), (std::vector<std::pair<size_t, std::string>>{{0, "Am"}, {8, "C"}}));
    EXPECT_TRUE(columns(s.lines[1]).empty());
    // An inline chord's column is that of its name inside the brackets: [G] at 0 gives G at 1, and
    // [D7] after the three bytes of "Ля-" gives D7 at 7.
    EXPECT_EQ(columns(s.lines[2]), (std::vector<std::pair<size_t, std::string>>{{1, "G"}, {7, "D7"}}));
    EXPECT_TRUE(s.hNotation); // the H7 of the last line
    // B and Bb alone do not set hNotation; the single H7 in the text above does.
    EXPECT_FALSE(song::Analyse("Am  B  Bb\r\n[C]la").hNotation);

    // A label stays out of the chords; a repeat note is a word without chords.
    const std::string coda = cp("Кода: Am  E7 (2 раза)");
    const song::AnalysedSong labelled = song::Analyse(coda);
    const song::SongLine& l = labelled.lines.at(0);
    // labelEnd is one past the colon: "Кода:" takes bytes 0 to 4, so Am, after one blank, is at 6
    // and E7 is at 10.
    EXPECT_EQ(l.labelEnd, 5u);
    EXPECT_EQ(columns(l), (std::vector<std::pair<size_t, std::string>>{{6, "Am"}, {10, "E7"}}));
    // The repeat note counts as one word, blank included, and it comes after the two chords.
    ASSERT_EQ(l.words.size(), 3u);
    EXPECT_EQ(song::Cp1251ToUtf8(l.body.substr(l.words[2].begin, l.words[2].end - l.words[2].begin)), "(2 раза)");
}

} // namespace
