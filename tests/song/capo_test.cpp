// Playing with a capo: the shapes read, the keys named, the capo chosen.

#include "song/capo.h"

#include "song/analysed.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::string> chordsOf(const std::string& text)
{
    return song::DistinctChords(song::Analyse(text));
}

TEST(Capo, ShapesAreTheChordsMovedDownByTheCapoAndSpelledForTheirKey)
{
    struct Case {
        const char* text;
        int shift;
        int capo;
        std::vector<std::string> shapes;
        const char* sounds;
        const char* shapesKey;
    };
    const Case cases[] = {
        {"Am C Dm E\r\n", 0, 3, {"F#m", "A", "Bm", "C#"}, "Am", "F#m"},
        {"Am C Dm E\r\n", 2, 2, {"Am", "C", "Dm", "E"}, "Bm", "Am"},
        {"Am C Dm E\r\n", 0, 0, {"Am", "C", "Dm", "E"}, "Am", "Am"},
        {"C G Am F\r\n", 0, 5, {"G", "D", "Em", "C"}, "C", "G"},
        {"Bb Gm Eb F\r\n", 0, 1, {"A", "F#m", "D", "E"}, "Bb", "A"},
        {"Db Bbm Gb Ab\r\n", 0, 1, {"C", "Am", "F", "G"}, "Db", "C"},
        {"Hm G D F#7\r\nHm Em F#7 Hm\r\n", 0, 2, {"Am", "F", "C", "E7", "Dm"}, "Hm", "Am"},
        {"E A H7\r\n", -1, 1, {"D", "G", "A7"}, "Eb", "D"},
    };
    for (const Case& c : cases) {
        const std::string sounding = song::ShapesText(c.text, c.shift, 0);
        const std::string shapes = song::ShapesText(c.text, c.shift, c.capo);
        EXPECT_EQ(chordsOf(shapes), c.shapes) << c.text << " capo " << c.capo;
        EXPECT_EQ(song::KeyOf(sounding), c.sounds) << c.text;
        EXPECT_EQ(song::KeyOf(shapes), c.shapesKey) << c.text << " capo " << c.capo;
    }
}

TEST(Capo, LyricsAndColumnsStayUnderTheShapes)
{
    EXPECT_EQ(song::ShapesText("Am      C\r\nЖили-были\r\n", 0, 3), "F#m     A\r\nЖили-были\r\n");
    EXPECT_EQ(song::KeyOf("Просто слова\r\n"), "");
}

TEST(Capo, TheEasiestCapoHasTheFewestBarreShapesAndTheLowerFretOnATie)
{
    struct Case {
        const char* text;
        int shift;
        int capo;
    };
    const Case cases[] = {
        {"Bb Gm Eb F\r\n", 0, 3}, // G Em C D
        {"G C D Em\r\n", 0, 0},
        {"F#m D A E\r\n", 0, 2},  // Em C G D
        {"G C D Em\r\n", 1, 1},   // moved up a semitone, the capo takes it back
        {"C7b9 C\r\n", 0, 0},     // a chord without a shape is hard at every fret
    };
    for (const Case& c : cases)
        EXPECT_EQ(song::EasiestCapo(c.text, c.shift), c.capo) << c.text;
    EXPECT_EQ(song::HardShapes("F Bm C7b9 C\r\n"), 3);
}

} // namespace
